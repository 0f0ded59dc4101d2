// Test support: a system clipboard for jsdom, reachable the two ways the page writes to it, the
// asynchronous interface and the copy command on a selected text area.

import { vi } from "vitest";

export interface FakeClipboard {
  /** What the clipboard holds now. */
  text: string;
  /** Every text written through the asynchronous interface that it accepted, in order. */
  writes: string[];
  /** Makes the asynchronous interface refuse the texts for which this returns true. */
  refuseAsync(predicate: (text: string) => boolean): void;
  /** Makes the copy command throw. */
  breakCopyCommand(): void;
  /** Text areas that were in the document while the copy command ran. */
  copyCommandAreas: { value: string; position: string; left: string; selected: string }[];
  uninstall(): void;
}

export function installFakeClipboard(): FakeClipboard {
  let refuse: (text: string) => boolean = () => false;
  let copyCommandBroken = false;

  const clipboard: FakeClipboard = {
    text: "",
    writes: [],
    refuseAsync: (predicate) => {
      refuse = predicate;
    },
    breakCopyCommand: () => {
      copyCommandBroken = true;
    },
    copyCommandAreas: [],
    uninstall: () => {
      Reflect.deleteProperty(navigator, "clipboard");
      Reflect.deleteProperty(document, "execCommand");
    },
  };

  Object.defineProperty(navigator, "clipboard", {
    configurable: true,
    value: {
      writeText: vi.fn(async (text: string) => {
        if (refuse(text)) throw new DOMException("Write permission denied.", "NotAllowedError");
        clipboard.text = text;
        clipboard.writes.push(text);
      }),
    },
  });

  Object.defineProperty(document, "execCommand", {
    configurable: true,
    value: vi.fn((command: string) => {
      if (copyCommandBroken) throw new Error("copy command unavailable");
      if (command !== "copy") return false;
      // The off-screen area hangs directly under the body, apart from any form control.
      const area = document.body.querySelector<HTMLTextAreaElement>(":scope > textarea");
      if (!area) return false;
      const selected = area.value.substring(area.selectionStart, area.selectionEnd);
      clipboard.copyCommandAreas.push({
        value: area.value,
        position: area.style.position,
        left: area.style.left,
        selected,
      });
      clipboard.text = selected;
      return true;
    }),
  });

  return clipboard;
}
