import { useCallback, useState } from "react";
import { decideNewCollection, type ListedCollection } from "../../lib/workspace";

/** The sidebar's inline name field for a new collection. */
export interface NewCollectionField {
  open: boolean;
  name: string;
  /** The plus button: shows or hides the field; hiding keeps the typed text. */
  toggle: () => void;
  setName: (name: string) => void;
  /** Enter: a new, non-blank name is handed to `create`; the field closes at once either way. */
  submit: () => void;
  /** Escape: empties and hides the field. */
  cancel: () => void;
}

/** How the field was closed from the keyboard: Escape, a name already loaded, or a name sent. */
export type NewCollectionClose = { kind: "cancelled" } | { kind: "duplicate"; name: string } | { kind: "created"; name: string };

export function useNewCollectionField(
  loaded: readonly ListedCollection[],
  create: (name: string) => void,
  onClosed: (how: NewCollectionClose) => void = () => undefined,
): NewCollectionField {
  const [open, setOpen] = useState(false);
  const [name, setName] = useState("");

  const toggle = useCallback(() => setOpen((shown) => !shown), []);

  const close = useCallback(() => {
    setName("");
    setOpen(false);
  }, []);

  const cancel = useCallback(() => {
    close();
    onClosed({ kind: "cancelled" });
  }, [close, onClosed]);

  const submit = useCallback(() => {
    const decision = decideNewCollection(name, loaded);
    if (decision.kind === "ignore") return;
    // The field closes at once, whether or not anything is sent.
    close();
    if (decision.kind === "create") {
      onClosed({ kind: "created", name: decision.name });
      create(decision.name);
    } else {
      onClosed({ kind: "duplicate", name: name.trim() });
    }
  }, [name, loaded, close, create, onClosed]);

  return { open, name, toggle, setName, submit, cancel };
}
