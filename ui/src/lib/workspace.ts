// Pure view logic of the workspace: filtering, row initials and colours,
// domain texts and the collection tallies. Kept free of React so the rules
// can be checked case by case without rendering anything.

/** The fields of a credential that the workspace list reads. */
export interface ListedCredential {
  id: number;
  service: string;
  username: string;
  url: string | null;
  favorite: boolean;
  collection: string | null;
}

/** The fields of a collection that the sidebar reads. */
export interface ListedCollection {
  id: number;
  name: string;
  color: string;
}

export interface CollectionEntry {
  id: number;
  name: string;
  color: string;
  count: number;
}

export const NAV_ALL = "Todos";
export const NAV_FAVORITES = "Favoritos";
export const NAV_SECURITY = "Centro de Seguridad";
export type NavLabel = typeof NAV_ALL | typeof NAV_FAVORITES | typeof NAV_SECURITY;

/**
 * What the sidebar has chosen for the middle column: a navigation entry or a collection, one at a
 * time; neither once the chosen collection has been deleted.
 */
export interface ListChoice {
  nav: NavLabel | null;
  collection: string | null;
}

/** The middle column's title: the chosen collection's name, else the navigation entry's label. */
export function listTitle({ nav, collection }: ListChoice): string {
  return collection ?? nav ?? "";
}

export const ROW_PALETTE = [
  "#4285f4",
  "#24292f",
  "#111111",
  "#e50914",
  "#ff9900",
  "#6366f1",
  "#10b981",
  "#f59e0b",
  "#ef4444",
  "#8b5cf6",
] as const;

/** Colour texts the collection dots know; any other text leaves a dot without colour. */
export const COLLECTION_COLORS = ["blue", "purple", "orange", "green", "red", "cyan"] as const;

/**
 * Class list of a collection's dot. The colour text is added only when it is
 * one of the known six, so a stored text can never pull in an unrelated class.
 */
export function collectionDotClass(color: string): string {
  return (COLLECTION_COLORS as readonly string[]).includes(color) ? `collection-dot ${color}` : "collection-dot";
}

/** Longest name the inline collection field keeps, in UTF-16 code units. */
export const COLLECTION_NAME_LIMIT = 50;

/** The text a search runs against: service, user name and address, joined by blanks. */
export function searchHaystack(c: ListedCredential): string {
  return `${c.service} ${c.username} ${c.url ?? ""}`.toLowerCase();
}

export interface FilterOptions extends ListChoice {
  searchText: string;
}

/**
 * The rows the middle column shows, in list order. `haystacks`, when given,
 * holds the lower-cased search text of each credential (same index), so a
 * keystroke does not lower-case the whole list again.
 */
export function filterCredentials<T extends ListedCredential>(
  credentials: readonly T[],
  { nav, collection, searchText }: FilterOptions,
  haystacks?: readonly string[],
): T[] {
  const byFavorite = nav === NAV_FAVORITES;
  const byCollection = !byFavorite && collection !== null;
  // The emptiness test trims, the match itself does not: a leading blank
  // only matches where a blank stands in the joined text.
  const searching = searchText.trim() !== "";
  const needle = searching ? searchText.toLowerCase() : "";
  const out: T[] = [];
  for (let i = 0; i < credentials.length; i++) {
    const c = credentials[i];
    if (byFavorite && c.favorite !== true) continue;
    if (byCollection && c.collection !== collection) continue;
    if (searching) {
      const hay = haystacks ? haystacks[i] : searchHaystack(c);
      if (!hay.includes(needle)) continue;
    }
    out.push(c);
  }
  return out;
}

/** Up to two upper-cased initials of a service name; "?" for no name. */
export function serviceInitials(name: string | null | undefined): string {
  if (!name) return "?";
  let joined = "";
  for (const piece of name.split(" ")) {
    if (piece.length > 0) joined += piece[0];
  }
  return joined.slice(0, 2).toUpperCase();
}

/**
 * The row hash of a service name. The multiplication is wrapped to 32 bits
 * but the sum is kept exact, so long names leave the 32-bit range; doubles
 * hold the exact value for any name of ordinary length.
 */
export function serviceHash(name: string): number {
  let h = 0;
  for (let i = 0; i < name.length; i++) {
    const c = name.charCodeAt(i);
    h = c + (((h | 0) * 32) | 0) - h;
  }
  return h;
}

export function serviceColor(name: string | null | undefined): string {
  const h = serviceHash(name ?? "");
  return ROW_PALETTE[Math.abs(h) % ROW_PALETTE.length];
}

/**
 * The host name the standard URL parser gives for an address, with its first
 * "www." dropped (empty for an absolute URL without a host); null when the
 * parser refuses the address. Shared by the list and the security centre.
 */
export function hostWithoutWww(address: string): string | null {
  try {
    return new URL(address).hostname.replace("www.", "");
  } catch {
    return null;
  }
}

/**
 * Host of an address with its first "www." dropped; the address itself when
 * it is not an absolute URL; empty for no address.
 */
export function domainText(url: string | null | undefined): string {
  if (!url) return "";
  return hostWithoutWww(url) ?? url;
}

export function favoriteCount(credentials: readonly ListedCredential[]): number {
  let n = 0;
  for (const c of credentials) if (c.favorite === true) n++;
  return n;
}

/** Credentials per collection name; blank or missing names are not counted. */
export function collectionCounts(credentials: readonly ListedCredential[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const c of credentials) {
    const name = c.collection;
    if (name === null || name === undefined || name.trim() === "") continue;
    counts.set(name, (counts.get(name) ?? 0) + 1);
  }
  return counts;
}

export function collectionEntries(
  loaded: readonly ListedCollection[],
  counts: ReadonlyMap<string, number>,
): CollectionEntry[] {
  return loaded.map((c) => ({ id: c.id, name: c.name, color: c.color, count: counts.get(c.name) ?? 0 }));
}

/**
 * The credential the detail panel shows: the selected one looked up in the
 * whole list (a filter may hide it), else the first visible row.
 */
export function shownCredential<T extends ListedCredential>(
  all: readonly T[],
  visible: readonly T[],
  selectedId: number | null,
): T | null {
  if (selectedId !== null) return all.find((c) => c.id === selectedId) ?? null;
  return visible[0] ?? null;
}

/** Subtitle of the middle column. */
export function contentSubtitle(collection: string | null, shown: number): string {
  if (collection === null) return "Tus contraseñas, passkeys y notas seguras en un solo lugar.";
  return shown === 1 ? "1 credencial en esta colección" : `${shown} credenciales en esta colección`;
}

export function credentialCategory(url: string | null | undefined): string {
  return url ? "Inicio de sesión" : "Nota";
}

/**
 * The name a screen reader gives a control that shows several texts side by side (a list row, a
 * navigation entry with its count): the texts in order, each one set apart, the empty ones left out.
 */
export function spokenName(...texts: (string | number | null | undefined)[]): string {
  return texts
    .map((text) => (text === null || text === undefined ? "" : String(text).trim()))
    .filter((text) => text !== "")
    .join(", ");
}

export type NewCollectionDecision =
  | { kind: "ignore" }
  | { kind: "duplicate" }
  | { kind: "create"; name: string };

/** What Enter in the inline name field does with its content. */
export function decideNewCollection(
  input: string,
  loaded: readonly ListedCollection[],
): NewCollectionDecision {
  const name = input.trim();
  if (name === "") return { kind: "ignore" };
  if (loaded.some((c) => c.name === name)) return { kind: "duplicate" };
  return { kind: "create", name };
}

/**
 * The first 50 UTF-16 units of the field's text, one fewer when the 50th is the first half of a
 * pair: half a character is no text, and the channel refuses a message that holds one.
 */
export function clampCollectionName(input: string): string {
  const splitsPair =
    input.length > COLLECTION_NAME_LIMIT &&
    isHighSurrogate(input.charCodeAt(COLLECTION_NAME_LIMIT - 1)) &&
    isLowSurrogate(input.charCodeAt(COLLECTION_NAME_LIMIT));
  return input.slice(0, splitsPair ? COLLECTION_NAME_LIMIT - 1 : COLLECTION_NAME_LIMIT);
}

const isHighSurrogate = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;
const isLowSurrogate = (unit: number) => unit >= 0xdc00 && unit <= 0xdfff;

export function deleteCollectionQuestion(name: string): string {
  return `¿Eliminar colección "${name}"? Las credenciales no se eliminan.`;
}
