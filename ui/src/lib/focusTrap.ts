// Keeping the keyboard inside one layer of the page (a dialog) while it is shown, and inside the
// page itself.

/**
 * Whether a key press is Tab or Shift+Tab. WebKitGTK reports Shift+Tab (GDK's ISO_Left_Tab) with
 * the key "Unidentified"; its key code is still 9.
 */
export function isTabKey(event: KeyboardEvent): boolean {
  return (event.key === "Tab" || event.keyCode === 9) && !event.altKey && !event.ctrlKey && !event.metaKey;
}

const CANDIDATES = "button, [href], input:not([type='hidden']), select, textarea, [tabindex]";

/** The controls under `root` that Tab stops at, in document order. */
export function tabbables(root: Element): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(CANDIDATES)].filter(
    (element) => element.tabIndex >= 0 && !element.matches(":disabled") && element.closest("[hidden], [inert]") === null,
  );
}

/**
 * The control Tab (`step` 1) or Shift+Tab (`step` -1) moves to from `active`, going round the
 * controls of `root`; from anywhere outside them, the first or the last. None when `root` has none.
 */
export function nextInCycle(root: Element, active: Element | null, step: 1 | -1): HTMLElement | null {
  const controls = tabbables(root);
  if (controls.length === 0) return null;
  const at = active === null ? -1 : controls.indexOf(active as HTMLElement);
  if (at === -1) return step === 1 ? controls[0] : controls[controls.length - 1];
  return controls[(at + step + controls.length) % controls.length];
}

/**
 * Makes everything beside `layer` (a child of the document's body) inert and gives `first` the
 * focus. The returned function undoes both: the page takes keys and clicks again, and the control
 * that had the focus before gets it back when it is still there.
 */
export function holdFocusWithin(layer: HTMLElement, first: HTMLElement | undefined): () => void {
  const active = document.activeElement;
  const opener = active instanceof HTMLElement && active !== document.body ? active : null;
  // Only what this call made inert is released, so an outer layer stays as it was.
  const madeInert = [...document.body.children].filter(
    (element) => element !== layer && !element.hasAttribute("inert"),
  );
  for (const element of madeInert) element.setAttribute("inert", "");
  first?.focus();
  return () => {
    for (const element of madeInert) element.removeAttribute("inert");
    if (opener !== null && opener.isConnected) opener.focus();
  };
}

/** Whether the browser's Tab reaches `element`: drawn, and not hidden by its style. */
const reachable = (element: HTMLElement) =>
  typeof element.checkVisibility !== "function" || element.checkVisibility({ visibilityProperty: true });

/**
 * Keeps Tab inside the page: from its last control Tab goes round to its first, and Shift+Tab from
 * the first to the last. Past either end WebKit would give the focus to the web view itself, which
 * a screen reader meets as a nameless object outside the page. A dialog, which places every Tab
 * itself before the key reaches the window, keeps its own cycle. Returns the function that stops it.
 */
export function keepTabInPage(): () => void {
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.defaultPrevented || !isTabKey(event)) return;
    const controls = tabbables(document.body).filter(reachable);
    if (controls.length === 0) return;
    const [first, last] = [controls[0], controls[controls.length - 1]];
    if (document.activeElement !== (event.shiftKey ? first : last)) return;
    event.preventDefault();
    (event.shiftKey ? last : first).focus();
  };
  window.addEventListener("keydown", onKeyDown);
  return () => window.removeEventListener("keydown", onKeyDown);
}
