import { act, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { deferred, refuse } from "../test/fakeChannel";
import {
  VALID_PASSWORD as VALID,
  message,
  openLoginScreen as loginScreen,
  passwordField,
  toLoginCodeStep as toCodeStep,
} from "../test/cardScreens";

vi.mock("../components/Workspace", () => import("../test/workspaceStub"));

// The code step that this screen shares with the set-up screen is tested in CodeStep.test.tsx.

const COMBINED =
  "La contraseña debe tener al menos 12 caracteres, mayúsculas, minúsculas, números y símbolos";

const codeField = () => screen.getByLabelText("Código OTP") as HTMLInputElement;

describe("sign-in screen, step password", () => {
  it("lays out the card, header, badge and field", async () => {
    const { container, user } = await loginScreen();
    const card = container.querySelector(".login-container > .login-card")!;
    expect(card).not.toHaveClass("setup-card");
    expect(screen.getByAltText("Brindlex")).toHaveAttribute("src", "/android-chrome-512x512.png");
    expect(container.querySelector(".login-header h1")!.textContent).toBe("Brindlex");
    const badge = container.querySelector(".login-header .secure-badge")!;
    expect(badge.textContent).toBe(" Asegurado");
    expect(badge.querySelector("svg")).toHaveClass("lucide-lock");
    expect(badge.querySelector("svg")).toHaveAttribute("width", "12");
    expect(passwordField().id).toBe("masterPassword");
    expect(passwordField()).toHaveAttribute("placeholder", "Ingresa tu contraseña maestra");
    expect(passwordField()).toBeRequired();
    const toggle = container.querySelector(".password-input .toggle-password") as HTMLButtonElement;
    expect(toggle).toHaveAttribute("type", "button");
    expect(passwordField().type).toBe("password");
    expect(toggle.querySelector("svg")).toHaveClass("lucide-eye");
    await user.click(toggle);
    expect(passwordField().type).toBe("text");
    expect(toggle.querySelector("svg")).toHaveClass("lucide-eye-off");
    expect(screen.getByRole("button", { name: "Ingresar" })).toHaveClass("btn", "btn-primary");
  });

  it("the password field holds the focus when the screen appears, so typing goes there", async () => {
    const { user } = await loginScreen();
    expect(passwordField()).toHaveFocus();
    await user.keyboard(VALID);
    expect(passwordField().value).toBe(VALID);
  });

  // any password failing one of the five rules gets the one combined message; nothing is sent
  it.each([
    ["11 characters", "Secreta#202"],
    ["no upper case", "secreta#2024x"],
    ["non-ASCII upper case only", "Ñecreta#2024x"],
    ["no lower case", "SECRETA#2024X"],
    ["no digit", "Secreta#abcdx"],
    ["symbol outside the set", "Secreta_2024x"],
    ["one character", "x"],
  ])("pre-check: %s", async (_name, password) => {
    const { user, channel } = await loginScreen();
    await user.type(passwordField(), password);
    await user.click(screen.getByRole("button", { name: "Ingresar" }));
    expect(message()).toBe(COMBINED);
    expect(channel.commands()).not.toContain("cmd_login");
  });

  it.each([
    ["Contraseña incorrecta"],
    ["Error de base de datos: file is not a database"],
    ["Error de descifrado"],
  ])("a refused sign-in (%j) shows \"Contraseña incorrecta\" and keeps the password", async (text) => {
    const { user } = await loginScreen({ cmd_login: refuse(text) });
    await user.type(passwordField(), VALID);
    await user.click(screen.getByRole("button", { name: "Ingresar" }));
    await waitFor(() => expect(message()).toBe("Contraseña incorrecta"));
    expect(passwordField().value).toBe(VALID);
    expect(screen.getByRole("button", { name: "Ingresar" })).toBeEnabled();
  });

  it("is busy while the password is checked", async () => {
    const reply = deferred<boolean>();
    const { user } = await loginScreen({ cmd_login: () => reply.promise });
    await user.type(passwordField(), VALID);
    await user.click(screen.getByRole("button", { name: "Ingresar" }));
    expect(await screen.findByRole("button", { name: "Verificando..." })).toBeDisabled();
    await act(async () => reply.resolve(true));
    await screen.findByText("Ingresa el código de 6 dígitos de tu aplicación de autenticación");
  });

  it("an accepted password moves to the code step and sends it once", async () => {
    const { user, channel, container } = await loginScreen();
    await toCodeStep(user);
    expect(channel.calls("cmd_login").map((r) => r.args)).toEqual([
      { masterPassword: VALID },
    ]);
    expect(container.querySelector(".otp-step")!.textContent).toBe(
      "Ingresa el código de 6 dígitos de tu aplicación de autenticación",
    );
    expect(message()).toBeNull();
  });

  it("an empty field stops the submission", async () => {
    const { user, channel } = await loginScreen();
    await user.click(screen.getByRole("button", { name: "Ingresar" }));
    expect(message()).toBeNull();
    expect(channel.commands()).not.toContain("cmd_login");
  });
});

describe("sign-in screen, step otp", () => {
  it("a wrong code, then the right one, opens the workspace and marks the page session", async () => {
    let attempts = 0;
    const { user } = await loginScreen({
      cmd_verify_login_otp: (args: Record<string, unknown>) => {
        attempts += 1;
        if (args.code !== "222222") throw "Código OTP inválido";
        return [];
      },
    });
    await toCodeStep(user);
    await user.type(codeField(), "111111");
    await user.click(screen.getByRole("button", { name: "Verificar OTP" }));
    await waitFor(() => expect(message()).toBe("Código OTP inválido"));
    await user.clear(codeField());
    await user.type(codeField(), "222222");
    await user.click(screen.getByRole("button", { name: "Verificar OTP" }));
    await screen.findByTestId("workspace");
    expect(attempts).toBe(2);
    expect(sessionStorage.getItem("bx_session_active")).toBe("true");
    expect(screen.getByRole("contentinfo").children[0].textContent).toBe(" Bóveda desbloqueada");
  });
});

describe("sign-in screen, Volver", () => {
  it("returns to an empty password step with no message", async () => {
    const { user } = await loginScreen({ cmd_verify_login_otp: refuse("Código OTP inválido") });
    await toCodeStep(user);
    await user.type(codeField(), "123456");
    await user.click(screen.getByRole("button", { name: "Verificar OTP" }));
    await waitFor(() => expect(message()).toBe("Código OTP inválido"));
    await user.click(screen.getByRole("button", { name: "Volver" }));
    expect(passwordField().value).toBe("");
    expect(message()).toBeNull();
    expect(screen.getByRole("button", { name: "Ingresar" })).toBeInTheDocument();
    // Signing in again starts from the password.
    await toCodeStep(user);
    expect(codeField().value).toBe("");
  });
});
