// Opening the two card screens over a fake channel, and reaching their code steps, for the tests of
// each screen and for the tests of the code step they share.
import { screen } from "@testing-library/react";
import type { Answers } from "./fakeChannel";
import { renderApp } from "./renderApp";

export const VALID_PASSWORD = "Secreta#2024x";
export const SECRET = "JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP";
export const KEY_URI = `otpauth://totp/Brindlex:usuario@brindlex.local?secret=${SECRET}&issuer=Brindlex&digits=6&period=30`;

export type CardApp = Awaited<ReturnType<typeof renderApp>>;
export type User = CardApp["user"];

/** The one message under the form, or null when none is shown; it is an alert, so it is announced. */
export const message = () => document.querySelector('.error-message[role="alert"]')?.textContent ?? null;

export const passwordField = () => screen.getByLabelText("Contraseña Maestra") as HTMLInputElement;
export const confirmField = () => screen.getByLabelText("Confirmar Contraseña") as HTMLInputElement;

/** The first start with no vault: the set-up screen. */
export async function openSetupScreen(routes: Answers = {}): Promise<CardApp> {
  const app = await renderApp({
    cmd_get_session_status: false,
    cmd_has_vault: false,
    cmd_initialize_vault: KEY_URI,
    ...routes,
  });
  await screen.findByText("Configuración Inicial");
  return app;
}

/** A valid password twice and "Crear Bóveda": the QR code and the code field. */
export async function createVault(user: User) {
  await user.type(passwordField(), VALID_PASSWORD);
  await user.type(confirmField(), VALID_PASSWORD);
  await user.click(screen.getByRole("button", { name: "Crear Bóveda" }));
  await screen.findByText("Escanea este código con Google Authenticator:");
}

/** A start with a vault and no session: the sign-in screen. */
export async function openLoginScreen(routes: Answers = {}): Promise<CardApp> {
  const app = await renderApp({
    cmd_get_session_status: false,
    cmd_has_vault: true,
    cmd_login: true,
    cmd_verify_login_otp: [],
    ...routes,
  });
  await screen.findByText("Gestor de Contraseñas Seguro");
  return app;
}

/** The right password and "Ingresar": the code step. */
export async function toLoginCodeStep(user: User) {
  await user.type(passwordField(), VALID_PASSWORD);
  await user.click(screen.getByRole("button", { name: "Ingresar" }));
  await screen.findByText("Ingresa el código de 6 dígitos de tu aplicación de autenticación");
}
