import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { SettingsPage } from "./SettingsPage";
import { deferred, installFakeChannel, type FakeChannel } from "../test/fakeChannel";
import { renderWithApp } from "../test/renderApp";

let channel: FakeChannel;

beforeEach(() => {
  channel = installFakeChannel({ cmd_logout: () => null });
});

afterEach(() => {
  channel.uninstall();
  window.sessionStorage.clear();
});

function renderPage(theme = "light") {
  const onBack = vi.fn();
  const setTheme = vi.fn();
  const view = renderWithApp(<SettingsPage onBack={onBack} theme={theme} setTheme={setTheme} />, {
    channel,
    signedInWith: [],
  });
  return { ...view, onBack, setTheme };
}

const themeButton = (label: string) =>
  screen.getByText(label, { selector: ".theme-option-label" }).closest("button")!;

describe("SettingsPage", () => {
  test("header and section texts", () => {
    const { container } = renderPage();
    const page = container.querySelector(".settings-page")!;
    expect(page.querySelector(".settings-header h1")).toHaveTextContent(/^Configuración$/);
    expect(page.querySelector(".settings-header button.icon-button")).toBeInTheDocument();
    const sections = [...page.querySelectorAll(".settings-section")];
    expect(sections.map((s) => s.querySelector(".settings-section-title")!.textContent)).toEqual([
      "Apariencia",
      "Seguridad",
      "Acerca de",
    ]);
    expect(sections[0].querySelector(".settings-section-desc")).toHaveTextContent(
      /^Personaliza la apariencia de Brindlex$/,
    );
    expect(sections[1].querySelector(".settings-section-desc")).toHaveTextContent(
      /^Gestiona la seguridad de tu bóveda$/,
    );
  });

  test("three theme options with their labels, descriptions and icons, in order", () => {
    const { container } = renderPage("none-of-them");
    const options = [...container.querySelectorAll(".theme-options > button.theme-option")];
    expect(
      options.map((o) => [
        o.querySelector(".theme-option-info .theme-option-label")!.textContent,
        o.querySelector(".theme-option-info .theme-option-desc")!.textContent,
        o.querySelector(".theme-option-icon svg")!.getAttribute("class"),
      ]),
    ).toEqual([
      ["Claro", "Tema claro para uso diurno", expect.stringContaining("lucide-sun")],
      ["Oscuro", "Tema oscuro para uso nocturno", expect.stringContaining("lucide-moon")],
      ["Sistema", "Usar configuración del sistema", expect.stringContaining("lucide-monitor")],
    ]);
    for (const option of options) expect(option).toHaveAttribute("type", "button");
    // A stored value that is none of the three marks nothing.
    expect(container.querySelectorAll(".theme-option.active")).toHaveLength(0);
    expect(container.querySelectorAll(".theme-option-check")).toHaveLength(0);
  });

  test.each([
    ["light", "Claro"],
    ["dark", "Oscuro"],
    ["system", "Sistema"],
  ])("theme %s marks %s alone with ✓", (theme, label) => {
    const { container } = renderPage(theme);
    const active = [...container.querySelectorAll(".theme-option.active")];
    expect(active).toEqual([themeButton(label)]);
    const checks = [...container.querySelectorAll(".theme-option-check")];
    expect(checks).toHaveLength(1);
    expect(checks[0].textContent).toBe("\u2713");
    expect(themeButton(label).contains(checks[0])).toBe(true);
  });

  test.each([
    ["Claro", "light"],
    ["Oscuro", "dark"],
    ["Sistema", "system"],
  ])("a click on %s calls setTheme with %s", async (label, value) => {
    const user = userEvent.setup();
    const { setTheme } = renderPage("light");
    await user.click(themeButton(label));
    expect(setTheme).toHaveBeenCalledTimes(1);
    expect(setTheme).toHaveBeenCalledWith(value);
  });

  test("the security items and the about block", () => {
    const { container } = renderPage();
    const items = [...container.querySelectorAll(".settings-item")];
    expect(
      items.map((item) => [
        item.querySelector(".settings-item-icon svg")!.getAttribute("class"),
        item.querySelector(".settings-item-info .settings-item-label")!.textContent,
        item.querySelector(".settings-item-info .settings-item-desc")!.textContent,
      ]),
    ).toEqual([
      [
        expect.stringContaining("lucide-lock"),
        "Cerrar sesión",
        "Bloquea la bóveda y requiere contraseña para acceder",
      ],
      [
        expect.stringContaining("lucide-shield"),
        "Cifrado de extremo a extremo",
        "Tus datos están protegidos con ChaCha20-Poly1305",
      ],
    ]);
    const close = within(items[0] as HTMLElement).getByRole("button", { name: "Cerrar" });
    expect(close).toHaveClass("btn", "btn-secondary", "btn-sm");
    expect(items[1].querySelector(".settings-badge")).toHaveTextContent(/^Activo$/);

    const about = container.querySelector(".settings-about")!;
    const [first, second] = [...about.querySelectorAll("p")];
    expect(first.textContent).toBe("Brindlex v0.1.0");
    expect(first.querySelector("strong")).toHaveTextContent(/^Brindlex$/);
    expect(second.textContent).toBe("Gestor de contraseñas seguro con cifrado de extremo a extremo");
  });

  test("the back arrow calls onBack with no argument", async () => {
    const user = userEvent.setup();
    const { onBack, container } = renderPage();
    await user.click(container.querySelector(".settings-header button")!);
    expect(onBack).toHaveBeenCalledTimes(1);
    expect(onBack).toHaveBeenCalledWith();
  });

  test("Cerrar signs out at once, without a question", async () => {
    const confirmSpy = vi.spyOn(window, "confirm");
    const user = userEvent.setup();
    const { probe } = renderPage();
    await waitFor(() => expect(probe.isAuthenticated).toBe(true));
    await user.click(screen.getByRole("button", { name: "Cerrar" }));
    await waitFor(() => expect(probe.isAuthenticated).toBe(false));
    expect(channel.calls("cmd_logout")).toEqual([{ cmd: "cmd_logout", args: {} }]);
    expect(window.sessionStorage.getItem("bx_session_active")).toBeNull();
    expect(confirmSpy).not.toHaveBeenCalled();
    expect(screen.queryByRole("dialog")).toBeNull();
    confirmSpy.mockRestore();
  });

  test("a failed sign-out leaves the page and the session as they were", async () => {
    const refused = deferred<null>();
    channel.on("cmd_logout", () => refused.promise);
    const user = userEvent.setup();
    const { probe, container } = renderPage();
    await waitFor(() => expect(probe.isAuthenticated).toBe(true));
    const before = container.innerHTML;
    await user.click(screen.getByRole("button", { name: "Cerrar" }));
    await act(async () => refused.reject("Error de sesión"));
    expect(probe.isAuthenticated).toBe(true);
    expect(window.sessionStorage.getItem("bx_session_active")).toBe("true");
    expect(container.innerHTML).toBe(before);
  });
});
