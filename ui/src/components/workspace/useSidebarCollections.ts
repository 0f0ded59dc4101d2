import { useCallback, useMemo, useState } from "react";
import type { Collection, CredentialPlaintext } from "../../api/types";
import { useApp } from "../../context/AppContext";
import { collectionCounts, collectionEntries, type CollectionEntry } from "../../lib/workspace";
import type { PendingCollectionDelete } from "./DeleteCollectionDialog";
import type { PendingFocus } from "./usePendingFocus";
import { useNewCollectionField, type NewCollectionClose, type NewCollectionField } from "./useNewCollectionField";

export interface SidebarCollections {
  entries: CollectionEntry[];
  newCollection: NewCollectionField;
  /** The collection whose deletion question is open, or null. */
  pendingDelete: PendingCollectionDelete | null;
  askDelete: (entry: CollectionEntry) => void;
  cancelDelete: () => void;
  confirmDelete: () => void;
}

export interface SidebarCollectionsInput {
  credentials: CredentialPlaintext[];
  /** The collections as last loaded, and the way to load them again. */
  loaded: Collection[];
  reload: () => Promise<void>;
  /** The collection the sidebar has chosen, and the call for when it is deleted. */
  chosen: string | null;
  onChosenDeleted: () => void;
  focus: PendingFocus;
}

/** The sidebar's collections with their counts, the new-collection field and the deletion question. */
export function useSidebarCollections(input: SidebarCollectionsInput): SidebarCollections {
  const { credentials, loaded, reload, chosen, onChosenDeleted, focus } = input;
  const { createCollection, deleteCollection } = useApp();
  const [pendingDelete, setPendingDelete] = useState<PendingCollectionDelete | null>(null);

  const counts = useMemo(() => collectionCounts(credentials), [credentials]);
  const entries = useMemo(() => collectionEntries(loaded, counts), [loaded, counts]);

  const create = useCallback(
    (name: string) => {
      const focusLater = focus.later();
      createCollection(name).then(
        async () => {
          await reload();
          focusLater({ kind: "collection", name });
        },
        () => undefined,
      );
    },
    [createCollection, reload, focus],
  );
  // The field is gone: the focus waits on the plus button, or goes to the entry of the name.
  const closed = useCallback(
    (how: NewCollectionClose) => {
      focus.request(how.kind === "duplicate" ? { kind: "collection", name: how.name } : { kind: "control", control: "newCollection" });
    },
    [focus],
  );
  const newCollection = useNewCollectionField(loaded, create, closed);

  const askDelete = useCallback(
    (entry: CollectionEntry) => setPendingDelete({ id: entry.id, name: entry.name, chosenAtRequest: chosen }),
    [chosen],
  );
  const cancelDelete = useCallback(() => setPendingDelete(null), []);

  const confirmDelete = useCallback(() => {
    const pending = pendingDelete;
    setPendingDelete(null);
    if (pending === null) return;
    const focusLater = focus.later();
    deleteCollection(pending.id).then(
      async () => {
        if (pending.chosenAtRequest === pending.name) onChosenDeleted();
        const index = entries.findIndex((entry) => entry.id === pending.id);
        await reload();
        focusLater({ kind: "collectionAt", index });
      },
      () => undefined,
    );
  }, [pendingDelete, deleteCollection, onChosenDeleted, entries, reload, focus]);

  return { entries, newCollection, pendingDelete, askDelete, cancelDelete, confirmDelete };
}
