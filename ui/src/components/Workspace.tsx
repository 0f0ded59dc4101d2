import { useCallback, useEffect, useMemo, useReducer, useRef, useState } from "react";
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
import { useNewCollectionField } from "./workspace/useNewCollectionField";
import { useRevealTimer } from "./workspace/useRevealTimer";
import { initialWorkspaceView, workspaceViewReducer } from "../lib/workspaceView";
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
        () => reloadCollections(),
        () => undefined,
      );
    },
    [createCollection, reloadCollections],
  );
  const newCollection = useNewCollectionField(loadedCollections, createNamedCollection);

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
    await reloadCollections();
  }, [pendingDelete, deleteCollection, reloadCollections]);

  const onToggleFavorite = useMemo(() => quietly(toggleFavorite), [toggleFavorite]);
  const onAssignCollection = useMemo(() => quietly(assignCollection), [assignCollection]);

  const startAdd = useCallback(() => dispatchView({ type: "add" }), []);
  const startEdit = useCallback((credential: CredentialPlaintext) => dispatchView({ type: "edit", credential }), []);
  const leavePage = useCallback(() => dispatchView({ type: "back" }), []);

  if (view.kind === "add") {
    return <AddCredentialForm onBack={leavePage} initialCollection={selectedCollection} />;
  }

  if (view.kind === "edit") {
    return (
      <EditCredentialForm
        credential={view.credential}
        onBack={leavePage}
        onSaved={(saved) => {
          setSelectedId(saved.id);
          leavePage();
        }}
      />
    );
  }

  if (view.kind === "settings") {
    return <SettingsPage onBack={leavePage} theme={theme} setTheme={setTheme} />;
  }

  return (
    <>
      <div className="workspace">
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
          <main className="content-area">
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
          />
        )}
        <DetailPanel
          credential={shown}
          entries={entries}
          open={view.kind === "detail"}
          passwordVisible={passwordVisible}
          onClose={() => dispatchView({ type: "closeDetail" })}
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
