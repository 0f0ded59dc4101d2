import { StrictMode } from "react";
import { render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { App } from "./App";
import { deferred, installFakeChannel, refuse, SHELL_REPLIES } from "./test/fakeChannel";
import { renderApp } from "./test/renderApp";

vi.mock("./components/Workspace", () => import("./test/workspaceStub"));

describe("root view", () => {
  it("shows only the loading screen inside the backdrop until the start sequence ends", async () => {
    const status = deferred<boolean>();
    installFakeChannel({ cmd_get_session_status: () => status.promise, cmd_has_vault: false }, SHELL_REPLIES);
    const { container } = render(<App />);
    const shell = container.querySelector(".desktop-shell")!;
    expect([...shell.children].map((e) => e.className)).toEqual([
      "ambient ambient-one",
      "ambient ambient-two",
      "app-window",
    ]);
    const win = shell.querySelector(".app-window")!;
    expect(win.children).toHaveLength(1);
    expect(win.querySelector(".loading-screen .loading-spinner")).not.toBeNull();
    expect(within(win as HTMLElement).getByText("Cargando Brindlex...")).toBeInTheDocument();
    expect(within(win as HTMLElement).getByRole("status")).toHaveTextContent("Cargando Brindlex...");
    expect(screen.queryByRole("contentinfo")).toBeNull();
    status.resolve(false);
    await screen.findByText("Configuración Inicial");
    expect(container.querySelector(".loading-screen")).toBeNull();
  });

  // start routes → screen shown and the status bar's vault state
  it.each([
    ["no vault: set-up", { cmd_get_session_status: false, cmd_has_vault: false }, null, "Configuración Inicial", "bloqueada"],
    ["a vault: sign-in", { cmd_get_session_status: false, cmd_has_vault: true }, null, "Gestor de Contraseñas Seguro", "bloqueada"],
    [
      "a restored session: workspace",
      { cmd_get_session_status: true, cmd_get_credentials: [], cmd_has_vault: true },
      "true",
      null,
      "desbloqueada",
    ],
    [
      "restored and no vault: set-up wins",
      { cmd_get_session_status: true, cmd_get_credentials: [], cmd_has_vault: false },
      "true",
      "Configuración Inicial",
      "desbloqueada",
    ],
    ["a failed start: sign-in, no message", { cmd_get_session_status: refuse("x") }, null, "Gestor de Contraseñas Seguro", "bloqueada"],
  ])("%s", async (_name, routes, flag, text, state) => {
    if (flag) sessionStorage.setItem("bx_session_active", flag);
    const { container } = await renderApp(routes);
    const content = container.querySelector(".app-window > .app-content")!;
    expect(content.children).toHaveLength(1);
    if (text) expect(within(content as HTMLElement).getByText(text)).toBeInTheDocument();
    else expect(content.querySelector(".login-container")).toBeNull();
    expect(container.querySelector(".error-message")).toBeNull();
    const bar = screen.getByRole("contentinfo");
    expect(bar).toHaveClass("statusbar");
    expect(bar.previousElementSibling).toBe(content);
    expect(bar.children[0].textContent).toBe(` Bóveda ${state}`);
    expect(bar.children[0].firstElementChild).toHaveClass("status-dot");
    expect([...bar.children].slice(1).map((e) => e.textContent)).toEqual([
      "Brindlex v0.1.0",
      "Cifrado de extremo a extremo",
    ]);
  });

  it("every screen sits in the same backdrop and window", async () => {
    const { container } = await renderApp({ cmd_get_session_status: false, cmd_has_vault: true });
    expect(container.querySelectorAll(".desktop-shell > .app-window > .app-content")).toHaveLength(1);
    expect(container.querySelectorAll(".desktop-shell > .ambient")).toHaveLength(2);
  });

  it("runs the start sequence once under strict mode's replayed effects", async () => {
    const channel = installFakeChannel({ cmd_get_session_status: true, cmd_logout: null, cmd_has_vault: true }, SHELL_REPLIES);
    render(
      <StrictMode>
        <App />
      </StrictMode>,
    );
    await screen.findByText("Gestor de Contraseñas Seguro");
    expect(channel.commands()).toEqual(["cmd_get_session_status", "cmd_has_vault", "cmd_logout"]);
  });
});
