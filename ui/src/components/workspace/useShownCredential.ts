import { useCallback, useMemo, useState } from "react";
import type { CredentialPlaintext } from "../../api/types";
import { shownCredential } from "../../lib/workspace";
import { useRevealTimer } from "./useRevealTimer";

export interface ShownCredential {
  /** The credential the detail panel shows, or null. */
  shown: CredentialPlaintext | null;
  /** A row click: that credential, its password masked. */
  select: (id: number) => void;
  /** A saved edit: that credential, the password left as it was. */
  selectSaved: (id: number) => void;
  passwordVisible: boolean;
  togglePassword: () => void;
}

/** The detail panel's credential and whether its password shows, masked again after ten seconds. */
export function useShownCredential(credentials: CredentialPlaintext[], visible: CredentialPlaintext[]): ShownCredential {
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [passwordVisible, setPasswordVisible] = useState(false);
  useRevealTimer(passwordVisible, selectedId, setPasswordVisible);

  const shown = useMemo(() => shownCredential(credentials, visible, selectedId), [credentials, visible, selectedId]);
  const select = useCallback((id: number) => {
    setSelectedId(id);
    setPasswordVisible(false);
  }, []);
  const togglePassword = useCallback(() => setPasswordVisible((v) => !v), []);

  return { shown, select, selectSaved: setSelectedId, passwordVisible, togglePassword };
}
