import { act, fireEvent, render, screen } from "@testing-library/react";
import { PasswordGenerator } from "./PasswordGenerator";
import { deferred, installFakeChannel, type FakeChannel } from "../test/fakeChannel";
import { installFakeClipboard, type FakeClipboard } from "../test/fakeClipboard";

const PASSWORD_A = "Ab3$efGh1!jkLm2@opQr4#stUv5%wxYz";
const PASSWORD_B = "Zy9&xwVu8*tsRq7(poNm6)lkJi5_hgFe";

let channel: FakeChannel;
let clipboard: FakeClipboard;
let replies: string[];

beforeEach(() => {
  replies = [PASSWORD_A, PASSWORD_B];
  channel = installFakeChannel({
    cmd_generate_password: () => replies.shift() ?? "fallback-password",
  });
  clipboard = installFakeClipboard();
});

afterEach(() => {
  vi.useRealTimers();
  channel.uninstall();
  clipboard.uninstall();
});

const field = () => screen.getByPlaceholderText("Genera o escribe una contraseña") as HTMLInputElement;
const regenerate = () => screen.getByTitle("Generar nuevo contraseña") as HTMLButtonElement;
const copyButton = () => screen.getByTitle("Copiar contraseña");

async function flush() {
  await act(async () => {
    await Promise.resolve();
  });
}

describe("PasswordGenerator", () => {
  test("opening fills the field with a fresh password without a click", async () => {
    render(<PasswordGenerator onSelect={() => {}} />);
    expect(await screen.findByDisplayValue(PASSWORD_A)).toBe(field());
    expect(field().value).toHaveLength(32);
    expect(channel.calls("cmd_generate_password")).toEqual([
      { cmd: "cmd_generate_password", args: {} },
    ]);
  });

  test("each opening asks again", async () => {
    const first = render(<PasswordGenerator onSelect={() => {}} />);
    await screen.findByDisplayValue(PASSWORD_A);
    first.unmount();
    render(<PasswordGenerator onSelect={() => {}} />);
    await screen.findByDisplayValue(PASSWORD_B);
    expect(channel.calls("cmd_generate_password")).toHaveLength(2);
  });

  test("shows its fixed texts for the default field name", async () => {
    const { container } = render(<PasswordGenerator onSelect={() => {}} />);
    await screen.findByDisplayValue(PASSWORD_A);
    const root = container.firstElementChild!;
    expect(root).toHaveClass("password-generator");
    expect(root.querySelector(".generator-header h4")).toHaveTextContent(/^Generador de Contraseña$/);
    expect(root.querySelector(".generator-content .generated-password input.password-display")).toBe(
      field(),
    );
    expect(field()).toHaveAttribute("type", "text");
    expect(regenerate()).toHaveClass("btn", "btn-icon");
    expect(copyButton()).toHaveClass("btn", "btn-icon");
    const use = screen.getByRole("button", { name: "Usar este contraseña" });
    expect(use).toHaveClass("btn", "btn-primary", "btn-small");
    // None of the three submits a surrounding form.
    for (const button of root.querySelectorAll(".generator-actions button")) {
      expect(button).toHaveAttribute("type", "button");
    }
  });

  test("texts follow another field name, in lower case inside sentences", async () => {
    render(<PasswordGenerator fieldName="PIN" onSelect={() => {}} />);
    await screen.findByDisplayValue(PASSWORD_A);
    expect(screen.getByRole("heading", { name: "Generador de PIN" })).toBeInTheDocument();
    expect(screen.getByTitle("Generar nuevo pin")).toBeInTheDocument();
    expect(screen.getByTitle("Copiar pin")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Usar este pin" })).toBeInTheDocument();
  });

  test("without onSelect there is no use button", async () => {
    render(<PasswordGenerator />);
    await screen.findByDisplayValue(PASSWORD_A);
    expect(screen.queryByRole("button", { name: /Usar este/ })).toBeNull();
  });

  test("regenerating disables the button and spins its icon until the reply", async () => {
    render(<PasswordGenerator onSelect={() => {}} />);
    await screen.findByDisplayValue(PASSWORD_A);
    const pending = deferred<string>();
    channel.on("cmd_generate_password", () => pending.promise);

    fireEvent.click(regenerate());
    expect(regenerate()).toBeDisabled();
    expect(regenerate().querySelector("svg")).toHaveClass("spinning");

    // Typing meanwhile is replaced by the reply.
    fireEvent.change(field(), { target: { value: "typed meanwhile" } });
    expect(field().value).toBe("typed meanwhile");
    await act(async () => pending.resolve(PASSWORD_B));
    expect(field().value).toBe(PASSWORD_B);
    expect(regenerate()).toBeEnabled();
    expect(regenerate().querySelector("svg")).not.toHaveClass("spinning");
  });

  test("a failed generation keeps the field and shows nothing", async () => {
    const { container } = render(<PasswordGenerator onSelect={() => {}} />);
    await screen.findByDisplayValue(PASSWORD_A);
    channel.on("cmd_generate_password", () => {
      throw "Error de generación";
    });
    fireEvent.click(regenerate());
    await flush();
    await flush();
    expect(field().value).toBe(PASSWORD_A);
    expect(regenerate()).toBeEnabled();
    expect(container).not.toHaveTextContent("Error");
  });

  test("a failed first generation leaves the field empty", async () => {
    channel.on("cmd_generate_password", () => {
      throw "no";
    });
    render(<PasswordGenerator onSelect={() => {}} />);
    await flush();
    await flush();
    expect(field().value).toBe("");
    expect(regenerate()).toBeEnabled();
  });

  test("use hands over the edited text and empties the field", async () => {
    const onSelect = vi.fn();
    render(<PasswordGenerator onSelect={onSelect} />);
    await screen.findByDisplayValue(PASSWORD_A);
    fireEvent.change(field(), { target: { value: "my own edit" } });
    fireEvent.click(screen.getByRole("button", { name: "Usar este contraseña" }));
    expect(onSelect).toHaveBeenCalledTimes(1);
    expect(onSelect).toHaveBeenCalledWith("my own edit");
    expect(field().value).toBe("");
  });

  test("use with an empty field does nothing", async () => {
    const onSelect = vi.fn();
    render(<PasswordGenerator onSelect={onSelect} />);
    await screen.findByDisplayValue(PASSWORD_A);
    fireEvent.change(field(), { target: { value: "" } });
    fireEvent.click(screen.getByRole("button", { name: "Usar este contraseña" }));
    expect(onSelect).not.toHaveBeenCalled();
  });

  test("copy writes the field, shows the check mark, and clears after 30 s", async () => {
    vi.useFakeTimers();
    render(<PasswordGenerator onSelect={() => {}} />);
    await flush();
    await flush();
    expect(field().value).toBe(PASSWORD_A);
    expect(copyButton().querySelector("svg")).toHaveClass("lucide-copy");

    fireEvent.click(copyButton());
    await flush();
    expect(clipboard.text).toBe(PASSWORD_A);
    expect(copyButton().querySelector("svg")).toHaveClass("lucide-check");

    await act(async () => {
      await vi.advanceTimersByTimeAsync(30_000);
    });
    expect(clipboard.text).toBe("");
    expect(copyButton().querySelector("svg")).toHaveClass("lucide-copy");
  });

  test("copying an empty field puts the empty text there and shows the mark", async () => {
    render(<PasswordGenerator onSelect={() => {}} />);
    await screen.findByDisplayValue(PASSWORD_A);
    fireEvent.change(field(), { target: { value: "" } });
    clipboard.text = "previous";
    fireEvent.click(copyButton());
    await flush();
    expect(clipboard.text).toBe("");
    expect(copyButton().querySelector("svg")).toHaveClass("lucide-check");
  });

  test("a copy that fails both ways leaves the icon as it was", async () => {
    clipboard.refuseAsync(() => true);
    clipboard.breakCopyCommand();
    render(<PasswordGenerator onSelect={() => {}} />);
    await screen.findByDisplayValue(PASSWORD_A);
    fireEvent.click(copyButton());
    await flush();
    expect(copyButton().querySelector("svg")).toHaveClass("lucide-copy");
  });

  test("closing the panel before 30 s leaves the password on the clipboard", async () => {
    vi.useFakeTimers();
    const { unmount } = render(<PasswordGenerator onSelect={() => {}} />);
    await flush();
    await flush();
    fireEvent.click(copyButton());
    await flush();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(29_000);
    });
    unmount();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(clipboard.text).toBe(PASSWORD_A);
  });
});
