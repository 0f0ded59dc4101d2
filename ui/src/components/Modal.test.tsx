import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { Modal } from "./Modal";

describe("Modal", () => {
  test("layer, box, header with title and close button, then the content", () => {
    render(
      <Modal title="Título" onClose={() => {}}>
        <p>Contenido</p>
      </Modal>,
    );
    const overlay = document.querySelector(".modal-overlay")!;
    const box = overlay.firstElementChild!;
    expect(box).toHaveClass("modal");
    expect(box.querySelector(".modal-header h3")).toHaveTextContent(/^Título$/);
    expect(box.querySelector(".modal-header button.modal-close")).toHaveAttribute("type", "button");
    expect(box.querySelector(".modal-content")).toContainHTML("<p>Contenido</p>");
  });

  test("without a title there is no heading", () => {
    render(<Modal onClose={() => {}}>x</Modal>);
    expect(screen.queryByRole("heading")).toBeNull();
    expect(document.querySelector(".modal-close")).toBeInTheDocument();
  });

  test.each([
    ["the close button", () => fireEvent.click(document.querySelector(".modal-close")!)],
    ["a click on the layer", () => fireEvent.click(document.querySelector(".modal-overlay")!)],
    ["Escape anywhere", () => fireEvent.keyDown(document.body, { key: "Escape" })],
    ["Escape in a field", () => fireEvent.keyDown(screen.getByRole("textbox"), { key: "Escape" })],
  ])("%s calls onClose once, with no argument", (_label, act) => {
    const onClose = vi.fn();
    render(
      <Modal title="T" onClose={onClose}>
        <input />
      </Modal>,
    );
    act();
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(onClose).toHaveBeenCalledWith();
  });

  test("clicks inside the box and other keys do not close it", () => {
    const onClose = vi.fn();
    render(
      <Modal title="T" onClose={onClose}>
        <p>Dentro</p>
      </Modal>,
    );
    fireEvent.click(screen.getByText("Dentro"));
    fireEvent.click(document.querySelector(".modal")!);
    fireEvent.click(document.querySelector(".modal-header h3")!);
    fireEvent.keyDown(document.body, { key: "Enter" });
    expect(onClose).not.toHaveBeenCalled();
  });

  test("after it is gone, Escape no longer calls it", () => {
    const onClose = vi.fn();
    const { unmount } = render(<Modal onClose={onClose}>x</Modal>);
    unmount();
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(onClose).not.toHaveBeenCalled();
  });
});

/** A form with a field and a submit button, and a button that opens a deletion question over it. */
function FormWithQuestion({ onSubmit, onDelete, onCancel }: { onSubmit: () => void; onDelete: () => void; onCancel: () => void }) {
  const [open, setOpen] = useState(false);
  const close = () => {
    onCancel();
    setOpen(false);
  };
  return (
    <>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          onSubmit();
        }}
      >
        <input aria-label="Servicio" />
        <button type="button" onClick={() => setOpen(true)}>
          Abrir
        </button>
        <button type="submit">Actualizar</button>
      </form>
      {open && (
        <Modal title="Eliminar Credencial" onClose={close}>
          <p>¿Seguro?</p>
          <div className="modal-actions">
            <button type="button" onClick={close}>
              Cancelar
            </button>
            <button type="button" onClick={onDelete}>
              Eliminar
            </button>
          </div>
        </Modal>
      )}
    </>
  );
}

function renderQuestion() {
  const spies = { onSubmit: vi.fn(), onDelete: vi.fn(), onCancel: vi.fn() };
  const user = userEvent.setup();
  const view = render(<FormWithQuestion {...spies} />);
  const opener = screen.getByRole("button", { name: "Abrir" });
  const open = async () => {
    await user.click(opener);
    return screen.getByRole("dialog");
  };
  return { ...spies, ...view, user, opener, open };
}

/** The name of the focused control. */
const focused = () => (document.activeElement as HTMLElement).getAttribute("aria-label") ?? document.activeElement!.textContent;

describe("Modal focus", () => {
  test("the box is a modal dialog labelled by its title, beside the page rather than in it", async () => {
    const { open, container } = renderQuestion();
    const box = await open();
    expect(box).toHaveAttribute("aria-modal", "true");
    expect(box).toHaveAccessibleName("Eliminar Credencial");
    expect(box.parentElement).toHaveClass("modal-overlay");
    expect(box.parentElement!.parentElement).toBe(document.body);
    expect(container.contains(box)).toBe(false);
  });

  test("focus moves to the first control of the content", async () => {
    const { open } = renderQuestion();
    await open();
    expect(focused()).toBe("Cancelar");
  });

  test("without a control in the content, focus moves to the close button", () => {
    render(<Modal onClose={() => {}}>texto</Modal>);
    expect(document.activeElement).toBe(document.querySelector(".modal-close"));
  });

  test.each([
    ["Tab", "{Tab}", ["Eliminar", "Cerrar", "Cancelar"]],
    ["Shift+Tab", "{Shift>}{Tab}{/Shift}", ["Cerrar", "Eliminar", "Cancelar"]],
  ])("12 presses of %s go round the dialog's own controls", async (_name, keys, cycle) => {
    const { open, user } = renderQuestion();
    const box = await open();
    for (let i = 0; i < 12; i++) {
      await user.keyboard(keys);
      expect(box.contains(document.activeElement)).toBe(true);
      expect(focused()).toBe(cycle[i % 3]);
    }
  });

  test("Shift+Tab as WebKitGTK reports it, with the key Unidentified and the code 9, goes back too", async () => {
    const { open } = renderQuestion();
    await open();
    const shiftTab = { key: "Unidentified", code: "Tab", keyCode: 9, shiftKey: true };
    for (const expected of ["Cerrar", "Eliminar", "Cancelar"]) {
      fireEvent.keyDown(document.activeElement!, shiftTab);
      expect(focused()).toBe(expected);
    }
  });

  test("from a click on the box's own text, Tab and Shift+Tab come back to its controls", async () => {
    const { open, user } = renderQuestion();
    await open();
    (document.activeElement as HTMLElement).blur();
    await user.keyboard("{Tab}");
    expect(focused()).toBe("Cerrar");
    (document.activeElement as HTMLElement).blur();
    await user.keyboard("{Shift>}{Tab}{/Shift}");
    expect(focused()).toBe("Eliminar");
  });

  test.each([0, 1, 2, 3, 4, 5])("Enter after %i Tabs acts in the dialog, never submits the form behind", async (tabs) => {
    const { open, user, onSubmit, onDelete, onCancel } = renderQuestion();
    await open();
    for (let i = 0; i < tabs; i++) await user.keyboard("{Tab}");
    const target = focused();
    await user.keyboard("{Enter}");
    expect(onSubmit).not.toHaveBeenCalled();
    expect(onDelete).toHaveBeenCalledTimes(target === "Eliminar" ? 1 : 0);
    expect(onCancel).toHaveBeenCalledTimes(target === "Eliminar" ? 0 : 1);
  });

  test("everything beside the dialog is inert while it is open, and only until it closes", async () => {
    const outer = document.createElement("div");
    outer.setAttribute("inert", "");
    document.body.append(outer);
    try {
      const { open, container, user } = renderQuestion();
      const box = await open();
      expect(container).toHaveAttribute("inert");
      expect(box.closest("[inert]")).toBeNull();
      await user.keyboard("{Escape}");
      expect(container).not.toHaveAttribute("inert");
      // What was inert before the dialog stays so.
      expect(outer).toHaveAttribute("inert");
    } finally {
      outer.remove();
    }
  });

  test.each([
    ["Escape", async (user: ReturnType<typeof userEvent.setup>) => user.keyboard("{Escape}")],
    ["Cancelar", async (user: ReturnType<typeof userEvent.setup>) => user.keyboard("{Enter}")],
    ["the close button", async () => fireEvent.click(document.querySelector(".modal-close")!)],
    ["a click beside the box", async () => fireEvent.click(document.querySelector(".modal-overlay")!)],
  ])("after %s the focus is back on the control that opened the dialog", async (_name, close) => {
    const { open, user, opener } = renderQuestion();
    await open();
    expect(document.activeElement).not.toBe(opener);
    await close(user);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(opener);
  });
});
