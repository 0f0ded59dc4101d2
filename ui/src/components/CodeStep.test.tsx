// The one-time-code step, as both card screens show it: the same field, checks, messages, busy
// state and "Volver", each screen with its own labels, command and next screen.
import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { deferred, refuse, type Answers } from "../test/fakeChannel";
import {
  createVault,
  message,
  openLoginScreen,
  openSetupScreen,
  passwordField,
  toLoginCodeStep,
} from "../test/cardScreens";
import type { CardApp } from "../test/cardScreens";

vi.mock("../components/Workspace", () => import("../test/workspaceStub"));

interface CodeScreen {
  name: string;
  /** Renders the page on the screen, with these command answers, and reaches the code step. */
  open(routes?: Answers): Promise<CardApp>;
  command: string;
  label: string;
  submit: string;
  /** What the command answers for an accepted code. */
  accepted: unknown;
  /** Waits for what follows an accepted code. */
  next(): Promise<unknown>;
  /** The first step's submit button, as "Volver" finds it. */
  firstSubmit: string;
  /** From the first step, after "Volver", back to the code step. */
  again(user: CardApp["user"]): Promise<unknown>;
}

const SCREENS: CodeScreen[] = [
  {
    name: "set-up",
    open: async (routes) => {
      const app = await openSetupScreen(routes);
      await createVault(app.user);
      return app;
    },
    command: "cmd_verify_otp_setup",
    label: "Código de Verificación",
    submit: "Verificar y Completar",
    accepted: true,
    next: () => screen.findByText("Gestor de Contraseñas Seguro"),
    firstSubmit: "Crear Bóveda",
    // The vault exists: the button returns to the same code step without a second creation.
    again: async (user) => {
      await user.click(screen.getByRole("button", { name: "Crear Bóveda" }));
      await screen.findByText("Escanea este código con Google Authenticator:");
    },
  },
  {
    name: "sign-in",
    open: async (routes) => {
      const app = await openLoginScreen(routes);
      await toLoginCodeStep(app.user);
      return app;
    },
    command: "cmd_verify_login_otp",
    label: "Código OTP",
    submit: "Verificar OTP",
    accepted: [],
    next: () => screen.findByTestId("workspace"),
    firstSubmit: "Ingresar",
    again: toLoginCodeStep,
  },
];

describe.each(SCREENS)("$name screen, code step", (s) => {
  const codeField = () => screen.getByLabelText(s.label) as HTMLInputElement;
  const submit = () => screen.getByRole("button", { name: s.submit });
  const back = () => screen.getByRole("button", { name: "Volver" });

  it("lays out the code field and both buttons", async () => {
    await s.open();
    const code = codeField();
    expect(code.id).toBe("otpCode");
    expect(code).toHaveAttribute("type", "text");
    expect(code).toHaveAttribute("placeholder", "000000");
    expect(code).toHaveAttribute("maxlength", "6");
    expect(code).toHaveClass("otp-input");
    expect(code).toBeRequired();
    expect(code.closest(".input-group")).not.toBeNull();
    expect(code.closest("form")).toHaveClass("login-form");
    expect(submit()).toHaveAttribute("type", "submit");
    expect(submit()).toHaveClass("btn", "btn-primary");
    expect(back()).toHaveAttribute("type", "button");
    expect(back()).toHaveClass("btn", "btn-secondary");
    expect(message()).toBeNull();
  });

  it("holds the focus when it appears, so the code can be typed at once", async () => {
    const { user } = await s.open();
    expect(codeField()).toHaveFocus();
    await user.keyboard("123456");
    expect(codeField().value).toBe("123456");
  });

  it("takes the focus again when the step comes back after Volver", async () => {
    const { user } = await s.open();
    await user.click(back());
    await s.again(user);
    expect(codeField()).toHaveFocus();
  });

  // typed text → what the field keeps
  it.each([
    ["123456", "123456"],
    ["654321", "654321"],
    ["12-34 56", "123456"],
    ["65 43-21 0", "654321"],
    ["a1b2c3d4e5f6", "123456"],
    ["6a5b4c3d2e1f", "654321"],
    ["1234567", "123456"],
    ["abc", ""],
    ["١٢٣", ""],
    ["12 3", "123"],
  ])("typing %j keeps %j", async (typed, kept) => {
    const { user } = await s.open();
    await user.type(codeField(), typed);
    expect(codeField().value).toBe(kept);
  });

  // new content at once → what the field keeps
  it.each([
    ["9a8-7 6x54321", "987654"],
    ["x1234567", "123456"],
  ])("new content %j keeps only its first six digits, %j", async (content, kept) => {
    await s.open();
    fireEvent.change(codeField(), { target: { value: content } });
    expect(codeField().value).toBe(kept);
  });

  it("blocks paste, into an empty field and after typed digits", async () => {
    const { user } = await s.open();
    await user.click(codeField());
    await user.paste("123456");
    expect(codeField().value).toBe("");
    await user.type(codeField(), "12");
    await user.paste("3456");
    expect(codeField().value).toBe("12");
  });

  it.each([["12345"], ["123"], ["1"]])("a code of %j is refused locally", async (typed) => {
    const { user, channel } = await s.open();
    await user.type(codeField(), typed);
    await user.click(submit());
    expect(message()).toBe("El código OTP debe tener 6 dígitos");
    expect(channel.commands()).not.toContain(s.command);
  });

  it("an empty code field stops the submission", async () => {
    const { user, channel } = await s.open();
    await user.click(submit());
    expect(message()).toBeNull();
    expect(channel.commands()).not.toContain(s.command);
  });

  it.each([
    ["Código OTP inválido"],
    ["La sesión no está abierta"],
    ["Error de base de datos: locked"],
    ["invalid args `code` for command `cmd_verify_otp_setup`: x"],
  ])("a refused code (%j) shows only \"Código OTP inválido\", keeps the code and the step", async (text) => {
    const { user, channel } = await s.open({ [s.command]: refuse(text) });
    await user.type(codeField(), "123456");
    await user.click(submit());
    await waitFor(() => expect(message()).toBe("Código OTP inválido"));
    expect(codeField().value).toBe("123456");
    expect(submit()).toBeEnabled();
    expect(channel.calls(s.command).map((r) => r.args)).toEqual([{ code: "123456" }]);
  });

  it("the message stays while typing and clears on the next submission", async () => {
    const { user } = await s.open({ [s.command]: refuse("x") });
    await user.type(codeField(), "123");
    await user.click(submit());
    expect(message()).toBe("El código OTP debe tener 6 dígitos");
    await user.type(codeField(), "4");
    expect(message()).toBe("El código OTP debe tener 6 dígitos");
    await user.type(codeField(), "56");
    await user.click(submit());
    await waitFor(() => expect(message()).toBe("Código OTP inválido"));
  });

  // WebKit tells the accessibility bus of an alert that is added, not of one whose text changes.
  it("each message is a new alert: the length message after a failed check's, and again", async () => {
    const { user } = await s.open({ [s.command]: refuse("x") });
    const alert = () => document.querySelector('.error-message[role="alert"]');
    await user.type(codeField(), "123456");
    await user.click(submit());
    await waitFor(() => expect(message()).toBe("Código OTP inválido"));
    const failed = alert();
    await user.clear(codeField());
    await user.type(codeField(), "12345");
    await user.click(submit());
    expect(message()).toBe("El código OTP debe tener 6 dígitos");
    const first = alert();
    expect(first).not.toBe(failed);
    await user.click(submit());
    expect(message()).toBe("El código OTP debe tener 6 dígitos");
    expect(alert()).not.toBe(first);
    expect(document.querySelectorAll(".error-message")).toHaveLength(1);
  });

  it("is busy while the code is checked; Volver stays enabled", async () => {
    const reply = deferred<unknown>();
    const { user } = await s.open({ [s.command]: () => reply.promise });
    await user.type(codeField(), "123456");
    await user.click(submit());
    expect(await screen.findByRole("button", { name: "Verificando..." })).toBeDisabled();
    expect(back()).toBeEnabled();
    await act(async () => reply.resolve(s.accepted));
    await s.next();
  });

  it("Volver clears the code and the message", async () => {
    const { user } = await s.open({ [s.command]: refuse("x") });
    await user.type(codeField(), "123456");
    await user.click(submit());
    await waitFor(() => expect(message()).toBe("Código OTP inválido"));
    await user.click(back());
    expect(message()).toBeNull();
    expect(screen.queryByLabelText(s.label)).toBeNull();
    await s.again(user);
    expect(codeField().value).toBe("");
    expect(message()).toBeNull();
  });

  it.each([
    ["a failure shows on the first step", "reject"],
    ["success leads on", "resolve"],
  ] as const)("a code check answered after Volver still applies: %s", async (_name, outcome) => {
    const reply = deferred<unknown>();
    const { user } = await s.open({ [s.command]: () => reply.promise });
    await user.type(codeField(), "123456");
    await user.click(submit());
    await user.click(back());
    expect(passwordField()).toBeInTheDocument();
    await act(async () => (outcome === "reject" ? reply.reject("Código OTP inválido") : reply.resolve(s.accepted)));
    if (outcome === "resolve") {
      await s.next();
      return;
    }
    await waitFor(() => expect(message()).toBe("Código OTP inválido"));
    expect(passwordField()).toBeInTheDocument();
    expect(screen.getByRole("button", { name: s.firstSubmit })).toBeEnabled();
  });
});
