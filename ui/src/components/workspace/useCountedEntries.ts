import { useCallback, useLayoutEffect, useRef, type FocusEvent, type RefObject } from "react";

/**
 * The sidebar's entries whose name holds a count ("Favoritos, 1"). WebKit tells the accessibility
 * bus nothing when a name changes, but it does tell of an object that is added: so an entry is drawn
 * as a new element when its count changes (`keyOf` gives the key that does it), and a reader gets
 * the new name. An entry drawn anew while it had the focus hands the focus on to the new one.
 */
export function useCountedEntries(root: RefObject<HTMLElement | null>, counts: string) {
  // The entry that last had the focus, as its element and the entry it stands for.
  const focused = useRef<{ element: HTMLElement; entry: string } | null>(null);

  const onFocus = useCallback((event: FocusEvent<HTMLElement>) => {
    const entry = event.target.dataset.countedEntry;
    focused.current = entry === undefined ? null : { element: event.target, entry };
  }, []);

  useLayoutEffect(() => {
    const last = focused.current;
    const active = document.activeElement;
    if (last === null || last.element.isConnected || (active !== null && active !== document.body)) return;
    const entries = root.current?.querySelectorAll<HTMLElement>("[data-counted-entry]") ?? [];
    [...entries].find((element) => element.dataset.countedEntry === last.entry)?.focus();
  }, [root, counts]);

  return { onFocus, keyOf: (entry: string, count: number | null) => `${entry}:${count ?? ""}` };
}
