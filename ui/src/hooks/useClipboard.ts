import { useCallback, useEffect, useRef, useState } from "react";

/** How long a copied secret stays on the clipboard before it is overwritten. */
export const CLIPBOARD_CLEAR_DELAY_MS = 30_000;

/**
 * Older web views refuse the asynchronous clipboard without a secure origin or a user gesture;
 * a selected, off-screen text area with the copy command still works there. The command's own
 * result is not reliable across engines, so only a thrown error counts as failure.
 */
function copyWithTextArea(text: string): void {
  const area = document.createElement("textarea");
  area.value = text;
  area.setAttribute("readonly", "");
  area.style.position = "fixed";
  area.style.left = "-999999px";
  document.body.appendChild(area);
  try {
    area.select();
    document.execCommand("copy");
  } finally {
    area.remove();
    // The detached element would keep the copied secret until it is collected.
    area.value = "";
  }
}

async function writeClipboard(text: string): Promise<void> {
  // A missing clipboard interface throws here and counts as a refusal.
  await navigator.clipboard.writeText(text);
}

export interface ClipboardHandle {
  /** True from a successful copy until the clipboard is cleared. */
  copied: boolean;
  /** Copies the text; true when either way succeeded. */
  copy: (text: string) => Promise<boolean>;
}

/**
 * Copies a text and overwrites the clipboard with the empty text `delayMs` after the last copy.
 * The pending clear is dropped when the owner unmounts, so closing the panel early leaves the
 * copied text in place.
 */
export function useClipboard(delayMs: number = CLIPBOARD_CLEAR_DELAY_MS): ClipboardHandle {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const mounted = useRef(false);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      if (timer.current !== null) {
        clearTimeout(timer.current);
        timer.current = null;
      }
    };
  }, []);

  const copy = useCallback(
    async (text: string): Promise<boolean> => {
      try {
        await writeClipboard(text);
      } catch {
        try {
          copyWithTextArea(text);
        } catch {
          return false;
        }
      }
      // A write that finished after the panel closed starts no clear: nothing would cancel it.
      if (!mounted.current) return true;
      setCopied(true);
      if (timer.current !== null) clearTimeout(timer.current);
      timer.current = setTimeout(() => {
        timer.current = null;
        setCopied(false);
        // Whatever the clipboard holds by now is overwritten; a refused write is left alone.
        writeClipboard("").catch(() => undefined);
      }, delayMs);
      return true;
    },
    [delayMs],
  );

  return { copied, copy };
}
