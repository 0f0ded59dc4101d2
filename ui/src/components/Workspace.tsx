import { useCallback, useEffect, useMemo, useReducer } from "react";
import type { CredentialPlaintext } from "../api/types";
import { useApp } from "../context/AppContext";
import { useCollections } from "../hooks/useCollections";
import { NAV_SECURITY, favoriteCount } from "../lib/workspace";
import { initialWorkspaceView, workspaceViewReducer } from "../lib/workspaceView";
import type { WorkspaceControl } from "../lib/focusAfterAction";
import { AddCredentialForm } from "./AddCredentialForm";
import { EditCredentialForm } from "./EditCredentialForm";
import { SettingsPage } from "./SettingsPage";
import { ListScreen } from "./workspace/ListScreen";
import { useCopyNotice } from "./workspace/useCopyNotice";
import { useListFilter } from "./workspace/useListFilter";
import { usePendingFocus } from "./workspace/usePendingFocus";
import { useShownCredential } from "./workspace/useShownCredential";
import { useSidebarCollections } from "./workspace/useSidebarCollections";
// One stylesheet per area, in this order: a later area may override an earlier one.
import "../styles/workspace/shared.css";
import "../styles/workspace/sidebar.css";
import "../styles/workspace/list.css";
import "../styles/workspace/detail.css";
import "../styles/workspace/dialog-form.css";
import "../styles/workspace/generator.css";
import "../styles/workspace/settings.css";
import "../styles/workspace/security.css";
import "../styles/workspace/long-texts.css";

/** A context operation whose failure the workspace shows nothing for: the page stays as it was. */
function quietly<A extends unknown[]>(operation: (...args: A) => Promise<unknown>): (...args: A) => void {
  return (...args) => {
    operation(...args).catch(() => undefined);
  };
}

/**
 * The signed-in view: the list screen, or one of the full-width pages in its place. Its state (the
 * sidebar's choice, the search, the selection, a pending focus) outlives the pages.
 */
export function Workspace() {
  const { credentials, toggleFavorite, assignCollection, theme, setTheme } = useApp();
  const [view, dispatchView] = useReducer(workspaceViewReducer, initialWorkspaceView);
  const filter = useListFilter(credentials);
  const selection = useShownCredential(credentials, filter.visible);
  const { collections: loaded, reload } = useCollections();
  const { copiedField, copy } = useCopyNotice();
  const favorites = useMemo(() => favoriteCount(credentials), [credentials]);

  // What a pending focus is resolved against: the list screen as it shows now.
  const onList = view.kind === "list" || view.kind === "detail";
  const scene = useMemo(
    () =>
      onList
        ? {
            rowIds: filter.choice.nav === NAV_SECURITY ? null : filter.visible.map((c) => c.id),
            collectionNames: loaded.map((c) => c.name),
          }
        : null,
    [onList, filter.choice.nav, filter.visible, loaded],
  );
  const focus = usePendingFocus(scene);
  // The workspace appears (after sign-in, or with a restored session) with its first field focused,
  // as every screen does, so a reader says where the user is; never on the bare page.
  const { request: requestFocus } = focus;
  useEffect(() => requestFocus({ kind: "control", control: "search" }), [requestFocus]);
  const collections = useSidebarCollections({
    credentials,
    loaded,
    reload,
    chosen: filter.choice.collection,
    onChosenDeleted: filter.dropCollection,
    focus,
  });

  const onToggleFavorite = useMemo(() => quietly(toggleFavorite), [toggleFavorite]);
  const onAssignCollection = useMemo(() => quietly(assignCollection), [assignCollection]);

  const selectRow = useCallback(
    (id: number) => {
      selection.select(id);
      dispatchView({ type: "openDetail" });
    },
    [selection.select],
  );
  const closeDetail = useCallback(() => {
    // The layer goes, and the focus with it: back to the row it shows.
    if (selection.shown !== null) focus.request({ kind: "row", id: selection.shown.id });
    dispatchView({ type: "closeDetail" });
  }, [selection.shown, focus]);
  const startEdit = useCallback(
    (credential: CredentialPlaintext) =>
      dispatchView({ type: "edit", credential, listIndex: filter.visible.findIndex((c) => c.id === credential.id) }),
    [filter.visible],
  );
  const leavePage = () => dispatchView({ type: "back" });
  /** Leaves a page; the focus goes to `control` unless the page asked for another place. */
  const leaveTo = (control: WorkspaceControl) => {
    focus.requestUnlessAsked({ kind: "control", control });
    leavePage();
  };

  switch (view.kind) {
    case "add":
      return (
        <AddCredentialForm
          onBack={() => leaveTo("add")}
          onAdded={(record) => focus.request({ kind: "row", id: record.id })}
          initialCollection={filter.choice.collection}
        />
      );
    case "edit":
      return (
        <EditCredentialForm
          credential={view.credential}
          onBack={() => leaveTo("edit")}
          onDeleted={() => focus.request({ kind: "rowAt", index: view.listIndex })}
          onSaved={(saved) => {
            selection.selectSaved(saved.id);
            focus.request({ kind: "row", id: saved.id });
            leavePage();
          }}
        />
      );
    case "settings":
      return <SettingsPage onBack={() => leaveTo("settings")} theme={theme} setTheme={setTheme} />;
    default:
      return (
        <ListScreen
          credentials={credentials}
          favoriteCount={favorites}
          filter={filter}
          selection={selection}
          collections={collections}
          focus={focus.refs}
          copiedField={copiedField}
          onCopy={copy}
          onSelect={selectRow}
          onCloseDetail={closeDetail}
          detailOpen={view.kind === "detail"}
          onToggleFavorite={onToggleFavorite}
          onAssignCollection={onAssignCollection}
          onAdd={() => dispatchView({ type: "add" })}
          onEdit={startEdit}
          onOpenSettings={() => dispatchView({ type: "settings" })}
        />
      );
  }
}
