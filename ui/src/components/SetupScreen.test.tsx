import { act, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { deferred, refuse } from "../test/fakeChannel";
import {
  KEY_URI,
  SECRET,
  VALID_PASSWORD as VALID,
  confirmField,
  createVault,
  message,
  openSetupScreen as setupScreen,
  passwordField,
} from "../test/cardScreens";
import type { User } from "../test/cardScreens";

vi.mock("../components/Workspace", () => import("../test/workspaceStub"));

// The code step that this screen shares with the sign-in screen is tested in CodeStep.test.tsx.

const codeField = () => screen.getByLabelText("Código de Verificación") as HTMLInputElement;

async function fillPasswords(user: User, password: string, confirmation: string) {
  if (password) await user.type(passwordField(), password);
  if (confirmation) await user.type(confirmField(), confirmation);
}

describe("set-up screen, step setup", () => {
  it("the password field holds the focus when the screen appears, so typing goes there", async () => {
    const { user } = await setupScreen();
    expect(passwordField()).toHaveFocus();
    await user.keyboard(VALID);
    expect(passwordField().value).toBe(VALID);
  });

  it("lays out the card with its header, fields and checklist", async () => {
    const { container } = await setupScreen();
    expect(container.querySelector(".login-container > .login-card.setup-card")).not.toBeNull();
    const logo = screen.getByAltText("Brindlex");
    expect(logo).toHaveAttribute("src", "/android-chrome-512x512.png");
    expect(logo).toHaveClass("login-logo");
    expect(logo.parentElement).toHaveClass("login-brand");
    expect(screen.getByText("Crea tu contraseña maestra para comenzar")).toBeInTheDocument();
    expect(passwordField()).toHaveAttribute("placeholder", "Crea una contraseña fuerte");
    expect(passwordField()).toBeRequired();
    expect(passwordField().id).toBe("masterPassword");
    expect(confirmField()).toHaveAttribute("placeholder", "Repite tu contraseña");
    expect(confirmField()).toBeRequired();
    expect(confirmField().id).toBe("confirmPassword");
    expect(screen.getByText("La contraseña debe contener:")).toBeInTheDocument();
    expect([...container.querySelectorAll(".password-requirements li")].map((li) => li.textContent)).toEqual([
      "Al menos 12 caracteres",
      "Una mayúscula",
      "Una minúscula",
      "Un número",
      "Un símbolo (!@#$%^&*)",
    ]);
    expect(message()).toBeNull();
  });

  it("one show/hide button switches both fields and its icon", async () => {
    const { user, container } = await setupScreen();
    const toggle = container.querySelector(".password-input .toggle-password") as HTMLButtonElement;
    expect(toggle).toHaveAttribute("type", "button");
    expect(toggle.querySelector("svg")).toHaveClass("lucide-eye");
    expect([passwordField().type, confirmField().type]).toEqual(["password", "password"]);
    // One name, and the state in a state: a reader is told when it changes.
    expect(toggle).toHaveAccessibleName("Mostrar contraseña");
    expect(toggle).toHaveAttribute("aria-pressed", "false");
    await user.click(toggle);
    expect([passwordField().type, confirmField().type]).toEqual(["text", "text"]);
    expect(toggle.querySelector("svg")).toHaveClass("lucide-eye-off");
    expect(toggle.querySelector("svg")).toHaveAttribute("width", "18");
    expect(toggle).toHaveAccessibleName("Mostrar contraseña");
    expect(toggle).toHaveAttribute("aria-pressed", "true");
    await user.click(toggle);
    expect([passwordField().type, confirmField().type]).toEqual(["password", "password"]);
    expect(toggle).toHaveAttribute("aria-pressed", "false");
  });

  // password typed → the checklist items marked valid (1-5)
  it.each([
    ["", []],
    ["a", [3]],
    ["A", [2]],
    ["7", [4]],
    ["*", [5]],
    ["_", []],
    ["ÉÑÜ", []],
    ["éñü", []],
    ["Aa1!", [2, 3, 4, 5]],
    ["abcdefghijkl", [1, 3]],
    ["😀😀😀😀😀😀", [1]],
    [VALID, [1, 2, 3, 4, 5]],
  ])("checklist for %j marks %j", async (password, marked) => {
    const { user, container } = await setupScreen();
    if (password) await user.type(passwordField(), password);
    const items = [...container.querySelectorAll(".password-requirements li")];
    expect(items.map((li, i) => (li.classList.contains("valid") ? i + 1 : 0)).filter(Boolean)).toEqual(marked);
  });

  // password, confirmation → the one message shown, in rule order; nothing is sent
  it.each([
    ["Secreta#202", "otra cosa", "La contraseña debe tener al menos 12 caracteres"],
    ["secreta#2024x", "secreta#2024x", "Debe contener al menos una mayúscula"],
    ["Écreta#2024xy", "Écreta#2024xy", "Debe contener al menos una mayúscula"],
    ["SECRETA#2024X", "SECRETA#2024X", "Debe contener al menos una minúscula"],
    ["Secreta#abcdx", "Secreta#abcdx", "Debe contener al menos un número"],
    ["Secreta_2024x", "Secreta_2024x", "Debe contener al menos un símbolo (!@#$%^&*)"],
    ["Secreta 2024x", "Secreta 2024x", "Debe contener al menos un símbolo (!@#$%^&*)"],
    ["short", "x", "La contraseña debe tener al menos 12 caracteres"],
    [VALID, VALID + " ", "Las contraseñas no coinciden"],
    [VALID, "Secreta#2024X", "Las contraseñas no coinciden"],
  ])("%j / %j → %j", async (password, confirmation, expected) => {
    const { user, channel } = await setupScreen();
    await fillPasswords(user, password, confirmation);
    await user.click(screen.getByRole("button", { name: "Crear Bóveda" }));
    expect(message()).toBe(expected);
    expect(channel.commands()).not.toContain("cmd_initialize_vault");
  });

  it("counts length in UTF-16 units: four astral characters reach 12 and the command decides", async () => {
    const { user, channel } = await setupScreen({ cmd_initialize_vault: refuse("La contraseña debe tener al menos 12 caracteres") });
    await fillPasswords(user, "Ab1!😀😀😀😀", "Ab1!😀😀😀😀");
    await user.click(screen.getByRole("button", { name: "Crear Bóveda" }));
    await waitFor(() => expect(message()).toBe("Error al inicializar la bóveda"));
    expect(channel.calls("cmd_initialize_vault").map((r) => r.args)).toEqual([
      { masterPassword: "Ab1!😀😀😀😀" },
    ]);
  });

  it("a failed creation shows only the screen's text and keeps the fields", async () => {
    const { user } = await setupScreen({ cmd_initialize_vault: refuse("Error de base de datos: disk I/O error") });
    await fillPasswords(user, VALID, VALID);
    await user.click(screen.getByRole("button", { name: "Crear Bóveda" }));
    await waitFor(() => expect(message()).toBe("Error al inicializar la bóveda"));
    expect(screen.queryByText(/disk I\/O/)).toBeNull();
    expect(passwordField().value).toBe(VALID);
    expect(confirmField().value).toBe(VALID);
    expect(passwordField()).not.toHaveAttribute("readonly");
  });

  it("the message stays while typing and clears on the next submission", async () => {
    const { user } = await setupScreen();
    await fillPasswords(user, "short", "x");
    await user.click(screen.getByRole("button", { name: "Crear Bóveda" }));
    expect(message()).toBe("La contraseña debe tener al menos 12 caracteres");
    await user.type(passwordField(), "Z");
    expect(message()).toBe("La contraseña debe tener al menos 12 caracteres");
    await user.clear(passwordField());
    await user.clear(confirmField());
    await createVault(user);
    expect(message()).toBeNull();
  });

  // WebKit tells the accessibility bus of an alert that is added, not of one whose text changes.
  it("each message is a new alert: the same rule's message again, then another in its place", async () => {
    const { user } = await setupScreen();
    const alert = () => document.querySelector('.error-message[role="alert"]');
    const create = () => user.click(screen.getByRole("button", { name: "Crear Bóveda" }));
    await fillPasswords(user, "short", "short");
    await create();
    const first = alert();
    expect(message()).toBe("La contraseña debe tener al menos 12 caracteres");
    await create();
    const second = alert();
    expect(message()).toBe("La contraseña debe tener al menos 12 caracteres");
    expect(second).not.toBe(first);
    await user.clear(passwordField());
    await fillPasswords(user, VALID, "");
    await create();
    expect(message()).toBe("Las contraseñas no coinciden");
    expect(alert()).not.toBe(second);
    expect(document.querySelectorAll(".error-message")).toHaveLength(1);
  });

  it("is busy while the vault is created: label and disabled button", async () => {
    const reply = deferred<string>();
    const { user } = await setupScreen({ cmd_initialize_vault: () => reply.promise });
    await fillPasswords(user, VALID, VALID);
    await user.click(screen.getByRole("button", { name: "Crear Bóveda" }));
    const busy = await screen.findByRole("button", { name: "Creando bóveda..." });
    expect(busy).toBeDisabled();
    await act(async () => reply.resolve(KEY_URI));
    await screen.findByText("Escanea este código con Google Authenticator:");
  });

  it("empty required fields stop the submission before any check", async () => {
    const { user, channel } = await setupScreen();
    await user.click(screen.getByRole("button", { name: "Crear Bóveda" }));
    expect(message()).toBeNull();
    expect(channel.commands()).not.toContain("cmd_initialize_vault");
  });
});

describe("set-up screen, step verify", () => {
  it("shows the QR code of the key URI, level L, black on white, no margin, scaled to its box", async () => {
    const { user, container } = await setupScreen();
    await createVault(user);
    const svg = container.querySelector(".qr-section .qr-code > svg") as SVGSVGElement;
    expect(svg).not.toBeNull();
    expect(svg).toHaveAttribute("width", "200");
    expect(svg).toHaveAttribute("height", "200");
    expect(svg.style.width).toBe("100%");
    expect(svg.style.height).toBe("auto");
    // 121 bytes fit version 6 (41 modules) only at level L; level M would need version 7 (45).
    expect(KEY_URI.length).toBe(121);
    expect(svg).toHaveAttribute("viewBox", "0 0 41 41");
    const [background, modules] = [...svg.querySelectorAll("path")];
    expect(background).toHaveAttribute("fill", "#FFFFFF");
    expect(modules).toHaveAttribute("fill", "#000000");
    expect(background.getAttribute("d")).toBe("M0,0 h41v41H0z");
  });

  it("the collapsed disclosure is a button that opens on the secret cut from the key URI", async () => {
    const { user, container } = await setupScreen();
    await createVault(user);
    const disclosure = container.querySelector(".otp-secret-details")!;
    const button = screen.getByRole("button", { name: "Ingresar clave manualmente" });
    expect(disclosure.contains(button)).toBe(true);
    expect(button).toHaveAttribute("type", "button");
    expect(button).toHaveAttribute("aria-expanded", "false");
    const secret = disclosure.querySelector(".otp-secret") as HTMLElement;
    expect(button).toHaveAttribute("aria-controls", secret.id);
    expect(secret).not.toBeVisible();
    await user.click(button);
    expect(button).toHaveAttribute("aria-expanded", "true");
    expect(secret).toBeVisible();
    expect(secret.textContent).toBe(SECRET);
    // By the keyboard too, and closed again.
    button.focus();
    await user.keyboard("{Enter}");
    expect(button).toHaveAttribute("aria-expanded", "false");
    expect(secret).not.toBeVisible();
    await user.keyboard(" ");
    expect(secret).toBeVisible();
  });

  it("a false answer shows nothing and stays", async () => {
    const { user } = await setupScreen({ cmd_verify_otp_setup: false });
    await createVault(user);
    await user.type(codeField(), "123456");
    await user.click(screen.getByRole("button", { name: "Verificar y Completar" }));
    await waitFor(() => expect(screen.getByRole("button", { name: "Verificar y Completar" })).toBeEnabled());
    expect(message()).toBeNull();
    expect(codeField().value).toBe("123456");
  });

  it("an accepted code ends the first run: the sign-in screen follows", async () => {
    const { user, channel } = await setupScreen({ cmd_verify_otp_setup: true });
    await createVault(user);
    await user.type(codeField(), "123456");
    await user.click(screen.getByRole("button", { name: "Verificar y Completar" }));
    await screen.findByText("Gestor de Contraseñas Seguro");
    expect(screen.queryByText("Configuración Inicial")).toBeNull();
    expect(channel.calls("cmd_verify_otp_setup")[0].args).toEqual({ code: "123456" });
  });

  it("a key URI without secret= shows the whole URI as the key", async () => {
    const { user, container } = await setupScreen({ cmd_initialize_vault: "otpauth://totp/Brindlex:x?issuer=Brindlex" });
    await createVault(user);
    expect(container.querySelector(".otp-secret")!.textContent).toBe("otpauth://totp/Brindlex:x?issuer=Brindlex");
  });
});

describe("set-up screen, Volver", () => {
  it("returns to setup with read-only fields; submitting shows the same QR without a second creation", async () => {
    const { user, channel, container } = await setupScreen({ cmd_verify_otp_setup: refuse("Código OTP inválido") });
    await createVault(user);
    const firstQr = container.querySelector(".qr-code")!.innerHTML;
    await user.type(codeField(), "111111");
    await user.click(screen.getByRole("button", { name: "Verificar y Completar" }));
    await waitFor(() => expect(message()).toBe("Código OTP inválido"));

    await user.click(screen.getByRole("button", { name: "Volver" }));
    expect(passwordField()).toHaveFocus();
    expect(message()).toBeNull();
    expect(passwordField().value).toBe(VALID);
    expect(confirmField().value).toBe(VALID);
    expect(passwordField()).toHaveAttribute("readonly");
    expect(confirmField()).toHaveAttribute("readonly");
    await user.type(passwordField(), "zzz");
    expect(passwordField().value).toBe(VALID);
    expect(container.querySelectorAll(".password-requirements li.valid")).toHaveLength(5);
    await user.click(container.querySelector(".toggle-password")!);
    expect(passwordField().type).toBe("text");

    await user.click(screen.getByRole("button", { name: "Crear Bóveda" }));
    await screen.findByText("Escanea este código con Google Authenticator:");
    expect(container.querySelector(".qr-code")!.innerHTML).toBe(firstQr);
    expect(codeField().value).toBe("");
    expect(channel.commands().filter((c) => c === "cmd_initialize_vault")).toHaveLength(1);
  });
});
