import { describe, expect, it } from "vitest";
import {
  clampCollectionName,
  collectionDotClass,
  collectionCounts,
  collectionEntries,
  contentSubtitle,
  credentialCategory,
  decideNewCollection,
  deleteCollectionQuestion,
  domainText,
  favoriteCount,
  filterCredentials,
  searchHaystack,
  serviceColor,
  serviceHash,
  serviceInitials,
  shownCredential,
  listTitle,
  type ListedCredential,
  type NavLabel,
} from "./workspace";

function cred(id: number, over: Partial<ListedCredential & { notes: string }> = {}) {
  return {
    id,
    service: `Servicio ${id}`,
    username: `user${id}`,
    url: null as string | null,
    favorite: false,
    collection: null as string | null,
    notes: "",
    ...over,
  };
}

const list = [
  cred(1, { service: "GitHub", username: "dev@example.com", url: "https://github.com", favorite: true, collection: "Trabajo" }),
  cred(2, { service: "Banco Nación", username: "titular", url: "https://www.banco.example", collection: "Finanzas" }),
  cred(3, { service: "Netflix", username: "familia", notes: "pin secreto 4321", favorite: true }),
  cred(4, { service: "ÁRBOL Viejo", username: "ÉMILE", url: "arbol.local", collection: "Trabajo" }),
  cred(5, { service: "Correo", username: "yo", url: "", collection: "  " }),
];

const ids = (xs: { id: number }[]) => xs.map((x) => x.id);

describe("filterCredentials", () => {
  const cases: Array<[string, NavLabel | null, string | null, string, number[]]> = [
    ["everything", "Todos", null, "", [1, 2, 3, 4, 5]],
    ["favourites only", "Favoritos", null, "", [1, 3]],
    ["favourites win over a stale collection", "Favoritos", "Trabajo", "", [1, 3]],
    ["collection by exact name", null, "Trabajo", "", [1, 4]],
    ["collection name in other case matches nothing", null, "trabajo", "", []],
    ["security view filters like Todos", "Centro de Seguridad", null, "", [1, 2, 3, 4, 5]],
    ["blank search filters nothing", "Todos", null, "   \t ", [1, 2, 3, 4, 5]],
    ["service match, case-insensitive", "Todos", null, "git", [1]],
    ["user name match", "Todos", null, "FAMILIA", [3]],
    ["address match", "Todos", null, "banco.example", [2]],
    ["notes are not searched", "Todos", null, "secreto", []],
    ["Unicode lower-casing", "Todos", null, "árbol", [4]],
    ["Unicode lower-casing of the user name", "Todos", null, "émile", [4]],
    ["search text is not trimmed", "Todos", null, " nación", [2]],
    ["leading blank needs a blank before the rest", "Todos", null, " github", []],
    ["a blank inside matches across fields", "Todos", null, "netflix familia", [3]],
    ["null address joins as empty text", "Todos", null, "familia null", []],
    ["favourites combined with a search", "Favoritos", null, "net", [3]],
    ["collection combined with a search", null, "Trabajo", "viejo", [4]],
    ["no hit", "Todos", null, "zzz", []],
  ];
  it.each(cases)("%s", (_name, nav, collection, searchText, expected) => {
    expect(ids(filterCredentials(list, { nav, collection, searchText }))).toEqual(expected);
  });

  it("gives the same rows with precomputed haystacks", () => {
    const hay = list.map(searchHaystack);
    for (const searchText of ["git", " nación", "ÁRBOL", "", "e"]) {
      const opts = { nav: "Todos" as const, collection: null, searchText };
      expect(ids(filterCredentials(list, opts, hay))).toEqual(ids(filterCredentials(list, opts)));
    }
  });

  it("keeps the list order and never sorts", () => {
    const shuffled = [list[3], list[0], list[2]];
    expect(ids(filterCredentials(shuffled, { nav: "Todos", collection: null, searchText: "e" }))).toEqual([4, 1, 3]);
  });
});

describe("serviceInitials", () => {
  const cases: Array<[string | null | undefined, string]> = [
    ["", "?"],
    [null, "?"],
    [undefined, "?"],
    ["github", "G"],
    ["banco nación", "BN"],
    ["Amazon Web Services", "AW"],
    [" leading", "L"],
    [" leading blank", "LB"],
    ["   ", ""],
    ["a  b", "AB"],
    ["ñandú éxito", "ÑÉ"],
    ["tab\tseparated", "T"],
    ["ßtraße", "SS"],
  ];
  it.each(cases)("%j → %j", (name, expected) => {
    expect(serviceInitials(name)).toBe(expected);
  });
});

describe("serviceHash and serviceColor", () => {
  const cases: Array<[string, number, string]> = [
    ["Banco", 63951003, "#e50914"],
    ["Biblioteca", 2580818662, "#111111"],
    ["", 0, "#4285f4"],
    ["a", 97, "#f59e0b"],
    ["GitHub", -2161799197, "#f59e0b"],
    ["Netflix", 3507628914, "#ff9900"],
  ];
  it.each(cases)("%j → %d → %s", (name, h, color) => {
    expect(serviceHash(name)).toBe(h);
    expect(serviceColor(name)).toBe(color);
  });

  it("differs from a hash wrapped to 32 bits at every step", () => {
    let wrapped = 0;
    for (const ch of "Biblioteca") wrapped = (ch.charCodeAt(0) + ((wrapped << 5) | 0) - wrapped) | 0;
    expect(Math.abs(wrapped) % 10).not.toBe(2);
  });

  it("counts UTF-16 code units, so astral characters add two steps", () => {
    // "😀" is the pair D83D DE00.
    let h = 0xd83d;
    h = 0xde00 + ((h * 32) | 0) - h;
    expect(serviceHash("😀")).toBe(h);
  });
});

describe("domainText", () => {
  const cases: Array<[string | null | undefined, string]> = [
    [null, ""],
    [undefined, ""],
    ["", ""],
    ["https://www.github.com/login", "github.com"],
    ["https://github.com", "github.com"],
    ["http://mail.www.example.com", "mail.example.com"],
    ["https://www.www.example.com", "www.example.com"],
    ["github.com", "github.com"],
    ["www.example.com/path", "www.example.com/path"],
    ["mailto:yo@example.com", ""],
    ["https://EXAMPLE.org:8443/x?y", "example.org"],
    ["not a url", "not a url"],
  ];
  it.each(cases)("%j → %j", (url, expected) => {
    expect(domainText(url)).toBe(expected);
  });
});

describe("collection tallies", () => {
  it("counts exact names and skips null, empty and blank ones", () => {
    const counts = collectionCounts([
      ...list,
      cred(6, { collection: "" }),
      cred(7, { collection: "trabajo" }),
    ]);
    expect([...counts.entries()]).toEqual([
      ["Trabajo", 2],
      ["Finanzas", 1],
      ["trabajo", 1],
    ]);
  });

  it("lists the loaded collections in loaded order with 0 for unused ones", () => {
    const loaded = [
      { id: 9, name: "Vacía", color: "red" },
      { id: 3, name: "Trabajo", color: "blue" },
    ];
    expect(collectionEntries(loaded, collectionCounts(list))).toEqual([
      { id: 9, name: "Vacía", color: "red", count: 0 },
      { id: 3, name: "Trabajo", color: "blue", count: 2 },
    ]);
  });

  it("counts favourites", () => {
    expect(favoriteCount(list)).toBe(2);
    expect(favoriteCount([])).toBe(0);
  });
});

describe("shownCredential", () => {
  it("prefers the selected id over the visible rows, even when filtered out", () => {
    expect(shownCredential(list, [list[0]], 3)?.id).toBe(3);
  });
  it("is none when the selected id is gone", () => {
    expect(shownCredential(list, list, 99)).toBeNull();
  });
  it("falls back to the first visible row, or none", () => {
    expect(shownCredential(list, [list[2], list[0]], null)?.id).toBe(3);
    expect(shownCredential(list, [], null)).toBeNull();
  });
});

describe("texts", () => {
  it.each([
    [null, 5, "Tus contraseñas, passkeys y notas seguras en un solo lugar."],
    ["Trabajo", 1, "1 credencial en esta colección"],
    ["Trabajo", 0, "0 credenciales en esta colección"],
    ["Trabajo", 2, "2 credenciales en esta colección"],
  ] as const)("subtitle for %j with %d rows", (col, n, text) => {
    expect(contentSubtitle(col, n)).toBe(text);
  });

  it.each<[string, NavLabel | null, string | null, string]>([
    ["a navigation entry", "Favoritos", null, "Favoritos"],
    ["a collection", null, "Trabajo", "Trabajo"],
    ["nothing, once the chosen collection is deleted", null, null, ""],
  ])("titles the list after %s", (_what, nav, collection, title) => {
    expect(listTitle({ nav, collection })).toBe(title);
  });

  it("names the category by the address", () => {
    expect(credentialCategory("https://x.example")).toBe("Inicio de sesión");
    expect(credentialCategory("")).toBe("Nota");
    expect(credentialCategory(null)).toBe("Nota");
  });

  it("puts the name between straight quotes in the deletion question", () => {
    expect(deleteCollectionQuestion("Trabajo")).toBe('¿Eliminar colección "Trabajo"? Las credenciales no se eliminan.');
  });
});

describe("new collection name", () => {
  const loaded = [{ id: 1, name: "Trabajo", color: "blue" }];
  it.each([
    ["", { kind: "ignore" }],
    ["   ", { kind: "ignore" }],
    ["Trabajo", { kind: "duplicate" }],
    ["  Trabajo  ", { kind: "duplicate" }],
    ["trabajo", { kind: "create", name: "trabajo" }],
    ["  Viajes ", { kind: "create", name: "Viajes" }],
  ] as const)("%j", (input, decision) => {
    expect(decideNewCollection(input, loaded)).toEqual(decision);
  });

  // An astral character counts as two units; the cut never leaves half of one.
  it.each([
    ["x".repeat(60), "x".repeat(50)],
    ["corto", "corto"],
    ["a".repeat(49) + "🔒", "a".repeat(49)],
    ["a".repeat(49) + "🔒b", "a".repeat(49)],
    ["a".repeat(48) + "🔒", "a".repeat(48) + "🔒"],
    ["a".repeat(48) + "🔒b", "a".repeat(48) + "🔒"],
    ["a".repeat(50) + "🔒", "a".repeat(50)],
    ["🔒".repeat(30), "🔒".repeat(25)],
    ["ñ".repeat(55), "ñ".repeat(50)],
  ])("keeps the first 50 UTF-16 code units of %j without splitting a pair", (input, kept) => {
    expect(clampCollectionName(input)).toBe(kept);
    // With the u flag only a lone half matches the surrogate category.
    expect(clampCollectionName(input)).not.toMatch(/\p{Cs}/u);
  });
});

describe("collectionDotClass", () => {
  it.each([
    ["blue", "collection-dot blue"],
    ["purple", "collection-dot purple"],
    ["orange", "collection-dot orange"],
    ["green", "collection-dot green"],
    ["red", "collection-dot red"],
    ["cyan", "collection-dot cyan"],
    ["Blue", "collection-dot"],
    ["magenta", "collection-dot"],
    ["blue extra", "collection-dot"],
    ["vault-row", "collection-dot"],
    ["", "collection-dot"],
  ])("%j → %j", (color, cls) => {
    expect(collectionDotClass(color)).toBe(cls);
  });
});
