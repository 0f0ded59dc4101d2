import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { CredentialPlaintext } from "../api";
import { EditCredentialForm } from "./EditCredentialForm";
import { deferred, installFakeChannel, type FakeChannel } from "../test/fakeChannel";
import {
  FORM_COLLECTIONS,
  collectionSelect,
  input,
  renderWithApp,
  storedFields,
  waitForOptions,
} from "../test/renderApp";
import { credentialRecord } from "../test/records";

const FIRST = credentialRecord(1, "Alfa", { username: "a", password: "pa" });

const TARGET = credentialRecord(2, "Banco", {
  username: "ana@correo.es",
  password: "Secret#1",
  url: "https://banco.es",
  notes: "PIN 1234",
  favorite: true,
  collection: "Trabajo",
  created_at: 20,
  updated_at: 20,
});

const LAST: CredentialPlaintext = { ...FIRST, id: 3, service: "Zeta" };

let channel: FakeChannel;

/** The native update: fields as sent, favourite and creation time kept. */
function updatedRecord(id: number, req: Record<string, string>): CredentialPlaintext {
  const old = [FIRST, TARGET, LAST].find((c) => c.id === id)!;
  return { ...old, ...storedFields(req), updated_at: 99 };
}

beforeEach(() => {
  channel = installFakeChannel({
    cmd_get_all_collections: () => FORM_COLLECTIONS,
    cmd_update_credential: (args) =>
      updatedRecord(args.id as number, args.req as Record<string, string>),
    cmd_delete_credential: () => null,
    cmd_generate_password: () => "Gen3rated#Password-0123456789abc",
  });
});

afterEach(() => {
  channel.uninstall();
  window.sessionStorage.clear();
});

function renderForm(
  credential: CredentialPlaintext = TARGET,
  opts: { withOnSaved?: boolean } = { withOnSaved: true },
) {
  const onBack = vi.fn();
  const onSaved = vi.fn();
  const view = renderWithApp(
    <EditCredentialForm
      credential={credential}
      onBack={onBack}
      onSaved={opts.withOnSaved ? onSaved : undefined}
    />,
    { channel, signedInWith: [FIRST, TARGET, LAST] },
  );
  return { ...view, onBack, onSaved };
}

const updateButton = () => screen.getByRole("button", { name: /^(Actualizar|Actualizando\.\.\.)$/ });
const formDeleteButton = () =>
  within(document.querySelector(".form-actions") as HTMLElement).getByRole("button", {
    name: "Eliminar",
  });
const dialog = () => screen.getByRole("dialog");

const loaded = () => waitForOptions();

describe("EditCredentialForm fields", () => {
  test("header, buttons and the credential's values", async () => {
    const { container } = renderForm();
    await loaded();
    expect(container.querySelector(".content-header .eyebrow")).toHaveTextContent(/^EDITAR$/);
    expect(container.querySelector(".content-header h1")).toHaveTextContent(/^Editar Credencial$/);
    expect(input("service").value).toBe("Banco");
    expect(input("username").value).toBe("ana@correo.es");
    expect(input("password").value).toBe("Secret#1");
    expect(input("url").value).toBe("https://banco.es");
    expect((document.getElementById("notes") as HTMLTextAreaElement).value).toBe("PIN 1234");
    expect(collectionSelect().value).toBe("Trabajo");

    const actions = container.querySelector(".form-actions")!;
    expect(actions.firstElementChild).toBe(formDeleteButton());
    expect(formDeleteButton()).toHaveClass("btn", "btn-danger");
    expect(formDeleteButton()).toHaveAttribute("type", "button");
    const right = actions.querySelector(".form-actions-right")!;
    const [cancel, submit] = [...right.querySelectorAll("button")];
    expect(cancel).toHaveTextContent(/^Cancelar$/);
    expect(cancel).toHaveClass("btn", "btn-secondary");
    expect(submit).toHaveTextContent(/^Actualizar$/);
    expect(submit).toHaveClass("btn", "btn-primary");
    expect(submit).toHaveAttribute("type", "submit");
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  test("null values show as empty fields", async () => {
    renderForm(FIRST);
    await loaded();
    expect(input("url").value).toBe("");
    expect((document.getElementById("notes") as HTMLTextAreaElement).value).toBe("");
    expect(collectionSelect().value).toBe("");
  });

  test("a new credential property sets the fields again", async () => {
    const user = userEvent.setup();
    const { rerender } = renderForm(TARGET);
    await loaded();
    await user.clear(input("service"));
    await user.type(input("service"), "typed");
    const other = { ...FIRST, service: "Otro", username: "otro" };
    rerender(<EditCredentialForm credential={other} onBack={() => {}} />);
    await waitFor(() => expect(input("service").value).toBe("Otro"));
    expect(input("username").value).toBe("otro");
  });

  test("a collection that no longer exists shows Sin colección but is still sent", async () => {
    const user = userEvent.setup();
    const { onSaved } = renderForm({ ...TARGET, collection: "Borrada" });
    await loaded();
    expect(collectionSelect().selectedIndex).toBe(0);
    expect(collectionSelect().selectedOptions[0].text).toBe("Sin colección");
    await user.click(updateButton());
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect((channel.calls("cmd_update_credential")[0].args.req as { collection: string }).collection).toBe(
      "Borrada",
    );
  });
});

describe("EditCredentialForm saving", () => {
  test("sends the id and all six fields, keeps the record in place and hands it to onSaved", async () => {
    const user = userEvent.setup();
    const { onSaved, onBack, probe } = renderForm();
    await loaded();
    await user.clear(input("service"));
    await user.type(input("service"), "Banco Nuevo");
    await user.clear(screen.getByLabelText("Notas"));
    await user.type(screen.getByLabelText("Notas"), "otra nota");
    await user.click(updateButton());

    await waitFor(() => expect(onSaved).toHaveBeenCalledTimes(1));
    expect(onBack).not.toHaveBeenCalled();
    const sent = channel.calls("cmd_update_credential");
    expect(sent).toHaveLength(1);
    expect(Object.keys(sent[0].args)).toEqual(["id", "req"]);
    expect(sent[0].args.id).toBe(2);
    expect(Object.keys(sent[0].args.req as object)).toEqual([
      "service",
      "username",
      "password",
      "url",
      "notes",
      "collection",
    ]);
    expect(sent[0].args.req).toEqual({
      service: "Banco Nuevo",
      username: "ana@correo.es",
      password: "Secret#1",
      url: "https://banco.es",
      notes: "otra nota",
      collection: "Trabajo",
    });
    const saved = onSaved.mock.calls[0][0] as CredentialPlaintext;
    expect(saved).toMatchObject({ id: 2, service: "Banco Nuevo", favorite: true });
    // Replaced in its place in the context's list.
    expect(probe.credentials.map((c) => c.service)).toEqual(["Alfa", "Banco Nuevo", "Zeta"]);
    expect(probe.credentials[1].favorite).toBe(true);
  });

  test("without onSaved a successful save calls onBack", async () => {
    const user = userEvent.setup();
    const { onBack } = renderForm(TARGET, { withOnSaved: false });
    await user.click(updateButton());
    await waitFor(() => expect(onBack).toHaveBeenCalledTimes(1));
    expect(onBack).toHaveBeenCalledWith();
  });

  test.each([
    ["Sin colección", "", null],
    ["another collection", "Bancos", "Bancos"],
  ])("choosing %s sends %j", async (_label, option, stored) => {
    const user = userEvent.setup();
    const { onSaved, probe } = renderForm();
    await loaded();
    await user.selectOptions(collectionSelect(), option);
    await user.click(updateButton());
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect((channel.calls("cmd_update_credential")[0].args.req as { collection: string }).collection).toBe(option);
    expect(probe.credentials[1].collection).toBe(stored);
  });

  test("emptied fields are sent as empty texts", async () => {
    const user = userEvent.setup();
    const { onSaved } = renderForm();
    await loaded();
    for (const id of ["username", "password", "url", "notes"]) {
      await user.clear(document.getElementById(id) as HTMLInputElement);
    }
    await user.click(updateButton());
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(channel.calls("cmd_update_credential")[0].args.req).toEqual({
      service: "Banco",
      username: "",
      password: "",
      url: "",
      notes: "",
      collection: "Trabajo",
    });
  });

  test("a service of blanks only is refused; an empty one is stopped by the browser", async () => {
    const { container } = renderForm();
    fireEvent.change(input("service"), { target: { value: "" } });
    fireEvent.click(updateButton());
    await act(async () => {
      await Promise.resolve();
    });
    expect(container.querySelector(".error-message")).toBeNull();
    fireEvent.change(input("service"), { target: { value: "   " } });
    fireEvent.click(updateButton());
    expect(await screen.findByText("El nombre del servicio es requerido")).toHaveClass(
      "error-message",
    );
    expect(channel.calls("cmd_update_credential")).toHaveLength(0);
  });

  test("a refused update (duplicate service) shows the fixed text and keeps the input", async () => {
    channel.on("cmd_update_credential", () => {
      throw "Error de base de datos: UNIQUE constraint failed: credentials.service";
    });
    const user = userEvent.setup();
    const { onSaved, onBack, probe, container } = renderForm();
    await loaded();
    await user.clear(input("service"));
    await user.type(input("service"), "Alfa");
    await user.click(updateButton());
    expect(await screen.findByText("Error al actualizar la credencial")).toHaveClass("error-message");
    expect(container).not.toHaveTextContent("UNIQUE");
    expect(input("service").value).toBe("Alfa");
    expect(onSaved).not.toHaveBeenCalled();
    expect(onBack).not.toHaveBeenCalled();
    expect(probe.credentials.map((c) => c.service)).toEqual(["Alfa", "Banco", "Zeta"]);
    expect(updateButton()).toBeEnabled();
  });

  test.each([
    ["Cancelar", () => within(document.querySelector(".form-actions-right") as HTMLElement).getByRole("button", { name: "Cancelar" })],
    ["the back arrow", () => document.querySelector(".content-header button") as HTMLElement],
  ])("%s leaves without sending", async (_label, button) => {
    const user = userEvent.setup();
    const { onBack } = renderForm();
    await user.click(button());
    expect(onBack).toHaveBeenCalledTimes(1);
    expect(channel.calls("cmd_update_credential")).toHaveLength(0);
  });
});

describe("EditCredentialForm deletion", () => {
  test("the dialog's texts and buttons", async () => {
    const user = userEvent.setup();
    renderForm();
    await user.click(formDeleteButton());
    const box = dialog();
    expect(box).toHaveClass("modal");
    expect(within(box).getByRole("heading", { name: "Eliminar Credencial" })).toBeInTheDocument();
    expect(within(box).getByText("¿Estás seguro de que deseas eliminar esta credencial?")).toBeInTheDocument();
    expect(within(box).getByText("Esta acción no se puede deshacer.")).toHaveClass("modal-warning");
    // A reader says the question with the dialog's name.
    expect(box).toHaveAccessibleName("Eliminar Credencial");
    expect(box).toHaveAccessibleDescription(
      "¿Estás seguro de que deseas eliminar esta credencial? Esta acción no se puede deshacer.",
    );
    const actions = box.querySelector(".modal-actions")!;
    const [cancel, remove] = [...actions.querySelectorAll("button")];
    expect(cancel).toHaveTextContent(/^Cancelar$/);
    expect(remove).toHaveTextContent(/^Eliminar$/);
    expect(remove).toHaveClass("btn", "btn-danger");
    expect(channel.calls("cmd_delete_credential")).toHaveLength(0);
  });

  // Tab, Tab, Enter once reached the form behind and sent its update.
  test("the dialog holds the keyboard: Cancelar first, Tabs stay inside, Enter never updates", async () => {
    const user = userEvent.setup();
    const { container } = renderForm();
    await loaded();
    await user.click(formDeleteButton());
    expect(within(dialog()).getByRole("button", { name: "Cancelar" })).toHaveFocus();
    expect(container).toHaveAttribute("inert");
    await user.keyboard("{Tab}{Tab}");
    expect(dialog().contains(document.activeElement)).toBe(true);
    await user.keyboard("{Enter}");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(container).not.toHaveAttribute("inert");
    expect(formDeleteButton()).toHaveFocus();
    expect(channel.calls("cmd_update_credential")).toHaveLength(0);
    expect(channel.calls("cmd_delete_credential")).toHaveLength(0);
  });

  test("accepting deletes by id, removes the record and calls onBack", async () => {
    const user = userEvent.setup();
    const { onBack, onSaved, probe } = renderForm();
    await user.click(formDeleteButton());
    await user.click(within(dialog()).getByRole("button", { name: "Eliminar" }));
    await waitFor(() => expect(onBack).toHaveBeenCalledTimes(1));
    expect(onBack).toHaveBeenCalledWith();
    expect(onSaved).not.toHaveBeenCalled();
    expect(channel.calls("cmd_delete_credential")).toEqual([
      { cmd: "cmd_delete_credential", args: { id: 2 } },
    ]);
    expect(probe.credentials.map((c) => c.id)).toEqual([1, 3]);
  });

  test.each([
    ["Cancelar", () => within(dialog()).getByRole("button", { name: "Cancelar" }).click()],
    ["the close button", () => (dialog().querySelector(".modal-close") as HTMLElement).click()],
    ["Escape", () => void fireEvent.keyDown(document.body, { key: "Escape" })],
    ["a click beside the box", () => void fireEvent.click(document.querySelector(".modal-overlay")!)],
  ])("%s closes the dialog without deleting", async (_label, close) => {
    const user = userEvent.setup();
    const { onBack } = renderForm();
    await user.click(formDeleteButton());
    act(() => close());
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(channel.calls("cmd_delete_credential")).toHaveLength(0);
    expect(onBack).not.toHaveBeenCalled();
    // It opens again.
    await user.click(formDeleteButton());
    expect(dialog()).toBeInTheDocument();
  });

  test("a failed deletion keeps the dialog open and shows the fixed text in the form", async () => {
    channel.on("cmd_delete_credential", () => {
      throw "Error de base de datos: No encontrado";
    });
    const user = userEvent.setup();
    const { onBack, probe, container } = renderForm();
    await user.click(formDeleteButton());
    await user.click(within(dialog()).getByRole("button", { name: "Eliminar" }));
    const message = await waitFor(() => container.querySelector("form .error-message")!);
    expect(message).toHaveTextContent(/^Error al eliminar la credencial$/);
    expect(dialog()).toBeInTheDocument();
    // The form behind is inert, out of a reader's reach: the dialog carries the notice as an alert
    // of its own, out of sight, and in its description after its question; its Cancelar has the
    // focus again.
    const notice = within(dialog()).getByRole("alert");
    expect(notice).toHaveTextContent(/^Error al eliminar la credencial$/);
    expect(notice).not.toHaveClass("error-message");
    expect(notice.style.clipPath).toBe("inset(50%)");
    expect(dialog()).toHaveAccessibleDescription(
      "¿Estás seguro de que deseas eliminar esta credencial? Esta acción no se puede deshacer. Error al eliminar la credencial",
    );
    await waitFor(() => expect(within(dialog()).getByRole("button", { name: "Cancelar" })).toHaveFocus());
    expect(within(dialog()).getByRole("button", { name: "Eliminar" })).toBeEnabled();
    expect(onBack).not.toHaveBeenCalled();
    expect(probe.credentials).toHaveLength(3);
    expect(container).not.toHaveTextContent("No encontrado");
  });

  test("one busy flag: while deleting, both busy texts show and both buttons are disabled", async () => {
    const pending = deferred<null>();
    channel.on("cmd_delete_credential", () => pending.promise);
    const user = userEvent.setup();
    const { onBack } = renderForm();
    await user.click(formDeleteButton());
    await user.click(within(dialog()).getByRole("button", { name: "Eliminar" }));
    const busyDelete = await within(dialog()).findByRole("button", { name: "Eliminando..." });
    expect(busyDelete).toBeDisabled();
    expect(updateButton()).toHaveTextContent(/^Actualizando\.\.\.$/);
    expect(updateButton()).toBeDisabled();
    // The form's own Eliminar and Cancelar stay usable.
    expect(formDeleteButton()).toBeEnabled();
    expect(within(document.querySelector(".form-actions-right") as HTMLElement).getByRole("button", { name: "Cancelar" })).toBeEnabled();
    await act(async () => pending.resolve(null));
    await waitFor(() => expect(onBack).toHaveBeenCalledTimes(1));
  });

  test("while updating, the dialog's delete button shows Eliminando... too", async () => {
    const pending = deferred<CredentialPlaintext>();
    channel.on("cmd_update_credential", () => pending.promise);
    const user = userEvent.setup();
    const { onSaved } = renderForm();
    await user.click(updateButton());
    await waitFor(() => expect(updateButton()).toBeDisabled());
    await user.click(formDeleteButton());
    expect(within(dialog()).getByRole("button", { name: "Eliminando..." })).toBeDisabled();
    await act(async () => pending.resolve(updatedRecord(2, { service: "Banco", username: "", password: "", url: "", notes: "", collection: "" })));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(channel.calls("cmd_delete_credential")).toHaveLength(0);
  });

  test("the message is not emptied when the dialog opens", async () => {
    channel.on("cmd_update_credential", () => {
      throw "x";
    });
    const user = userEvent.setup();
    renderForm();
    await user.click(updateButton());
    await screen.findByText("Error al actualizar la credencial");
    await user.click(formDeleteButton());
    expect(screen.getByText("Error al actualizar la credencial")).toBeInTheDocument();
  });
});
