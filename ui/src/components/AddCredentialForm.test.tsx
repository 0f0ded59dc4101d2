import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { CredentialPlaintext } from "../api";
import { AddCredentialForm } from "./AddCredentialForm";
import { deferred, installFakeChannel, type FakeChannel } from "../test/fakeChannel";
import { installFakeClipboard, type FakeClipboard } from "../test/fakeClipboard";
import {
  FORM_COLLECTIONS,
  collectionSelect,
  input,
  renderWithApp,
  storedFields,
  waitForOptions,
} from "../test/renderApp";
import { credentialRecord } from "../test/records";

const EXISTING = credentialRecord(1, "Correo");

let channel: FakeChannel;
let nextId: number;

/** What the native side answers for an add: the record as stored. */
function storedRecord(req: Record<string, string>): CredentialPlaintext {
  return { id: nextId++, ...storedFields(req), favorite: false, created_at: 100, updated_at: 100 };
}

beforeEach(() => {
  nextId = 50;
  channel = installFakeChannel({
    cmd_get_all_collections: () => FORM_COLLECTIONS,
    cmd_add_credential: (args) => storedRecord(args.req as Record<string, string>),
    cmd_generate_password: () => "Gen3rated#Password-0123456789abc",
  });
});

afterEach(() => {
  channel.uninstall();
  window.sessionStorage.clear();
});

function renderForm(props: { onBack?: () => void; initialCollection?: string | null } = {}) {
  const onBack = props.onBack ?? vi.fn();
  const view = renderWithApp(
    <AddCredentialForm onBack={onBack} initialCollection={props.initialCollection} />,
    { channel, signedInWith: [EXISTING] },
  );
  return { ...view, onBack };
}

const saveButton = () => screen.getByRole("button", { name: /Guardar|Guardando/ });

describe("AddCredentialForm layout", () => {
  test("the service field holds the focus when the form appears, so typing goes there", async () => {
    renderForm();
    expect(input("service")).toHaveFocus();
    await userEvent.setup().keyboard("Banco");
    expect(input("service").value).toBe("Banco");
    await waitForOptions(3);
  });

  test("header, fields, placeholders and browser checks", async () => {
    const { container } = renderForm();
    await waitForOptions(3);
    const area = container.querySelector(".content-area")!;
    expect(area.querySelector(".content-header .eyebrow")).toHaveTextContent(/^NUEVO$/);
    expect(area.querySelector(".content-header h1")).toHaveTextContent(/^Agregar Credencial$/);
    expect(area.querySelector(".content-header button.btn-icon")).toBeInTheDocument();

    const form = area.querySelector("form.credential-form")!;
    const groups = [...form.querySelectorAll(".form-group")];
    expect(groups.map((g) => g.querySelector("label")!.textContent)).toEqual([
      "Servicio *",
      "Usuario / Email",
      "Contraseña",
      "URL",
      "Notas",
      "Colección",
    ]);
    const rows: [string, string, string | null][] = [
      ["service", "text", "Ej: Google, Facebook, Twitter"],
      ["username", "text", null],
      ["password", "text", "Tu contraseña"],
      ["url", "url", null],
    ];
    for (const [id, type, placeholder] of rows) {
      const control = input(id);
      expect(control).toHaveAttribute("name", id);
      expect(control).toHaveAttribute("type", type);
      expect(screen.getByLabelText(groups.find((g) => g.contains(control))!.querySelector("label")!.textContent!)).toBe(control);
      if (placeholder !== null) expect(control).toHaveAttribute("placeholder", placeholder);
      else expect(control.placeholder).not.toBe("");
    }
    expect(input("service")).toBeRequired();
    for (const id of ["username", "password", "url"]) expect(input(id)).not.toBeRequired();
    const notes = document.getElementById("notes") as HTMLTextAreaElement;
    expect(notes.tagName).toBe("TEXTAREA");
    expect(notes).toHaveAttribute("rows", "3");
    expect(notes).toHaveAttribute("name", "notes");
    expect(notes).toHaveAttribute("placeholder", "Información adicional...");
    expect(collectionSelect()).toHaveAttribute("name", "collection");

    // The generator button sits beside the password, in its row.
    const passwordRow = input("password").closest(".password-field")!;
    const generatorButton = within(passwordRow as HTMLElement).getByTitle("Generar contraseña");
    expect(generatorButton).toHaveAttribute("type", "button");
    expect(generatorButton).toHaveClass("btn-icon");

    const actions = form.querySelector(".form-actions")!;
    const cancel = within(actions as HTMLElement).getByRole("button", { name: "Cancelar" });
    expect(cancel).toHaveClass("btn", "btn-secondary");
    expect(cancel).toHaveAttribute("type", "button");
    expect(saveButton()).toHaveClass("btn", "btn-primary");
    expect(saveButton()).toHaveAttribute("type", "submit");
    expect(saveButton()).toHaveTextContent(/^Guardar$/);
    expect(container.querySelector(".error-message")).toBeNull();
  });

  test("the collection list: Sin colección first, then the loaded ones in order", async () => {
    renderForm();
    await waitForOptions(3);
    expect([...collectionSelect().options].map((o) => [o.value, o.text])).toEqual([
      ["", "Sin colección"],
      ["Trabajo", "Trabajo"],
      ["Bancos", "Bancos"],
    ]);
    expect(collectionSelect().value).toBe("");
    expect(channel.calls("cmd_get_all_collections")).toHaveLength(1);
  });

  test.each([
    ["a chosen collection", "Bancos", "Bancos"],
    ["no chosen collection", null, ""],
  ])("with %s the list starts at %j", async (_label, initial, expected) => {
    renderForm({ initialCollection: initial });
    await waitForOptions(3);
    expect(collectionSelect().value).toBe(expected);
    for (const id of ["service", "username", "password", "url", "notes"]) {
      expect((document.getElementById(id) as HTMLInputElement).value).toBe("");
    }
  });

  test("a failed load of the collections is silent and leaves Sin colección alone", async () => {
    channel.on("cmd_get_all_collections", () => {
      throw "Sesión no iniciada";
    });
    const { container } = renderForm();
    await waitFor(() => expect(channel.calls("cmd_get_all_collections")).toHaveLength(1));
    await act(async () => {
      await Promise.resolve();
    });
    expect(collectionSelect().options).toHaveLength(1);
    expect(container.querySelector(".error-message")).toBeNull();
  });
});

describe("AddCredentialForm request", () => {
  // Every combination of the three optional fields empty or filled, with user name and password
  // filled, then with both of those empty.
  const cases = [
    ...[0, 1, 2, 3, 4, 5, 6, 7].map((mask) => ({
      username: "ana@correo.es",
      password: "pw-1",
      url: mask & 1 ? "https://banco.es" : "",
      notes: mask & 2 ? "línea uno\nlínea dos" : "",
      collection: mask & 4 ? "Trabajo" : "",
    })),
    { username: "", password: "", url: "", notes: "", collection: "" },
    { username: "", password: "", url: "https://x.io", notes: "n", collection: "Bancos" },
  ];

  test.each(cases)(
    "username=$username password=$password url=$url notes=$notes collection=$collection",
    async (fields) => {
      const user = userEvent.setup();
      const { onBack, probe } = renderForm();
      await waitForOptions(3);
      await user.type(input("service"), "Banco");
      if (fields.username) await user.type(input("username"), fields.username);
      if (fields.password) await user.type(input("password"), fields.password);
      if (fields.url) await user.type(input("url"), fields.url);
      if (fields.notes) await user.type(screen.getByLabelText("Notas"), fields.notes);
      if (fields.collection) await user.selectOptions(collectionSelect(), fields.collection);
      await user.click(saveButton());

      await waitFor(() => expect(onBack).toHaveBeenCalledTimes(1));
      expect(onBack).toHaveBeenCalledWith();
      const sent = channel.calls("cmd_add_credential");
      expect(sent).toHaveLength(1);
      const req = sent[0].args.req as Record<string, unknown>;
      expect(Object.keys(sent[0].args)).toEqual(["req"]);
      expect(Object.keys(req)).toEqual(["service", "username", "password", "url", "notes", "collection"]);
      expect(req).toEqual({ service: "Banco", ...fields });
      // The context appended the stored record at the end of its list.
      expect(probe.credentials.map((c) => c.service)).toEqual(["Correo", "Banco"]);
    },
  );

  test("a service typed with blanks around it is sent with them", async () => {
    const user = userEvent.setup();
    const { onBack } = renderForm();
    await user.type(input("service"), "  Banco  ");
    await user.click(saveButton());
    await waitFor(() => expect(onBack).toHaveBeenCalled());
    expect((channel.calls("cmd_add_credential")[0].args.req as { service: string }).service).toBe(
      "  Banco  ",
    );
  });

  test("Enter in a one-line field submits", async () => {
    const user = userEvent.setup();
    const { onBack } = renderForm();
    await user.type(input("service"), "Banco");
    await user.type(input("username"), "ana{Enter}");
    await waitFor(() => expect(onBack).toHaveBeenCalled());
    expect(channel.calls("cmd_add_credential")).toHaveLength(1);
  });
});

describe("AddCredentialForm validation", () => {
  test("an empty service is stopped by the browser: no message, nothing sent", async () => {
    const user = userEvent.setup();
    const { onBack, container } = renderForm();
    await user.click(saveButton());
    expect(input("service").validity.valueMissing).toBe(true);
    expect(container.querySelector(".error-message")).toBeNull();
    expect(channel.calls("cmd_add_credential")).toHaveLength(0);
    expect(onBack).not.toHaveBeenCalled();
  });

  test.each([" ", "   ", "\t"])("a service of blanks only (%j) is refused with the fixed text", async (blank) => {
    const { onBack, container } = renderForm();
    fireEvent.change(input("service"), { target: { value: blank } });
    fireEvent.click(saveButton());
    expect(await screen.findByText("El nombre del servicio es requerido")).toHaveClass(
      "error-message",
    );
    expect(screen.getByRole("alert")).toHaveTextContent("El nombre del servicio es requerido");
    // The message stands above the buttons.
    const message = container.querySelector(".error-message")!;
    expect(message.nextElementSibling).toHaveClass("form-actions");
    expect(channel.calls("cmd_add_credential")).toHaveLength(0);
    expect(onBack).not.toHaveBeenCalled();
    expect(saveButton()).toBeEnabled();
    // Given again, it is a new alert: WebKit tells the accessibility bus of an added alert only.
    fireEvent.click(saveButton());
    const again = await screen.findByRole("alert");
    expect(again).toHaveTextContent("El nombre del servicio es requerido");
    expect(again).not.toBe(message);
  });

  test.each([
    ["ejemplo.com", false],
    ["www.ejemplo.com/login", false],
    ["https://ejemplo.com", true],
    ["mailto:ana@correo.es", true],
    ["", true],
  ])("address %j lets the form submit: %s", async (url, submits) => {
    const { onBack } = renderForm();
    fireEvent.change(input("service"), { target: { value: "Banco" } });
    fireEvent.change(input("url"), { target: { value: url } });
    fireEvent.click(saveButton());
    if (submits) {
      await waitFor(() => expect(onBack).toHaveBeenCalled());
      expect(channel.calls("cmd_add_credential")).toHaveLength(1);
    } else {
      await act(async () => {
        await Promise.resolve();
      });
      expect(input("url").validity.typeMismatch).toBe(true);
      expect(channel.calls("cmd_add_credential")).toHaveLength(0);
    }
  });

  test("the message is emptied at the start of the next submission", async () => {
    const pending = deferred<CredentialPlaintext>();
    channel.on("cmd_add_credential", () => pending.promise);
    const { container } = renderForm();
    fireEvent.change(input("service"), { target: { value: " " } });
    fireEvent.click(saveButton());
    await screen.findByText("El nombre del servicio es requerido");
    fireEvent.change(input("service"), { target: { value: "Banco" } });
    fireEvent.click(saveButton());
    await waitFor(() => expect(container.querySelector(".error-message")).toBeNull());
    await act(async () => pending.resolve(storedRecord({ service: "Banco", username: "", password: "", url: "", notes: "", collection: "" })));
  });
});

describe("AddCredentialForm saving", () => {
  test("while saving the button reads Guardando... and is disabled", async () => {
    const pending = deferred<CredentialPlaintext>();
    channel.on("cmd_add_credential", () => pending.promise);
    const { onBack } = renderForm();
    fireEvent.change(input("service"), { target: { value: "Banco" } });
    fireEvent.click(saveButton());
    await waitFor(() => expect(saveButton()).toHaveTextContent(/^Guardando\.\.\.$/));
    expect(saveButton()).toBeDisabled();
    // Enter while the first save runs sends nothing more.
    fireEvent.submit(input("service").form!);
    expect(channel.calls("cmd_add_credential")).toHaveLength(1);
    await act(async () => {
      pending.resolve(storedRecord({ service: "Banco", username: "", password: "", url: "", notes: "", collection: "" }));
    });
    await waitFor(() => expect(onBack).toHaveBeenCalledTimes(1));
  });

  test("a refused add (duplicate service) shows the fixed text and keeps the input", async () => {
    channel.on("cmd_add_credential", () => {
      throw "Error de base de datos: UNIQUE constraint failed: credentials.service";
    });
    const user = userEvent.setup();
    const { onBack, probe, container } = renderForm();
    await waitForOptions(3);
    await user.type(input("service"), "Correo");
    await user.type(input("password"), "typed");
    await user.selectOptions(collectionSelect(), "Bancos");
    await user.click(saveButton());

    expect(await screen.findByText("Error al guardar la credencial")).toHaveClass("error-message");
    expect(screen.getByRole("alert")).toHaveTextContent("Error al guardar la credencial");
    expect(container).not.toHaveTextContent("UNIQUE");
    expect(onBack).not.toHaveBeenCalled();
    expect(input("service").value).toBe("Correo");
    expect(input("password").value).toBe("typed");
    expect(collectionSelect().value).toBe("Bancos");
    expect(saveButton()).toBeEnabled();
    expect(saveButton()).toHaveTextContent(/^Guardar$/);
    expect(probe.credentials).toEqual([EXISTING]);
  });

  test.each([
    ["Cancelar", () => screen.getByRole("button", { name: "Cancelar" })],
    ["the back arrow", () => document.querySelector(".content-header button") as HTMLElement],
  ])("%s leaves without sending", async (_label, button) => {
    const user = userEvent.setup();
    const { onBack } = renderForm();
    await user.type(input("service"), "Banco");
    await user.click(button());
    expect(onBack).toHaveBeenCalledTimes(1);
    expect(onBack).toHaveBeenCalledWith();
    expect(channel.calls("cmd_add_credential")).toHaveLength(0);
  });
});

describe("AddCredentialForm generator", () => {
  let clipboard: FakeClipboard | undefined;
  afterEach(() => clipboard?.uninstall());

  test("the button opens the panel between password and address, and closes it again", async () => {
    const user = userEvent.setup();
    const { container } = renderForm();
    const toggle = screen.getByTitle("Generar contraseña");
    await user.click(toggle);
    const panel = container.querySelector(".password-generator")!;
    expect(panel).toBeInTheDocument();
    const order = [...container.querySelectorAll("#password, .password-generator, #url")];
    expect(order.map((e) => e.id || e.className)).toEqual(["password", "password-generator", "url"]);
    // Opening the panel submits nothing.
    expect(channel.calls("cmd_add_credential")).toHaveLength(0);
    await user.click(toggle);
    expect(container.querySelector(".password-generator")).toBeNull();
  });

  test("Usar este contraseña fills the password field and closes the panel", async () => {
    const user = userEvent.setup();
    const { container, onBack } = renderForm();
    await user.type(input("service"), "Banco");
    await user.type(input("password"), "old");
    await user.click(screen.getByTitle("Generar contraseña"));
    await screen.findByDisplayValue("Gen3rated#Password-0123456789abc");
    await user.click(screen.getByRole("button", { name: "Usar este contraseña" }));
    expect(input("password").value).toBe("Gen3rated#Password-0123456789abc");
    expect(container.querySelector(".password-generator")).toBeNull();

    await user.click(saveButton());
    await waitFor(() => expect(onBack).toHaveBeenCalled());
    expect((channel.calls("cmd_add_credential")[0].args.req as { password: string }).password).toBe(
      "Gen3rated#Password-0123456789abc",
    );
  });

  test("each opening of the panel asks for a new password", async () => {
    const user = userEvent.setup();
    renderForm();
    const toggle = screen.getByTitle("Generar contraseña");
    await user.click(toggle);
    await user.click(toggle);
    await user.click(toggle);
    await waitFor(() => expect(channel.calls("cmd_generate_password")).toHaveLength(2));
  });

  test("copy, then use within 30 s: the password stays on the clipboard", async () => {
    const user = userEvent.setup();
    clipboard = installFakeClipboard();
    renderForm();
    await user.click(screen.getByTitle("Generar contraseña"));
    await screen.findByDisplayValue("Gen3rated#Password-0123456789abc");
    vi.useFakeTimers();
    try {
      fireEvent.click(screen.getByTitle("Copiar contraseña"));
      await act(async () => {
        await Promise.resolve();
      });
      expect(clipboard.text).toBe("Gen3rated#Password-0123456789abc");
      fireEvent.click(screen.getByRole("button", { name: "Usar este contraseña" }));
      await act(async () => {
        await vi.advanceTimersByTimeAsync(60_000);
      });
      expect(clipboard.text).toBe("Gen3rated#Password-0123456789abc");
    } finally {
      vi.useRealTimers();
    }
  });
});
