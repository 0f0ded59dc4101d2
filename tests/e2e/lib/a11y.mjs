// What the keyboard and assistive technology get from the page in the real window: the focused
// element, the live region a notice stands in, the names WebKit computes for controls, and whether
// a label that clips its overflow still holds its whole line.
//
//   await focusedIs(app, '.vault-row', 'Banco', 'after saving')   // waits; fails with what it saw
//   await noteNotice(app, '.error-message', 'Contraseña incorrecta', seen); unannounced(seen)  // [] when all are live
//   const name = await nameOf(element)
//   const cut = await cutLabels(app)                               // [] when every label holds its line

import assert from 'node:assert/strict';

/** The focused element, as a short description: tag, classes and the name a listener hears. */
export const focusedElement = (app) => app.script(() => {
  const element = document.activeElement;
  if (element === null || element === document.body) return { tag: 'BODY', className: '', name: '' };
  const labelledBy = element.getAttribute('aria-labelledby');
  const name = element.getAttribute('aria-label')
    || (labelledBy ? labelledBy.split(' ').map((id) => document.getElementById(id)?.textContent ?? '').join(' ') : '')
    || element.textContent;
  const short = name.trim().replace(/\s+/g, ' ');
  return { tag: element.tagName, className: String(element.className), id: element.id, name: short.length > 60 ? `${short.slice(0, 60)}…` : short };
});

export const describeFocus = (f) => f.tag === 'BODY' ? 'BODY' : `${f.tag}${f.id ? '#' + f.id : ''}.${f.className.split(' ').join('.')} "${f.name}"`;

/**
 * Waits until the focused element matches `css` and its text (or name) contains `text`; fails
 * with what had the focus instead.
 */
export async function focusedIs(app, css, text, what) {
  let last = null;
  try {
    await app.waitUntil(async () => {
      last = await focusedElement(app);
      return app.script((selector, wanted) => {
        const element = document.activeElement;
        if (element === null || !element.matches(selector)) return false;
        const shown = `${element.textContent} ${element.getAttribute('aria-label') ?? ''}`;
        return shown.includes(wanted);
      }, css, text);
    }, `${css} "${text}" focused ${what}`, { timeout: 10000 });
  } catch {
    assert.fail(`${what}: the focus should be on ${css} "${text}", it is on ${last ? describeFocus(last) : 'nothing'}`);
  }
  return focusedElement(app);
}

/**
 * The element under `css` showing `text`, and what would announce it: the nearest live region at
 * or above it (role alert, status or log, or aria-live), unless it lies in an inert part of the
 * page, which a screen reader does not read; or else the dialog holding the focus, when the notice
 * is that dialog's description. { shown: false } when no such element is shown.
 */
export const liveRegionOf = (app, css, text) => app.script((selector, wanted) => {
  const element = [...document.querySelectorAll(selector)].find((e) => e.textContent.trim() === wanted);
  if (!element) return { shown: false };
  const region = element.closest('[role="alert"], [role="status"], [role="log"], [aria-live]');
  let live = region === null ? null : (region.getAttribute('aria-live') || region.getAttribute('role'));
  if (live === 'off') live = null;
  const inert = element.closest('[inert]') !== null;
  const dialog = document.activeElement?.closest('[role="dialog"]');
  const describes = dialog != null && element.id !== '' && (dialog.getAttribute('aria-describedby') ?? '').split(' ').includes(element.id);
  if (inert) live = describes ? 'description of the focused dialog' : null;
  return { shown: true, live, inert };
}, css, text);

/**
 * Waits for the notice and notes in `seen` what would announce it; `unannounced(seen)` lists the
 * notices that stand in no live region.
 */
export async function noteNotice(app, css, text, seen) {
  // Read in the same call that finds it: the copy notice goes after two seconds.
  const where = await app.waitUntil(async () => {
    const found = await liveRegionOf(app, css, text);
    return found.shown ? found : null;
  }, `the notice "${text}"`, { timeout: 60000 });
  seen.push({ notice: text, live: where.live, inert: where.inert });
}

export const unannounced = (seen) =>
  seen.filter(({ live }) => !['alert', 'status', 'assertive', 'polite', 'log', 'description of the focused dialog'].includes(live))
    .map(({ notice }) => notice);

/** The accessible name WebKit computes for an element (WebDriver's computed label). */
export const nameOf = (element) => element.getAccessibleName();

/**
 * Every element that clips its overflow (hidden or clip, not a scrolling box) and holds text of
 * its own, measured in its own font: the ink of a line with capital accents and descenders
 * ("ÁÉÍÓÚÑ gjpqy"), set on the element's first baseline, must lie inside the box that clips it.
 * Returns { measured: [class names], cut: [descriptions] }. Heights only: no font width matters.
 */
export const cutLabels = (app) => app.script(() => {
  const PROBE = 'ÁÉÍÓÚÑ gjpqy';
  const context = document.createElement('canvas').getContext('2d');
  const measured = new Set();
  const cut = [];
  for (const element of document.querySelectorAll('body *')) {
    const style = getComputedStyle(element);
    if (!/^(hidden|clip)$/.test(style.overflowY)) continue;
    if (!/^(block|inline-block|list-item|flow-root)$/.test(style.display)) continue;
    const ownText = [...element.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim() !== '');
    if (!ownText || element.getClientRects().length === 0) continue;
    context.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    const ink = context.measureText(PROBE);
    // A zero-size box on the first line sits on its baseline.
    const probe = document.createElement('span');
    probe.style.cssText = 'display:inline-block;width:0;height:0;margin:0;padding:0;border:0';
    element.prepend(probe);
    const baseline = probe.getBoundingClientRect().bottom;
    probe.remove();
    const box = element.getBoundingClientRect();
    const top = box.top + parseFloat(style.borderTopWidth);
    const bottom = box.bottom - parseFloat(style.borderBottomWidth);
    const above = baseline - ink.actualBoundingBoxAscent - top;
    const below = bottom - (baseline + ink.actualBoundingBoxDescent);
    const own = element.className ? `.${String(element.className).split(' ').join('.')}` : '';
    const parent = element.parentElement.className ? `.${String(element.parentElement.className).split(' ')[0]} > ` : '';
    const name = `${parent}${element.tagName.toLowerCase()}${own}`;
    measured.add(name);
    if (above < 0 || below < 0) {
      cut.push(`${name} "${element.textContent.slice(0, 24)}": box ${box.height.toFixed(1)} px, ink ` +
        `${(ink.actualBoundingBoxAscent + ink.actualBoundingBoxDescent).toFixed(1)} px, ` +
        `${above.toFixed(1)} px room above, ${below.toFixed(1)} px below`);
    }
  }
  return { measured: [...measured].sort(), cut };
});
