// The screens after the first one come in a script of their own. These tests hold that script back
// (its module resolves only when a test opens the gate) to show what the page does meanwhile.
import { act, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Deferred, installFakeShell } from "./test/fakeShell";

const gate = vi.hoisted(() => ({ fetched: 0, open: (): void => undefined, opened: Promise.resolve() }));

// A fresh page each time (the loader remembers the module for the life of the page), whose
// deferred module waits for the gate.
async function freshApp() {
  vi.resetModules();
  vi.doMock("./deferredScreens", async () => {
    gate.fetched += 1;
    await gate.opened;
    const { Workspace } = await import("./test/workspaceStub");
    return { Workspace, QRCodeSVG: () => <svg data-testid="qr" /> };
  });
  const { App } = await import("./App");
  return App;
}

beforeEach(() => {
  gate.fetched = 0;
  const opened = new Deferred<void>();
  gate.opened = opened.promise;
  gate.open = () => opened.resolve();
});

// A load still in flight would be shared by the next test's page: let it end here.
afterEach(async () => {
  gate.open();
  await import("./deferredScreens");
});

describe("the deferred screens' script", () => {
  it("is not needed for the first screen and is fetched once that screen is painted", async () => {
    const App = await freshApp();
    const status = new Deferred<boolean>();
    installFakeShell({ cmd_get_session_status: () => status.promise, cmd_has_vault: true });
    render(<App />);
    await screen.findByText("Cargando Brindlex...");
    // Not while loading: nothing may compete with the first screen.
    await new Promise((done) => setTimeout(done, 50));
    expect(gate.fetched).toBe(0);
    status.resolve(false);
    await screen.findByText("Gestor de Contraseñas Seguro");
    await waitFor(() => expect(gate.fetched).toBe(1));
  });

  it("keeps a restored session on the loading screen until the workspace is there, then shows it", async () => {
    const App = await freshApp();
    const shell = installFakeShell({ cmd_get_session_status: true, cmd_get_credentials: [], cmd_has_vault: true });
    sessionStorage.setItem("bx_session_active", "true");
    const { container } = render(<App />);
    await waitFor(() => expect(shell.commands()).toHaveLength(3));
    await waitFor(() => expect(gate.fetched).toBe(1));
    await new Promise((done) => setTimeout(done, 50));
    expect(container.querySelector(".loading-screen")).not.toBeNull();
    expect(container.querySelector(".app-content")).toBeNull();
    await act(async () => gate.open());
    await screen.findByTestId("workspace");
    expect(container.querySelector(".loading-screen")).toBeNull();
    expect(screen.getByRole("contentinfo")).toHaveTextContent("Bóveda desbloqueada");
  });

  it("gives the set-up screen's QR code once it is there, without holding the screen back", async () => {
    const App = await freshApp();
    installFakeShell({ cmd_get_session_status: false, cmd_has_vault: false, cmd_initialize_vault: "otpauth://totp/x?secret=ABC" });
    const { container } = render(<App />);
    await screen.findByText("Configuración Inicial");
    const { default: userEvent } = await import("@testing-library/user-event");
    const user = userEvent.setup({ delay: null });
    await user.type(container.querySelector("#masterPassword")!, "Secreta#2024xy");
    await user.type(container.querySelector("#confirmPassword")!, "Secreta#2024xy");
    await user.click(screen.getByRole("button", { name: "Crear Bóveda" }));
    await screen.findByText("Escanea este código con Google Authenticator:");
    expect(container.querySelector(".qr-code")!.children).toHaveLength(0);
    await act(async () => gate.open());
    await screen.findByTestId("qr");
    expect(container.querySelector(".qr-code > svg")).not.toBeNull();
  });
});
