import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { keepTabInPage } from "./focusTrap";

// Past the page's ends WebKit gives the focus to the web view itself, a nameless object outside the
// page for a screen reader; the page keeps Tab going round its own controls instead.
describe("Tab inside the page", () => {
  let stop: () => void;
  const button = (name: string) => document.querySelector<HTMLElement>(`[data-name="${name}"]`)!;
  /** Presses Tab (or Shift+Tab) on the focused element; true when the page placed it. */
  const tab = (shiftKey = false) =>
    !document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key: "Tab", shiftKey, bubbles: true, cancelable: true }));

  beforeEach(() => {
    document.body.innerHTML = `
      <button data-name="first">Uno</button>
      <input data-name="field" aria-label="Campo">
      <button data-name="disabled" disabled>No</button>
      <div tabindex="-1" data-name="column"></div>
      <button data-name="last">Dos</button>
      <div inert><button data-name="inert">Detrás</button></div>`;
    stop = keepTabInPage();
  });
  afterEach(() => {
    stop();
    document.body.innerHTML = "";
  });

  it.each([
    // focused, Shift, placed by the page, focused after
    ["last", false, true, "first"],
    ["first", true, true, "last"],
    ["first", false, false, "first"],
    ["field", false, false, "field"],
    ["last", true, false, "last"],
  ])("Tab on %s (Shift %s): placed %s, then %s", (from, shift, placed, to) => {
    button(from).focus();
    expect(tab(shift)).toBe(placed);
    expect(document.activeElement).toBe(button(to));
  });

  it("leaves a key that a dialog has placed, and every key once stopped", () => {
    button("last").focus();
    const placed = (event: KeyboardEvent) => event.preventDefault();
    document.addEventListener("keydown", placed);
    tab();
    document.removeEventListener("keydown", placed);
    expect(document.activeElement).toBe(button("last"));
    stop();
    expect(tab()).toBe(false);
    expect(document.activeElement).toBe(button("last"));
    stop = () => undefined;
  });

  it("takes Shift+Tab as WebKitGTK reports it: key Unidentified, key code 9", () => {
    button("first").focus();
    const event = new KeyboardEvent("keydown", { key: "Unidentified", keyCode: 9, shiftKey: true, bubbles: true, cancelable: true });
    button("first").dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(document.activeElement).toBe(button("last"));
  });
});
