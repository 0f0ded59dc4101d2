import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { Collection, CredentialPlaintext } from "../api";
import { useApp } from "../context/AppContext";
import { Workspace } from "./Workspace";
import { deferred, installFakeChannel, type FakeChannel } from "../test/fakeChannel";
import { installFakeClipboard, type FakeClipboard } from "../test/fakeClipboard";
import { renderWithApp } from "../test/renderApp";
import { credentialRecord } from "../test/records";

/** The workspace's records: no user name, password or dates unless given. */
const record = ({ id, service, ...extra }: Partial<CredentialPlaintext> & { id: number; service: string }) =>
  credentialRecord(id, service, { username: "", password: "", created_at: 100, updated_at: 100, ...extra });

const GITHUB = record({
  id: 1,
  service: "GitHub",
  username: "dev@example.com",
  password: "Gh-Secret#2024",
  url: "https://www.github.com/login",
  notes: "pin maestro",
  favorite: true,
  collection: "Trabajo",
});
const BANCO = record({
  id: 2,
  service: "Banco Nación",
  username: "titular",
  password: "1234",
  url: "https://banco.example",
  collection: "Finanzas",
});
const NETFLIX = record({ id: 3, service: "Netflix", username: "familia", password: "tele", notes: "secreto" });
const CORREO = record({ id: 4, service: "Correo", url: "correo.local", collection: "Trabajo" });
const ALL = [GITHUB, BANCO, NETFLIX, CORREO];

let collections: Collection[];
let favorites: Map<number, boolean>;
let channel: FakeChannel;
let clipboard: FakeClipboard;

beforeEach(() => {
  collections = [
    { id: 7, name: "Trabajo", color: "blue", created_at: 1 },
    { id: 8, name: "Finanzas", color: "green", created_at: 2 },
    { id: 9, name: "Viajes", color: "magenta", created_at: 3 },
  ];
  favorites = new Map(ALL.map((c) => [c.id, c.favorite]));
  let nextId = 20;
  channel = installFakeChannel({
    cmd_get_all_collections: () => collections.map((c) => ({ ...c })),
    cmd_toggle_favorite: (args) => {
      const id = args.id as number;
      favorites.set(id, !favorites.get(id));
      return favorites.get(id);
    },
    cmd_assign_collection: () => null,
    cmd_create_collection: (args) => {
      const id = nextId++;
      collections.push({ id, name: args.name as string, color: args.color as string, created_at: 9 });
      return id;
    },
    cmd_delete_collection: (args) => {
      collections = collections.filter((c) => c.id !== args.id);
      return null;
    },
  });
  clipboard = installFakeClipboard();
});

afterEach(() => {
  vi.useRealTimers();
  channel.uninstall();
  clipboard.uninstall();
});

/** Shows the workspace only once the context is signed in, as the root view does. */
function SignedIn() {
  const { loading, isAuthenticated } = useApp();
  return !loading && isAuthenticated ? <Workspace /> : null;
}

async function renderWorkspace(list: CredentialPlaintext[] = ALL) {
  const view = renderWithApp(<SignedIn />, { channel, signedInWith: list });
  await waitFor(() => expect(document.querySelector(".workspace")).not.toBeNull());
  // The collections arrive after the first paint.
  await waitFor(() => expect(channel.calls("cmd_get_all_collections")).toHaveLength(1));
  await act(async () => {});
  return view;
}

const sidebar = () => document.querySelector<HTMLElement>(".sidebar")!;
const content = () => document.querySelector<HTMLElement>(".content-area")!;
const detail = () => document.querySelector<HTMLElement>(".detail-panel")!;
const rowServices = () =>
  [...document.querySelectorAll(".vault-row .item-info strong")].map((el) => el.textContent);
const navItem = (label: string) => within(sidebar()).getByRole("button", { name: new RegExp(`^${label}`) });
const collectionButton = (name: string) =>
  [...sidebar().querySelectorAll<HTMLElement>(".collection")].find(
    (el) => el.querySelector("span:not(.collection-dot)")?.textContent === name,
  )!;
const search = () => screen.getByRole("textbox", { name: "Buscar en tu bóveda" });

describe("layout", () => {
  it("shows the empty vault in all three columns", async () => {
    collections = [];
    await renderWorkspace([]);
    expect(within(content()).getByRole("heading", { name: "No hay credenciales" })).toBeInTheDocument();
    expect(within(content()).getByText("Comienza agregando tu primera credencial")).toBeInTheDocument();
    expect(within(detail()).getByText("Selecciona un elemento para ver los detalles")).toBeInTheDocument();
    expect(navItem("Todos").querySelector("small")).toHaveTextContent(/^0$/);
    expect(navItem("Favoritos").querySelector("small")).toHaveTextContent(/^0$/);
    expect(navItem("Centro de Seguridad").querySelector("small")).toBeNull();
    expect(within(sidebar()).getByText("Sin colecciones aún")).toBeInTheDocument();
  });

  it("draws the sidebar, header, toolbar and rows with their fixed texts", async () => {
    await renderWorkspace();
    const img = within(sidebar()).getByRole("img", { name: "Brindlex" });
    expect(img).toHaveAttribute("src", "/android-chrome-512x512.png");
    expect(within(sidebar()).getByText("Mi bóveda personal")).toBeInTheDocument();
    expect(within(sidebar()).getByRole("navigation", { name: "Navegación del vault" })).toBeInTheDocument();
    expect(navItem("Todos")).toHaveClass("nav-item", "active");
    expect(navItem("Todos").querySelector("small")).toHaveTextContent(/^4$/);
    expect(navItem("Favoritos").querySelector("small")).toHaveTextContent(/^1$/);
    expect(within(sidebar()).getByText("Sincronizado")).toBeInTheDocument();
    expect(sidebar().querySelector(".sync-status .status-dot")).not.toBeNull();

    expect(content().querySelector(".eyebrow")).toHaveTextContent(/^MI BÓVEDA$/);
    expect(content().querySelector("h1")).toHaveTextContent(/^Todos$/);
    // The list column, which takes the focus when an action leaves no row, is named by its heading.
    expect(within(document.body).getByRole("main")).toHaveAccessibleName("MI BÓVEDA Todos");
    expect(content().querySelector(".subtitle")).toHaveTextContent(
      /^Tus contraseñas, passkeys y notas seguras en un solo lugar\.$/,
    );
    expect(search()).toHaveAttribute("placeholder", "Buscar en tu bóveda...");
    expect(within(content()).getByRole("button", { name: "Recientes" })).toHaveClass("filter-button");

    expect(rowServices()).toEqual(["GitHub", "Banco Nación", "Netflix", "Correo"]);
    const rows = [...document.querySelectorAll<HTMLElement>(".vault-row")];
    expect(rows[0].querySelector(".service-icon")).toHaveTextContent(/^G$/);
    expect(rows[1].querySelector(".service-icon")).toHaveTextContent(/^BN$/);
    expect(rows[0].querySelector(".item-category")).toHaveTextContent(/^Inicio de sesión$/);
    expect(rows[2].querySelector(".item-category")).toHaveTextContent(/^Nota$/);
    expect(rows[0].querySelector(".item-domain")).toHaveTextContent(/^github\.com$/);
    expect(rows[3].querySelector(".item-domain")).toHaveTextContent(/^correo\.local$/);
    expect(rows[0].querySelector(".chevron-icon")).not.toBeNull();
  });

  it("lists the loaded collections in order with their counts and known colours only", async () => {
    await renderWorkspace();
    const entries = [...sidebar().querySelectorAll(".collection-row")];
    expect(entries.map((e) => e.querySelector(".collection span:not(.collection-dot)")?.textContent)).toEqual([
      "Trabajo",
      "Finanzas",
      "Viajes",
    ]);
    expect(entries.map((e) => e.querySelector("small")?.textContent)).toEqual(["2", "1", "0"]);
    expect(entries[0].querySelector(".collection-dot")).toHaveClass("blue");
    expect(entries[2].querySelector(".collection-dot")?.className).toBe("collection-dot");
    expect(within(entries[0] as HTMLElement).getByTitle("Eliminar colección")).toHaveClass("collection-delete");
    expect(within(sidebar()).queryByText("Sin colecciones aún")).toBeNull();
  });

  it("keeps an empty collection list when loading it fails", async () => {
    channel.on("cmd_get_all_collections", () => {
      throw "Sesión no iniciada";
    });
    await renderWorkspace();
    expect(within(sidebar()).getByText("Sin colecciones aún")).toBeInTheDocument();
    expect(document.querySelector(".workspace")).not.toBeNull();
  });
});

describe("filtering", () => {
  it("shows favourites, then a collection with its subtitle", async () => {
    await renderWorkspace();
    fireEvent.click(navItem("Favoritos"));
    expect(rowServices()).toEqual(["GitHub"]);
    expect(content().querySelector("h1")).toHaveTextContent(/^Favoritos$/);
    expect(navItem("Favoritos")).toHaveClass("active");

    fireEvent.click(collectionButton("Trabajo"));
    expect(rowServices()).toEqual(["GitHub", "Correo"]);
    expect(content().querySelector("h1")).toHaveTextContent(/^Trabajo$/);
    expect(content().querySelector(".subtitle")).toHaveTextContent(/^2 credenciales en esta colección$/);
    expect(collectionButton("Trabajo")).toHaveClass("active");
    expect(sidebar().querySelector(".nav-item.active")).toBeNull();

    fireEvent.click(collectionButton("Finanzas"));
    expect(content().querySelector(".subtitle")).toHaveTextContent(/^1 credencial en esta colección$/);
    fireEvent.click(collectionButton("Viajes"));
    expect(content().querySelector(".subtitle")).toHaveTextContent(/^0 credenciales en esta colección$/);
    expect(within(content()).getByText("No hay credenciales")).toBeInTheDocument();
  });

  it("searches service, user name and address but never notes", async () => {
    await renderWorkspace();
    const cases: Array<[string, string[]]> = [
      ["git", ["GitHub"]],
      ["TITULAR", ["Banco Nación"]],
      ["correo.local", ["Correo"]],
      ["secreto", []],
      ["maestro", []],
      ["   ", ["GitHub", "Banco Nación", "Netflix", "Correo"]],
      [" nación", ["Banco Nación"]],
      ["netflix familia", ["Netflix"]],
    ];
    for (const [text, expected] of cases) {
      fireEvent.change(search(), { target: { value: text } });
      expect(rowServices()).toEqual(expected);
    }
  });

  it("combines favourites with a search", async () => {
    await renderWorkspace();
    fireEvent.click(navItem("Favoritos"));
    fireEvent.change(search(), { target: { value: "banco" } });
    expect(rowServices()).toEqual([]);
    fireEvent.change(search(), { target: { value: "hub" } });
    expect(rowServices()).toEqual(["GitHub"]);
  });
});

describe("selection and detail panel", () => {
  it("shows the first visible row until a row is clicked, and empties on a search without hits", async () => {
    await renderWorkspace();
    expect(within(detail()).getByRole("heading", { name: "GitHub" })).toBeInTheDocument();
    expect(document.querySelector(".vault-row.selected .item-info strong")).toHaveTextContent("GitHub");
    fireEvent.change(search(), { target: { value: "netflix" } });
    expect(within(detail()).getByRole("heading", { name: "Netflix" })).toBeInTheDocument();
    fireEvent.change(search(), { target: { value: "nada de nada" } });
    expect(within(detail()).getByText("Selecciona un elemento para ver los detalles")).toBeInTheDocument();
  });

  it("keeps a selected credential that a later search hides", async () => {
    await renderWorkspace();
    fireEvent.click(screen.getByText("Banco Nación").closest("button")!);
    fireEvent.change(search(), { target: { value: "git" } });
    expect(rowServices()).toEqual(["GitHub"]);
    expect(within(detail()).getByRole("heading", { name: "Banco Nación" })).toBeInTheDocument();
    expect(document.querySelector(".vault-row.selected")).toBeNull();
  });

  it("draws the fields that have values, with the masked password and fixed texts", async () => {
    await renderWorkspace();
    const panel = detail();
    expect(panel.querySelector(".detail-label")).toHaveTextContent(/^DETALLES$/);
    expect(within(panel).getByRole("button", { name: "Volver" })).toHaveClass("detail-back");
    expect(within(panel).getByRole("button", { name: "Más opciones" })).toHaveClass("icon-button");
    expect(panel.querySelector(".large-service-icon")).toHaveTextContent(/^G$/);
    expect(panel.querySelector(".detail-hero p")).toHaveTextContent(/^github\.com$/);
    const labels = [...panel.querySelectorAll(".field > span")].map((s) => s.textContent);
    expect(labels).toEqual(["Usuario", "Contraseña", "Sitio web", "Notas"]);
    expect(panel.querySelector(".password-masked")).toHaveTextContent(/^••••••••••••$/);
    expect(within(panel).queryByText("Gh-Secret#2024")).toBeNull();
    expect(panel.querySelector(".field-link")).toHaveTextContent(/^https:\/\/www\.github\.com\/login$/);
    expect(within(panel).getByText("pin maestro")).toBeInTheDocument();
    expect(within(panel).getByTitle("Copiar usuario")).toBeInTheDocument();
    expect(within(panel).getByTitle("Copiar contraseña")).toBeInTheDocument();
    expect(within(panel).getByTitle("Copiar sitio web")).toBeInTheDocument();
    expect(within(panel).getByTitle("Mostrar")).toBeInTheDocument();
    expect(panel.querySelector(".detail-footer")).toHaveTextContent("Última actualización: ahora");

    fireEvent.click(screen.getByText("Correo").closest("button")!);
    const only = [...detail().querySelectorAll(".field > span")].map((s) => s.textContent);
    expect(only).toEqual(["Sitio web"]);
  });

  it("keeps the row's colour and initials in the detail hero", async () => {
    await renderWorkspace();
    const row = screen.getByText("Banco Nación").closest("button")!;
    fireEvent.click(row);
    const rowIcon = row.querySelector<HTMLElement>(".service-icon")!;
    const heroIcon = detail().querySelector<HTMLElement>(".large-service-icon")!;
    expect(heroIcon.style.background).toBe(rowIcon.style.background);
    expect(heroIcon).toHaveTextContent("BN");
  });

  it("opens the panel as a layer on a row click and closes it with Volver", async () => {
    await renderWorkspace();
    expect(detail()).not.toHaveClass("mobile-open");
    fireEvent.click(screen.getByText("Netflix").closest("button")!);
    expect(detail()).toHaveClass("detail-panel", "mobile-open");
    fireEvent.click(within(detail()).getByRole("button", { name: "Volver" }));
    expect(detail()).not.toHaveClass("mobile-open");
    expect(within(detail()).getByRole("heading", { name: "Netflix" })).toBeInTheDocument();
  });
});

describe("favourite and collection picker", () => {
  it("toggles a favourite through the command and updates the count", async () => {
    await renderWorkspace();
    fireEvent.click(screen.getByText("Banco Nación").closest("button")!);
    const button = within(detail()).getByRole("button", { name: "Agregar a favoritos" });
    expect(button).not.toHaveClass("active");
    fireEvent.click(button);
    await waitFor(() =>
      expect(within(detail()).getByRole("button", { name: "Quitar de favoritos" })).toHaveClass("favorite-button", "active"),
    );
    expect(channel.calls("cmd_toggle_favorite").map((c) => c.args)).toEqual([{ id: 2 }]);
    expect(navItem("Favoritos").querySelector("small")).toHaveTextContent(/^2$/);
  });

  // WebKit tells the accessibility bus of a state that changes and of an element that is added, not
  // of a name or text that changes.
  it("reports the mark as a pressed state, and draws a navigation entry anew with its new count", async () => {
    await renderWorkspace();
    fireEvent.click(screen.getByText("Banco Nación").closest("button")!);
    const button = within(detail()).getByRole("button", { name: "Agregar a favoritos" });
    expect(button).toHaveAttribute("aria-pressed", "false");
    const [all, favourites, security] = [...sidebar().querySelectorAll(".nav-list .nav-item")];
    expect(favourites).toHaveAccessibleName("Favoritos, 1");
    fireEvent.click(button);
    await waitFor(() => expect(within(detail()).getByRole("button", { name: "Quitar de favoritos" })).toHaveAttribute("aria-pressed", "true"));
    const after = [...sidebar().querySelectorAll(".nav-list .nav-item")];
    expect(after[1]).toHaveAccessibleName("Favoritos, 2");
    expect(after[1]).not.toBe(favourites);
    // The entries whose count stayed are the same elements.
    expect([after[0], after[2]]).toEqual([all, security]);
  });

  it("an entry drawn anew while it has the focus keeps it", async () => {
    await renderWorkspace();
    fireEvent.click(screen.getByText("Banco Nación").closest("button")!);
    const favourite = within(detail()).getByRole("button", { name: "Agregar a favoritos" });
    const trabajo = collectionButton("Trabajo");
    // The reply to a click comes while the user is on the entries it changes.
    navItem("Favoritos").focus();
    fireEvent.click(favourite);
    await waitFor(() => expect(navItem("Favoritos")).toHaveAccessibleName("Favoritos, 2"));
    expect(navItem("Favoritos")).toHaveFocus();
    trabajo.focus();
    fireEvent.click(within(detail()).getByRole("button", { name: "Trabajo" }));
    await waitFor(() => expect(collectionButton("Trabajo")).toHaveAccessibleName("Trabajo, 3"));
    expect(collectionButton("Trabajo")).not.toBe(trabajo);
    expect(collectionButton("Trabajo")).toHaveFocus();
  });

  it("leaves the flag as it was when the command fails", async () => {
    channel.on("cmd_toggle_favorite", () => {
      throw "Error de base de datos: x";
    });
    await renderWorkspace();
    fireEvent.click(within(detail()).getByRole("button", { name: "Quitar de favoritos" }));
    await waitFor(() => expect(channel.calls("cmd_toggle_favorite")).toHaveLength(1));
    await act(async () => {});
    expect(within(detail()).getByRole("button", { name: "Quitar de favoritos" })).toBeInTheDocument();
    expect(navItem("Favoritos").querySelector("small")).toHaveTextContent(/^1$/);
  });

  it("assigns and clears a collection in the picker", async () => {
    await renderWorkspace();
    const options = () => [...detail().querySelectorAll<HTMLElement>(".collection-option")];
    expect(detail().querySelector(".collection-picker .detail-label")).toHaveTextContent(/^COLECCIÓN$/);
    expect(options().map((o) => o.textContent)).toEqual(["Sin colección", "Trabajo", "Finanzas", "Viajes"]);
    expect(options()[1]).toHaveClass("active");

    fireEvent.click(options()[3]);
    await waitFor(() => expect(options()[3]).toHaveClass("active"));
    expect(channel.calls("cmd_assign_collection").at(-1)?.args).toEqual({ id: 1, collection: "Viajes" });
    expect(collectionButton("Viajes").querySelector("small")).toHaveTextContent(/^1$/);
    expect(collectionButton("Trabajo").querySelector("small")).toHaveTextContent(/^1$/);

    fireEvent.click(options()[0]);
    await waitFor(() => expect(options()[0]).toHaveClass("active"));
    expect(channel.calls("cmd_assign_collection").at(-1)?.args).toEqual({ id: 1, collection: null });
    expect(collectionButton("Viajes").querySelector("small")).toHaveTextContent(/^0$/);

    // An already active option is sent again.
    fireEvent.click(options()[0]);
    await waitFor(() => expect(channel.calls("cmd_assign_collection")).toHaveLength(3));
  });

  it("keeps the collection when the picker command fails", async () => {
    channel.on("cmd_assign_collection", () => {
      throw "no";
    });
    await renderWorkspace();
    fireEvent.click(detail().querySelectorAll<HTMLElement>(".collection-option")[2]);
    await waitFor(() => expect(channel.calls("cmd_assign_collection")).toHaveLength(1));
    await act(async () => {});
    expect(detail().querySelectorAll(".collection-option")[1]).toHaveClass("active");
  });
});

describe("inline collection creation", () => {
  const addButton = () => within(sidebar()).getByRole("button", { name: "Agregar colección" });
  const field = () => within(sidebar()).queryByPlaceholderText("Nombre de colección...") as HTMLInputElement | null;

  it("opens a focused field, cuts at 50 units and creates a trimmed name with colour blue", async () => {
    const user = userEvent.setup();
    await renderWorkspace();
    await user.click(addButton());
    expect(field()).toHaveFocus();
    expect(field()!.closest(".new-collection-sidebar")).not.toBeNull();
    fireEvent.change(field()!, { target: { value: "x".repeat(60) } });
    expect(field()!.value).toBe("x".repeat(50));

    fireEvent.change(field()!, { target: { value: "  Viajes 2026  " } });
    fireEvent.keyDown(field()!, { key: "Enter" });
    expect(field()).toBeNull();
    await waitFor(() => expect(channel.calls("cmd_get_all_collections")).toHaveLength(2));
    expect(channel.calls("cmd_create_collection").map((c) => c.args)).toEqual([{ name: "Viajes 2026", color: "blue" }]);
    await waitFor(() => expect(collectionButton("Viajes 2026")).toBeDefined());
  });

  it("cuts a name before a character that the 50-unit bound would split, and creates it", async () => {
    await renderWorkspace();
    fireEvent.click(addButton());
    fireEvent.change(field()!, { target: { value: "a".repeat(49) + "🔒" } });
    expect(field()!.value).toBe("a".repeat(49));
    fireEvent.keyDown(field()!, { key: "Enter" });
    await waitFor(() => expect(channel.calls("cmd_create_collection")).toHaveLength(1));
    expect(channel.calls("cmd_create_collection")[0].args).toEqual({ name: "a".repeat(49), color: "blue" });
  });

  it("sends nothing for a loaded name, but does for the same name in other case", async () => {
    await renderWorkspace();
    fireEvent.click(addButton());
    fireEvent.change(field()!, { target: { value: " Trabajo " } });
    fireEvent.keyDown(field()!, { key: "Enter" });
    expect(field()).toBeNull();
    await act(async () => {});
    expect(channel.calls("cmd_create_collection")).toHaveLength(0);

    fireEvent.click(addButton());
    expect(field()!.value).toBe("");
    fireEvent.change(field()!, { target: { value: "trabajo" } });
    fireEvent.keyDown(field()!, { key: "Enter" });
    await waitFor(() => expect(channel.calls("cmd_create_collection")).toHaveLength(1));
  });

  it("ignores Enter on a blank field, empties on Escape and keeps the text when the plus hides it", async () => {
    await renderWorkspace();
    fireEvent.click(addButton());
    fireEvent.change(field()!, { target: { value: "   " } });
    fireEvent.keyDown(field()!, { key: "Enter" });
    expect(field()).not.toBeNull();

    fireEvent.change(field()!, { target: { value: "Ocio" } });
    fireEvent.click(addButton());
    expect(field()).toBeNull();
    fireEvent.click(addButton());
    expect(field()!.value).toBe("Ocio");

    fireEvent.keyDown(field()!, { key: "Escape" });
    expect(field()).toBeNull();
    fireEvent.click(addButton());
    expect(field()!.value).toBe("");
    expect(channel.calls("cmd_create_collection")).toHaveLength(0);
  });

  it("does not reload the collections when creation fails", async () => {
    channel.on("cmd_create_collection", () => {
      throw "Ya existe";
    });
    await renderWorkspace();
    fireEvent.click(addButton());
    fireEvent.change(field()!, { target: { value: "Nueva" } });
    fireEvent.keyDown(field()!, { key: "Enter" });
    await waitFor(() => expect(channel.calls("cmd_create_collection")).toHaveLength(1));
    await act(async () => {});
    expect(channel.calls("cmd_get_all_collections")).toHaveLength(1);
    expect(field()).toBeNull();
  });
});

describe("collection deletion", () => {
  const binOf = (name: string) => within(collectionButton(name).closest(".collection-row") as HTMLElement).getByTitle("Eliminar colección");

  it("asks first and sends nothing on cancel or dismissal", async () => {
    await renderWorkspace();
    fireEvent.click(binOf("Finanzas"));
    const dialog = screen.getByRole("dialog");
    expect(within(dialog).getByText('¿Eliminar colección "Finanzas"? Las credenciales no se eliminan.')).toBeInTheDocument();
    // A reader says the question with the dialog's name.
    expect(dialog).toHaveAccessibleName("Eliminar colección");
    expect(dialog).toHaveAccessibleDescription('¿Eliminar colección "Finanzas"? Las credenciales no se eliminan.');
    fireEvent.click(within(dialog).getByRole("button", { name: "Cancelar" }));
    expect(screen.queryByRole("dialog")).toBeNull();

    fireEvent.click(binOf("Finanzas"));
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    await act(async () => {});
    expect(channel.calls("cmd_delete_collection")).toHaveLength(0);
  });

  it("gives the focus to Cancelar and, on Escape, back to the bin button", async () => {
    await renderWorkspace();
    binOf("Finanzas").focus();
    fireEvent.click(binOf("Finanzas"));
    expect(within(screen.getByRole("dialog")).getByRole("button", { name: "Cancelar" })).toHaveFocus();
    expect(sidebar().closest("[inert]")).not.toBeNull();
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(sidebar().closest("[inert]")).toBeNull();
    expect(binOf("Finanzas")).toHaveFocus();
  });

  it("deletes the chosen collection on acceptance, leaving an empty title and the whole list", async () => {
    await renderWorkspace();
    fireEvent.click(collectionButton("Trabajo"));
    expect(rowServices()).toEqual(["GitHub", "Correo"]);
    fireEvent.click(binOf("Trabajo"));
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Eliminar" }));
    await waitFor(() => expect(channel.calls("cmd_get_all_collections")).toHaveLength(2));
    expect(channel.calls("cmd_delete_collection").map((c) => c.args)).toEqual([{ id: 7 }]);
    await waitFor(() => expect(sidebar().querySelectorAll(".collection-row")).toHaveLength(2));
    expect(content().querySelector("h1")?.textContent).toBe("");
    expect(sidebar().querySelector(".nav-item.active")).toBeNull();
    expect(rowServices()).toEqual(["GitHub", "Banco Nación", "Netflix", "Correo"]);
    // The records keep the deleted name until the list is loaded again; the picker marks nothing.
    expect(detail().querySelector(".collection-option.active")).toBeNull();
  });

  it("keeps another chosen collection and changes nothing when the command fails", async () => {
    await renderWorkspace();
    fireEvent.click(collectionButton("Trabajo"));
    fireEvent.click(binOf("Viajes"));
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Eliminar" }));
    await waitFor(() => expect(channel.calls("cmd_get_all_collections")).toHaveLength(2));
    expect(content().querySelector("h1")).toHaveTextContent(/^Trabajo$/);

    channel.on("cmd_delete_collection", () => {
      throw "no";
    });
    fireEvent.click(binOf("Trabajo"));
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Eliminar" }));
    await waitFor(() => expect(channel.calls("cmd_delete_collection")).toHaveLength(2));
    await act(async () => {});
    expect(content().querySelector("h1")).toHaveTextContent(/^Trabajo$/);
    expect(channel.calls("cmd_get_all_collections")).toHaveLength(2);
  });

  it("waits for the answer before sending", async () => {
    const pending = deferred<null>();
    channel.on("cmd_delete_collection", () => pending.promise);
    await renderWorkspace();
    fireEvent.click(binOf("Viajes"));
    await act(async () => {});
    expect(channel.calls("cmd_delete_collection")).toHaveLength(0);
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Eliminar" }));
    await waitFor(() => expect(channel.calls("cmd_delete_collection")).toHaveLength(1));
    pending.resolve(null);
    await waitFor(() => expect(channel.calls("cmd_get_all_collections")).toHaveLength(2));
  });
});

describe("reveal timer", () => {
  it("masks a revealed password after 10 s, and a row click masks it at once", async () => {
    await renderWorkspace();
    vi.useFakeTimers();
    expect(within(detail()).getByTitle("Mostrar")).toHaveAttribute("aria-pressed", "false");
    fireEvent.click(within(detail()).getByTitle("Mostrar"));
    expect(within(detail()).getByText("Gh-Secret#2024")).toBeInTheDocument();
    // The state a reader is told of, beside the title that changes with it.
    expect(within(detail()).getByTitle("Ocultar")).toHaveAttribute("aria-pressed", "true");
    act(() => vi.advanceTimersByTime(9_999));
    expect(within(detail()).getByText("Gh-Secret#2024")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1));
    expect(within(detail()).queryByText("Gh-Secret#2024")).toBeNull();
    expect(detail().querySelector(".password-masked")).not.toBeNull();

    fireEvent.click(within(detail()).getByTitle("Mostrar"));
    fireEvent.click(screen.getByText("Banco Nación").closest("button")!);
    expect(within(detail()).queryByText("1234")).toBeNull();
    expect(within(detail()).getByTitle("Mostrar")).toBeInTheDocument();
  });

  it("restarts the count when hidden and shown again", async () => {
    await renderWorkspace();
    vi.useFakeTimers();
    fireEvent.click(within(detail()).getByTitle("Mostrar"));
    act(() => vi.advanceTimersByTime(6_000));
    fireEvent.click(within(detail()).getByTitle("Ocultar"));
    fireEvent.click(within(detail()).getByTitle("Mostrar"));
    act(() => vi.advanceTimersByTime(6_000));
    expect(within(detail()).getByText("Gh-Secret#2024")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(4_000));
    expect(within(detail()).queryByText("Gh-Secret#2024")).toBeNull();
  });

  it("keeps running while a form is shown", async () => {
    await renderWorkspace();
    vi.useFakeTimers();
    fireEvent.click(within(detail()).getByTitle("Mostrar"));
    fireEvent.click(within(content()).getAllByRole("button", { name: "Agregar" })[0]);
    expect(document.querySelector(".workspace")).toBeNull();
    act(() => vi.advanceTimersByTime(10_000));
    fireEvent.click(screen.getByRole("button", { name: "Cancelar" }));
    expect(detail().querySelector(".password-masked")).not.toBeNull();
  });

  it("unmasks the new first row when the shown credential changes without a click", async () => {
    await renderWorkspace();
    vi.useFakeTimers();
    fireEvent.click(within(detail()).getByTitle("Mostrar"));
    fireEvent.change(search(), { target: { value: "netflix" } });
    expect(within(detail()).getByText("tele")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(10_000));
    expect(within(detail()).queryByText("tele")).toBeNull();
  });
});

describe("copying", () => {
  it("writes the value and shows Copiado for 2 s; a second copy ends with the first timer", async () => {
    await renderWorkspace();
    vi.useFakeTimers();
    await act(async () => {
      fireEvent.click(within(detail()).getByTitle("Copiar usuario"));
    });
    expect(clipboard.writes).toEqual(["dev@example.com"]);
    expect(document.querySelector(".copy-toast")).toHaveTextContent(/^Copiado$/);

    act(() => vi.advanceTimersByTime(1_000));
    await act(async () => {
      fireEvent.click(within(detail()).getByTitle("Copiar contraseña"));
    });
    expect(clipboard.writes).toEqual(["dev@example.com", "Gh-Secret#2024"]);
    act(() => vi.advanceTimersByTime(999));
    expect(document.querySelector(".copy-toast")).not.toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(document.querySelector(".copy-toast")).toBeNull();
    // The later timer fires too and finds the notice already gone.
    act(() => vi.advanceTimersByTime(1_000));
    expect(document.querySelector(".copy-toast")).toBeNull();
    expect(clipboard.text).toBe("Gh-Secret#2024");
  });

  it("copies the address, and shows nothing when the clipboard refuses", async () => {
    await renderWorkspace();
    vi.useFakeTimers();
    await act(async () => {
      fireEvent.click(within(detail()).getByTitle("Copiar sitio web"));
    });
    expect(clipboard.writes).toEqual(["https://www.github.com/login"]);
    act(() => vi.advanceTimersByTime(2_000));
    expect(document.querySelector(".copy-toast")).toBeNull();

    clipboard.refuseAsync(() => true);
    await act(async () => {
      fireEvent.click(within(detail()).getByTitle("Copiar usuario"));
    });
    expect(document.querySelector(".copy-toast")).toBeNull();
    expect(document.execCommand).not.toHaveBeenCalled();
  });
});

describe("view switches", () => {
  it("opens the add form with the chosen collection and returns to the same state", async () => {
    await renderWorkspace();
    fireEvent.click(collectionButton("Trabajo"));
    fireEvent.change(search(), { target: { value: "git" } });
    fireEvent.click(within(content()).getAllByRole("button", { name: "Agregar" })[0]);
    expect(document.querySelector(".workspace")).toBeNull();
    expect(screen.getByRole("heading", { name: "Agregar Credencial" })).toBeInTheDocument();
    await waitFor(() =>
      expect((screen.getByLabelText("Colección") as HTMLSelectElement).value).toBe("Trabajo"),
    );
    fireEvent.click(screen.getByRole("button", { name: "Cancelar" }));
    expect(search()).toHaveValue("git");
    expect(collectionButton("Trabajo")).toHaveClass("active");
    expect(rowServices()).toEqual(["GitHub"]);
  });

  it("opens the empty state's add button too", async () => {
    await renderWorkspace([]);
    fireEvent.click(within(content().querySelector(".empty-state") as HTMLElement).getByRole("button", { name: "Agregar" }));
    expect(screen.getByRole("heading", { name: "Agregar Credencial" })).toBeInTheDocument();
  });

  it("edits the shown credential and selects the saved record", async () => {
    channel.on("cmd_update_credential", (args) => ({
      ...NETFLIX,
      ...(args.req as object),
      url: null,
      notes: "secreto",
      collection: null,
      updated_at: 200,
    }));
    await renderWorkspace();
    fireEvent.click(screen.getByText("Netflix").closest("button")!);
    fireEvent.click(within(detail()).getByRole("button", { name: "Editar" }));
    expect(screen.getByRole("heading", { name: "Editar Credencial" })).toBeInTheDocument();
    fireEvent.change(screen.getByLabelText("Servicio *"), { target: { value: "Netflix Hogar" } });
    fireEvent.click(screen.getByRole("button", { name: "Actualizar" }));
    await waitFor(() => expect(document.querySelector(".workspace")).not.toBeNull());
    expect(within(detail()).getByRole("heading", { name: "Netflix Hogar" })).toBeInTheDocument();
    expect(rowServices()).toEqual(["GitHub", "Banco Nación", "Netflix Hogar", "Correo"]);
  });

  it("opens the settings page with the theme and comes back", async () => {
    await renderWorkspace();
    fireEvent.click(within(sidebar()).getByRole("button", { name: "Configuración" }));
    expect(document.querySelector(".settings-page")).not.toBeNull();
    expect(document.querySelector(".workspace")).toBeNull();
    fireEvent.click(screen.getByText("Oscuro").closest("button")!);
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    fireEvent.click(document.querySelector<HTMLElement>(".settings-header .icon-button")!);
    expect(document.querySelector(".workspace")).not.toBeNull();
  });

  it("shows the security centre in the middle column, beside the sidebar and the detail panel", async () => {
    await renderWorkspace();
    fireEvent.change(search(), { target: { value: "netflix" } });
    fireEvent.click(navItem("Centro de Seguridad"));
    expect(navItem("Centro de Seguridad")).toHaveClass("active");
    expect(content().querySelector(".security-center")).not.toBeNull();
    expect(within(content()).getByText("Credenciales").previousSibling).toHaveTextContent(/^4$/);
    expect(screen.queryByRole("textbox", { name: "Buscar en tu bóveda" })).toBeNull();
    // With nothing selected the panel shows the first match of the earlier search.
    expect(within(detail()).getByRole("heading", { name: "Netflix" })).toBeInTheDocument();
  });
});

describe("focus after an action", () => {
  const rowOf = (service: string) =>
    [...content().querySelectorAll<HTMLElement>(".vault-row")].find((row) => row.querySelector("strong")?.textContent === service)!;
  const addButton = () => within(sidebar()).getByRole("button", { name: "Agregar colección" });
  const nameField = () => within(sidebar()).getByRole("textbox", { name: "Nombre de colección" });
  const binOf = (name: string) => within(collectionButton(name).closest(".collection-row") as HTMLElement).getByTitle("Eliminar colección");

  it("the workspace appears with its search field focused, never the bare page", async () => {
    await renderWorkspace();
    expect(search()).toHaveFocus();
  });

  it("gives a saved new credential's row the focus, and Agregar the focus when the form is left", async () => {
    channel.on("cmd_add_credential", (args) => record({ ...(args.req as CredentialPlaintext), id: 30 }));
    await renderWorkspace();
    fireEvent.click(within(content()).getAllByRole("button", { name: "Agregar" })[0]);
    expect(screen.getByLabelText("Servicio *")).toHaveFocus();
    fireEvent.click(screen.getByRole("button", { name: "Cancelar" }));
    expect(within(content()).getAllByRole("button", { name: "Agregar" })[0]).toHaveFocus();

    fireEvent.click(within(content()).getAllByRole("button", { name: "Agregar" })[0]);
    fireEvent.change(screen.getByLabelText("Servicio *"), { target: { value: "Foro" } });
    fireEvent.click(screen.getByRole("button", { name: "Guardar" }));
    await waitFor(() => expect(document.querySelector(".workspace")).not.toBeNull());
    expect(rowOf("Foro")).toHaveFocus();
  });

  it("leaves the focus in the search field when the user took it there before a long list drew the new row", async () => {
    // Longer than the list draws at once: the new row, last, lies outside the drawn part, and the
    // test's document lays nothing out, so the list cannot scroll to it: the request waits, as it
    // does while a real list is on its way to the row.
    const long = Array.from({ length: 300 }, (_, i) => record({ id: 100 + i, service: `Servicio ${i}`, username: "u" }));
    channel.on("cmd_add_credential", (args) => record({ ...(args.req as CredentialPlaintext), id: 30 }));
    await renderWorkspace(long);
    fireEvent.click(within(content()).getAllByRole("button", { name: "Agregar" })[0]);
    fireEvent.change(screen.getByLabelText("Servicio *"), { target: { value: "Nuevo Banco" } });
    fireEvent.click(screen.getByRole("button", { name: "Guardar" }));
    await waitFor(() => expect(document.querySelector(".workspace")).not.toBeNull());
    expect(rowOf("Nuevo Banco")).toBeUndefined();

    const user = userEvent.setup();
    await user.click(search());
    await user.keyboard("Nuevo");
    expect(search()).toHaveValue("Nuevo");
    expect(search()).toHaveFocus();
    expect(rowServices()).toEqual(["Nuevo Banco"]);
  });

  it("gives the list the focus when the new row is not among the shown ones", async () => {
    channel.on("cmd_add_credential", (args) => record({ ...(args.req as CredentialPlaintext), id: 31 }));
    await renderWorkspace();
    fireEvent.click(navItem("Favoritos"));
    fireEvent.click(within(content()).getAllByRole("button", { name: "Agregar" })[0]);
    fireEvent.change(screen.getByLabelText("Servicio *"), { target: { value: "Foro" } });
    fireEvent.click(screen.getByRole("button", { name: "Guardar" }));
    await waitFor(() => expect(document.querySelector(".workspace")).not.toBeNull());
    expect(content()).toHaveFocus();
  });

  it("focuses the edit form's first field, then the saved row; Cancelar gives Editar the focus", async () => {
    channel.on("cmd_update_credential", (args) => ({ ...NETFLIX, ...(args.req as object), url: null, collection: null }));
    await renderWorkspace();
    fireEvent.click(rowOf("Netflix"));
    fireEvent.click(within(detail()).getByRole("button", { name: "Editar" }));
    expect(screen.getByLabelText("Servicio *")).toHaveFocus();
    fireEvent.click(screen.getByRole("button", { name: "Cancelar" }));
    expect(within(detail()).getByRole("button", { name: "Editar" })).toHaveFocus();

    fireEvent.click(within(detail()).getByRole("button", { name: "Editar" }));
    fireEvent.change(screen.getByLabelText("Servicio *"), { target: { value: "Netflix Hogar" } });
    fireEvent.click(screen.getByRole("button", { name: "Actualizar" }));
    await waitFor(() => expect(document.querySelector(".workspace")).not.toBeNull());
    expect(rowOf("Netflix Hogar")).toHaveFocus();
  });

  it("after a deletion focuses the row that took the deleted one's place, then the list", async () => {
    channel.on("cmd_delete_credential", () => null);
    const deleteShown = async (service: string) => {
      fireEvent.click(rowOf(service));
      fireEvent.click(within(detail()).getByRole("button", { name: "Editar" }));
      fireEvent.click(screen.getByRole("button", { name: "Eliminar" }));
      fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Eliminar" }));
      await waitFor(() => expect(document.querySelector(".workspace")).not.toBeNull());
    };
    await renderWorkspace([BANCO, NETFLIX]);
    await deleteShown("Banco Nación");
    expect(rowOf("Netflix")).toHaveFocus();
    await deleteShown("Netflix");
    expect(content()).toHaveFocus();
  });

  it("focuses a created collection's entry once loaded; Escape and a loaded name keep the focus in the sidebar", async () => {
    await renderWorkspace();
    fireEvent.click(addButton());
    fireEvent.keyDown(nameField(), { key: "Escape" });
    expect(addButton()).toHaveFocus();

    fireEvent.click(addButton());
    fireEvent.change(nameField(), { target: { value: "Finanzas" } });
    fireEvent.keyDown(nameField(), { key: "Enter" });
    expect(collectionButton("Finanzas")).toHaveFocus();

    fireEvent.click(addButton());
    fireEvent.change(nameField(), { target: { value: "Casa" } });
    fireEvent.keyDown(nameField(), { key: "Enter" });
    expect(addButton()).toHaveFocus();
    await waitFor(() => expect(collectionButton("Casa")).toHaveFocus());
  });

  it("leaves the focus where the user took it while a collection was being created", async () => {
    const reply = deferred<number>();
    channel.on("cmd_create_collection", () => reply.promise);
    await renderWorkspace();
    fireEvent.click(addButton());
    fireEvent.change(nameField(), { target: { value: "Casa" } });
    fireEvent.keyDown(nameField(), { key: "Enter" });
    search().focus();
    collections.push({ id: 40, name: "Casa", color: "blue", created_at: 9 });
    await act(async () => reply.resolve(40));
    await waitFor(() => expect(collectionButton("Casa")).toBeDefined());
    await act(async () => {});
    expect(search()).toHaveFocus();
  });

  it("after a collection is deleted focuses the entry after it, the one before, then the plus button", async () => {
    const deleteThrough = async (name: string) => {
      binOf(name).focus();
      fireEvent.click(binOf(name));
      fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Eliminar" }));
      await waitFor(() => expect(collectionButton(name)).toBeUndefined());
      await act(async () => {});
    };
    await renderWorkspace();
    await deleteThrough("Trabajo");
    expect(collectionButton("Finanzas")).toHaveFocus();
    await deleteThrough("Viajes");
    expect(collectionButton("Finanzas")).toHaveFocus();
    await deleteThrough("Finanzas");
    expect(addButton()).toHaveFocus();
  });

  it("gives the settings page the focus, and Configuración the focus back", async () => {
    await renderWorkspace();
    fireEvent.click(within(sidebar()).getByRole("button", { name: "Configuración" }));
    expect(screen.getByRole("region", { name: "Configuración" })).toHaveFocus();
    fireEvent.click(document.querySelector<HTMLElement>(".settings-header .icon-button")!);
    expect(within(sidebar()).getByRole("button", { name: "Configuración" })).toHaveFocus();
  });

  it("gives the shown row the focus when the detail layer closes", async () => {
    await renderWorkspace();
    fireEvent.click(rowOf("Banco Nación"));
    within(detail()).getByRole("button", { name: "Volver" }).focus();
    fireEvent.click(within(detail()).getByRole("button", { name: "Volver" }));
    expect(rowOf("Banco Nación")).toHaveFocus();
  });
});

describe("keyboard and screen-reader access", () => {
  it("names the navigation entries, collections and the new collection field by their shown texts", async () => {
    await renderWorkspace();
    expect(within(sidebar()).getAllByRole("button").filter((b) => b.classList.contains("nav-item")).map((b) => b.getAttribute("aria-label")))
      .toEqual(["Todos, 4", "Favoritos, 1", "Centro de Seguridad", null]);
    expect(collectionButton("Finanzas")).toHaveAccessibleName("Finanzas, 1");
    expect(collectionButton("Viajes")).toHaveAccessibleName("Viajes, 0");
    fireEvent.click(within(sidebar()).getByRole("button", { name: "Agregar colección" }));
    expect(within(sidebar()).getByRole("textbox", { name: "Nombre de colección" })).toHaveAttribute("placeholder", "Nombre de colección...");
  });

  it("makes the security centre's column and the detail panel focusable regions with names", async () => {
    await renderWorkspace();
    expect(detail()).toHaveAttribute("tabindex", "0");
    expect(detail()).toHaveAccessibleName("DETALLES");
    fireEvent.click(navItem("Centro de Seguridad"));
    expect(screen.getByRole("main", { name: "Centro de Seguridad" })).toHaveAttribute("tabindex", "0");
  });
});
