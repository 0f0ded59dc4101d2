import { useCallback, useEffect, useLayoutEffect, useMemo, useReducer, useRef, useState } from "react";
import type { Collection, CredentialPlaintext } from "../api/types";
import { useApp } from "../context/AppContext";
import {
  NAV_ALL,
  NAV_SECURITY,
  collectionCounts,
  collectionEntries,
  favoriteCount,
  filterCredentials,
  searchHaystack,
  shownCredential,
} from "../lib/workspace";
import { AddCredentialForm } from "./AddCredentialForm";
import { EditCredentialForm } from "./EditCredentialForm";
import { SettingsPage } from "./SettingsPage";
import { SecurityCenter } from "./SecurityCenter";
import { Sidebar } from "./workspace/Sidebar";
import { CredentialList } from "./workspace/CredentialList";
import { DetailPanel } from "./workspace/DetailPanel";
import { DeleteCollectionDialog, type PendingCollectionDelete } from "./workspace/DeleteCollectionDialog";
import { useCopyNotice } from "./workspace/useCopyNotice";
import { useNewCollectionField, type NewCollectionClose } from "./workspace/useNewCollectionField";
import { useRevealTimer } from "./workspace/useRevealTimer";
import { initialWorkspaceView, workspaceViewReducer } from "../lib/workspaceView";
import { focusIsFree, planFocus, type PendingFocus, type WorkspaceControl } from "../lib/focusAfterAction";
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

/** The controls an action can hand the focus back to, as the workspace's own classes find them. */
const CONTROL_SELECTORS: Record<WorkspaceControl, string> = {
  add: ".content-header .primary-button",
  edit: ".detail-panel .edit-button",
  settings: ".sidebar-bottom .nav-item",
  newCollection: ".section-label button",
};

/** A context operation whose failure the workspace shows nothing for: the page stays as it was. */
function quietly<A extends unknown[]>(operation: (...args: A) => Promise<unknown>): (...args: A) => void {
  return (...args) => {
    operation(...args).catch(() => undefined);
  };
}

/** The signed-in view: sidebar, credential list and detail panel, or one of the full-width pages. */
export function Workspace() {
  const {
    credentials,
    toggleFavorite,
    assignCollection,
    createCollection,
    getAllCollections,
    deleteCollection,
    theme,
    setTheme,
  } = useApp();

  const [view, dispatchView] = useReducer(workspaceViewReducer, initialWorkspaceView);
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [navSelection, setNavSelection] = useState<string>(NAV_ALL);
  const [selectedCollection, setSelectedCollection] = useState<string | null>(null);
  const [searchText, setSearchText] = useState("");
  const [passwordVisible, setPasswordVisible] = useState(false);
  const [loadedCollections, setLoadedCollections] = useState<Collection[]>([]);
  const [pendingDelete, setPendingDelete] = useState<PendingCollectionDelete | null>(null);
  // Where the focus goes once the list screen shows after an action; see the effect below.
  const [pendingFocus, setPendingFocus] = useState<PendingFocus | null>(null);
  const rootRef = useRef<HTMLDivElement>(null);
  // Position of the credential in the list when its edit form was opened.
  const editedAt = useRef(-1);

  const { copiedField, copy } = useCopyNotice();
  useRevealTimer(passwordVisible, selectedId, setPasswordVisible);

  // The lower-cased search text of each credential, so a keystroke only scans.
  const haystacks = useMemo(() => credentials.map(searchHaystack), [credentials]);
  const favorites = useMemo(() => favoriteCount(credentials), [credentials]);
  const visibleCredentials = useMemo(
    () => filterCredentials(credentials, { navSelection, selectedCollection, searchText }, haystacks),
    [credentials, haystacks, navSelection, selectedCollection, searchText],
  );
  const shown = useMemo(
    () => shownCredential(credentials, visibleCredentials, selectedId),
    [credentials, visibleCredentials, selectedId],
  );
  const counts = useMemo(() => collectionCounts(credentials), [credentials]);
  const entries = useMemo(() => collectionEntries(loadedCollections, counts), [loadedCollections, counts]);

  const reloadCollections = useCallback(async () => {
    try {
      setLoadedCollections(await getAllCollections());
    } catch {
      // Keep what was loaded before; nothing is shown.
    }
  }, [getAllCollections]);

  // Loaded once when the workspace appears; afterwards only after a sidebar change.
  const loadedOnce = useRef(false);
  useEffect(() => {
    if (loadedOnce.current) return;
    loadedOnce.current = true;
    void reloadCollections();
  }, [reloadCollections]);

  const chooseNav = useCallback((label: string) => {
    setNavSelection(label);
    setSelectedCollection(null);
  }, []);

  const chooseCollection = useCallback((name: string) => {
    setSelectedCollection(name);
    setNavSelection("");
  }, []);

  const selectRow = useCallback((id: number) => {
    setSelectedId(id);
    setPasswordVisible(false);
    dispatchView({ type: "openDetail" });
  }, []);

  const createNamedCollection = useCallback(
    (name: string) => {
      createCollection(name).then(
        async () => {
          await reloadCollections();
          setPendingFocus({ kind: "collection", name, unlessMoved: true });
        },
        () => undefined,
      );
    },
    [createCollection, reloadCollections],
  );
  // The field is gone: the focus waits on the plus button, or goes to the entry of the name.
  const newCollectionClosed = useCallback((how: NewCollectionClose) => {
    setPendingFocus(
      how.kind === "duplicate"
        ? { kind: "collection", name: how.name }
        : { kind: "control", control: "newCollection" },
    );
  }, []);
  const newCollection = useNewCollectionField(loadedCollections, createNamedCollection, newCollectionClosed);

  const askDeleteCollection = useCallback(
    (collection: { id: number; name: string }) => {
      setPendingDelete({ id: collection.id, name: collection.name, chosenAtRequest: selectedCollection });
    },
    [selectedCollection],
  );

  const confirmDeleteCollection = useCallback(async () => {
    const pending = pendingDelete;
    setPendingDelete(null);
    if (pending === null) return;
    try {
      await deleteCollection(pending.id);
    } catch {
      return;
    }
    if (pending.chosenAtRequest === pending.name) setSelectedCollection(null);
    const index = entries.findIndex((entry) => entry.id === pending.id);
    await reloadCollections();
    setPendingFocus({ kind: "collectionAt", index, unlessMoved: true });
  }, [pendingDelete, deleteCollection, reloadCollections, entries]);

  const onToggleFavorite = useMemo(() => quietly(toggleFavorite), [toggleFavorite]);
  const onAssignCollection = useMemo(() => quietly(assignCollection), [assignCollection]);

  const startAdd = useCallback(() => dispatchView({ type: "add" }), []);
  const startEdit = useCallback(
    (credential: CredentialPlaintext) => {
      editedAt.current = visibleCredentials.findIndex((c) => c.id === credential.id);
      dispatchView({ type: "edit", credential });
    },
    [visibleCredentials],
  );
  const leavePage = useCallback(() => dispatchView({ type: "back" }), []);
  /** Leaves a page; the focus goes to `control` unless the page asked for another place. */
  const leaveTo = useCallback(
    (control: WorkspaceControl) => {
      setPendingFocus((asked) => asked ?? { kind: "control", control });
      leavePage();
    },
    [leavePage],
  );

  // The workspace appears (after sign-in, or with a restored session) with its first field focused,
  // as every screen does, so a reader says where the user is; never on the bare page.
  useLayoutEffect(() => {
    if (focusIsFree(null)) rootRef.current?.querySelector<HTMLElement>(".search-box input")?.focus();
  }, []);

  // The focus, once the list screen shows what an action changed. A row goes through the list,
  // which may first have to scroll a long list to it; everything else is found here. A target that
  // came with a later reply takes the focus only while nothing else has it.
  const onList = view.kind === "list" || view.kind === "detail";
  const rowIds = useMemo(
    () => (navSelection === NAV_SECURITY ? null : visibleCredentials.map((c) => c.id)),
    [navSelection, visibleCredentials],
  );
  const focusPlan = useMemo(
    () =>
      pendingFocus === null || !onList
        ? null
        : planFocus(pendingFocus, { rowIds, collectionNames: entries.map((e) => e.name) }),
    [pendingFocus, onList, rowIds, entries],
  );
  const focusDone = useCallback(() => setPendingFocus(null), []);
  useLayoutEffect(() => {
    const root = rootRef.current;
    if (focusPlan === null || focusPlan.kind === "row" || root === null || pendingFocus === null) return;
    const parked = root.querySelector(CONTROL_SELECTORS.newCollection);
    if (!pendingFocus.unlessMoved || focusIsFree(parked)) {
      const list = root.querySelector<HTMLElement>("main.content-area");
      let element: HTMLElement | null = null;
      if (focusPlan.kind === "control") element = root.querySelector<HTMLElement>(CONTROL_SELECTORS[focusPlan.control]);
      else if (focusPlan.kind === "collection") element = root.querySelectorAll<HTMLElement>(".sidebar .collection")[focusPlan.index] ?? null;
      (element ?? list)?.focus();
    }
    setPendingFocus(null);
  }, [focusPlan, pendingFocus]);

  if (view.kind === "add") {
    return (
      <AddCredentialForm
        onBack={() => leaveTo("add")}
        onAdded={(record) => setPendingFocus({ kind: "row", id: record.id })}
        initialCollection={selectedCollection}
      />
    );
  }

  if (view.kind === "edit") {
    return (
      <EditCredentialForm
        credential={view.credential}
        onBack={() => leaveTo("edit")}
        onDeleted={() => setPendingFocus({ kind: "rowAt", index: editedAt.current })}
        onSaved={(saved) => {
          setSelectedId(saved.id);
          setPendingFocus({ kind: "row", id: saved.id });
          leavePage();
        }}
      />
    );
  }

  if (view.kind === "settings") {
    return <SettingsPage onBack={() => leaveTo("settings")} theme={theme} setTheme={setTheme} />;
  }

  return (
    <>
      <div className="workspace" ref={rootRef}>
        <Sidebar
          total={credentials.length}
          favoriteCount={favorites}
          navSelection={navSelection}
          selectedCollection={selectedCollection}
          entries={entries}
          newCollection={newCollection}
          onChooseNav={chooseNav}
          onChooseCollection={chooseCollection}
          onDeleteCollection={askDeleteCollection}
          onOpenSettings={() => dispatchView({ type: "settings" })}
        />
        {navSelection === NAV_SECURITY ? (
          // The analysis holds no control, yet it is longer than the column: the column itself
          // takes the focus, so the keyboard scrolls it.
          <main className="content-area" tabIndex={0} aria-label="Centro de Seguridad">
            <SecurityCenter credentials={credentials} />
          </main>
        ) : (
          <CredentialList
            title={selectedCollection ?? navSelection}
            selectedCollection={selectedCollection}
            rows={visibleCredentials}
            shownId={shown?.id ?? null}
            searchText={searchText}
            onSearchTextChange={setSearchText}
            onSelect={selectRow}
            onAdd={startAdd}
            focusRowId={focusPlan?.kind === "row" ? focusPlan.id : null}
            onRowFocused={focusDone}
          />
        )}
        <DetailPanel
          credential={shown}
          entries={entries}
          open={view.kind === "detail"}
          passwordVisible={passwordVisible}
          onClose={() => {
            // The layer goes, and the focus with it: back to the row it shows.
            if (shown !== null) setPendingFocus({ kind: "row", id: shown.id });
            dispatchView({ type: "closeDetail" });
          }}
          onTogglePassword={() => setPasswordVisible((v) => !v)}
          onCopy={copy}
          onToggleFavorite={onToggleFavorite}
          onAssignCollection={onAssignCollection}
          onEdit={startEdit}
        />
      </div>
      {copiedField !== null && (
        <div className="copy-toast" role="status">
          Copiado
        </div>
      )}
      {pendingDelete !== null && (
        <DeleteCollectionDialog
          name={pendingDelete.name}
          onCancel={() => setPendingDelete(null)}
          onConfirm={() => void confirmDeleteCollection()}
        />
      )}
    </>
  );
}
