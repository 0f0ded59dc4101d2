import type { CredentialPlaintext } from "../api/types";

/** The list screen; on narrow windows the selected credential's detail may lie over it as a layer. */
export type ListView = { kind: "list" } | { kind: "detail" };

/** A full-width page shown instead of the list screen; `back` is the list screen it returns to. */
export type PageView =
  | { kind: "add"; back: ListView }
  /** `listIndex`: the credential's place among the rows shown when the form was opened (-1: none). */
  | { kind: "edit"; credential: CredentialPlaintext; listIndex: number; back: ListView }
  | { kind: "settings"; back: ListView };

/** What the signed-in workspace shows. Signing out unmounts it, so it starts again at the list. */
export type WorkspaceView = ListView | PageView;

export type WorkspaceViewAction =
  /** A row was chosen. */
  | { type: "openDetail" }
  /** The detail layer's Volver. */
  | { type: "closeDetail" }
  | { type: "add" }
  | { type: "edit"; credential: CredentialPlaintext; listIndex: number }
  | { type: "settings" }
  /** Leaves a page: cancelled, saved, deleted, or the settings page's Volver. */
  | { type: "back" };

const list: ListView = { kind: "list" };
const detail: ListView = { kind: "detail" };

export const initialWorkspaceView: WorkspaceView = list;

function isListView(view: WorkspaceView): view is ListView {
  return view.kind === "list" || view.kind === "detail";
}

/** Pages open only from the list screen, and the list screen's own actions do nothing on a page. */
export function workspaceViewReducer(view: WorkspaceView, action: WorkspaceViewAction): WorkspaceView {
  if (action.type === "back") return isListView(view) ? view : view.back;
  if (!isListView(view)) return view;
  switch (action.type) {
    case "openDetail":
      return detail;
    case "closeDetail":
      return list;
    case "add":
      return { kind: "add", back: view };
    case "edit":
      return { kind: "edit", credential: action.credential, listIndex: action.listIndex, back: view };
    case "settings":
      return { kind: "settings", back: view };
  }
}
