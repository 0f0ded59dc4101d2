// Where the keyboard's focus goes after an action of the workspace removed the control that held
// it (a form left, a row or a collection deleted, the name field closed): to the place where the
// user's work goes on, never to the page's body.

/** Controls of the workspace that an action can hand the focus back to. */
export type WorkspaceControl =
  /** The list's "Agregar" button, which opens the add form. */
  | "add"
  /** The detail panel's "Editar". */
  | "edit"
  /** The sidebar's "Configuración". */
  | "settings"
  /** The plus button beside "Colecciones". */
  | "newCollection"
  /** The list's search field: the workspace's first field, which has the focus when it appears. */
  | "search";

/** What an action asks for. */
export type FocusTarget =
  /** A credential's row (a saved record): in the list when it is shown there. */
  | { kind: "row"; id: number }
  /** The row now standing where a deleted one stood, else the one before it. */
  | { kind: "rowAt"; index: number }
  | { kind: "control"; control: WorkspaceControl }
  /** A collection's sidebar entry, by name. */
  | { kind: "collection"; name: string }
  /** The sidebar entry now standing where a deleted collection stood, else the one before it. */
  | { kind: "collectionAt"; index: number };

/** The element that takes the focus, as the screen shows it now. */
export type FocusPlan =
  | { kind: "row"; id: number }
  /** The middle column itself. */
  | { kind: "list" }
  | { kind: "control"; control: WorkspaceControl }
  | { kind: "collection"; index: number };

export interface FocusScene {
  /** Ids of the rows the list shows, in order; null when the middle column shows no list. */
  rowIds: readonly number[] | null;
  /** Names of the sidebar's collections, in order. */
  collectionNames: readonly string[];
}

function rowNear(rowIds: readonly number[], index: number): FocusPlan {
  const id = rowIds[index] ?? rowIds[index - 1];
  return id === undefined ? { kind: "list" } : { kind: "row", id };
}

function collectionNear(count: number, index: number): FocusPlan {
  if (index >= 0 && index < count) return { kind: "collection", index };
  if (index - 1 >= 0 && index - 1 < count) return { kind: "collection", index: index - 1 };
  return { kind: "control", control: "newCollection" };
}

/** Resolves a target against what the screen shows. */
export function planFocus(target: FocusTarget, scene: FocusScene): FocusPlan {
  switch (target.kind) {
    case "row":
      if (scene.rowIds === null) return { kind: "control", control: "edit" };
      return scene.rowIds.includes(target.id) ? { kind: "row", id: target.id } : { kind: "list" };
    case "rowAt":
      return scene.rowIds === null || target.index < 0 ? { kind: "list" } : rowNear(scene.rowIds, target.index);
    case "control":
      return { kind: "control", control: target.control };
    case "collection":
      return collectionNear(scene.collectionNames.length, scene.collectionNames.indexOf(target.name));
    case "collectionAt":
      return collectionNear(scene.collectionNames.length, target.index);
  }
}
