import { useCallback, useMemo, useState } from "react";
import type { CredentialPlaintext } from "../../api/types";
import { NAV_ALL, filterCredentials, searchHaystack, type ListChoice, type NavLabel } from "../../lib/workspace";

export interface ListFilter {
  choice: ListChoice;
  chooseNav: (label: NavLabel) => void;
  chooseCollection: (name: string) => void;
  /** The chosen collection was deleted: no entry stays chosen, the title empties, every row shows. */
  dropCollection: () => void;
  searchText: string;
  setSearchText: (text: string) => void;
  /** The rows the middle column shows, in list order. */
  visible: CredentialPlaintext[];
}

const INITIAL: ListChoice = { nav: NAV_ALL, collection: null };

/** The sidebar's choice and the search text, and the rows they leave. */
export function useListFilter(credentials: CredentialPlaintext[]): ListFilter {
  const [choice, setChoice] = useState<ListChoice>(INITIAL);
  const [searchText, setSearchText] = useState("");

  const chooseNav = useCallback((label: NavLabel) => setChoice({ nav: label, collection: null }), []);
  const chooseCollection = useCallback((name: string) => setChoice({ nav: null, collection: name }), []);
  const dropCollection = useCallback(() => setChoice((chosen) => ({ ...chosen, collection: null })), []);

  // The lower-cased search text of each credential, so a keystroke only scans.
  const haystacks = useMemo(() => credentials.map(searchHaystack), [credentials]);
  const visible = useMemo(
    () => filterCredentials(credentials, { ...choice, searchText }, haystacks),
    [credentials, haystacks, choice, searchText],
  );

  return { choice, chooseNav, chooseCollection, dropCollection, searchText, setSearchText, visible };
}
