import { useCallback, useState } from "react";
import type { Collection } from "../api/types";
import { useApp } from "../context/AppContext";
import { useOnce } from "./useOnce";

export interface LoadedCollections {
  /** The collections as last loaded, in the order the command returned them. */
  collections: Collection[];
  /** Loads them again; a failure keeps what was there. */
  reload: () => Promise<void>;
}

/**
 * The vault's collections for one screen: loaded once when the screen is first shown, and again
 * only on `reload`. A failed load shows nothing and keeps the list as it was (empty at first).
 */
export function useCollections(): LoadedCollections {
  const { getAllCollections } = useApp();
  const [collections, setCollections] = useState<Collection[]>([]);

  const reload = useCallback(async () => {
    try {
      const list = await getAllCollections();
      if (Array.isArray(list)) setCollections(list);
    } catch {
      // Kept as it was.
    }
  }, [getAllCollections]);

  useOnce(() => void reload());
  return { collections, reload };
}
