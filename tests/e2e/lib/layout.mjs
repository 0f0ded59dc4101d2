// Reading the workspace's layout in the real window: what scrolls sideways, which boxes leave their
// containers, and getting around (theme, navigation entry, list row, edit form).
//
//   await assertNoSidewaysOverflow(app, what, [[inner, outer], ...])
//   const stray = await textsOutside(app, scope, cards)   // [] when every text stays in its card
//   await setTheme(app, 'dark'); await clickNav(app, 'Centro de Seguridad')
//   await clickRow(app, name)       // and waits until the detail panel shows it
//   await openEditForm(app, name)   // the row, then Editar; waits until the form holds the record

import assert from 'node:assert/strict';
import { By } from './app.mjs';
import { textOf } from './vault.mjs';

/** Nothing in the page scrolls sideways; every box matching `inner` ends inside its `outer`. */
export async function assertNoSidewaysOverflow(app, what, pairs = []) {
  const found = await app.script((list) => {
    const wide = [];
    for (const element of document.querySelectorAll('*')) {
      const s = getComputedStyle(element);
      const scrolls = element === document.scrollingElement || /(auto|scroll)/.test(s.overflowX);
      if (scrolls && element.scrollWidth > element.clientWidth + 1) {
        wide.push(`${element.className || element.tagName} ${element.scrollWidth} > ${element.clientWidth}`);
      }
    }
    const outside = [];
    for (const [inner, outer] of list) {
      for (const element of document.querySelectorAll(inner)) {
        const box = element.closest(outer).getBoundingClientRect();
        const r = element.getBoundingClientRect();
        if (r.right > box.right + 1 || r.left < box.left - 1) outside.push(`${inner} ${r.left}-${r.right} outside ${box.left}-${box.right}`);
      }
    }
    return { wide, outside };
  }, pairs);
  assert.deepEqual(found, { wide: [], outside: [] }, what);
}

/**
 * Every text under `scope` as it is painted (its line boxes, cut by each box above it that clips)
 * against the nearest box matching `cards` above it: the texts that reach outside, with their
 * painted width, or [] when each stays inside its card.
 */
export function textsOutside(app, scope, cards) {
  return app.script((scopeSelector, cardSelector) => {
    const stray = [];
    for (const root of document.querySelectorAll(scopeSelector)) {
      const texts = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
      while (texts.nextNode()) {
        const node = texts.currentNode;
        if (!node.textContent.trim()) continue;
        const card = node.parentElement.closest(cardSelector);
        if (!card) continue;
        const range = document.createRange();
        range.selectNodeContents(node);
        for (const line of range.getClientRects()) {
          let [left, right] = [line.left, line.right];
          for (let box = node.parentElement; box && box !== card; box = box.parentElement) {
            if (getComputedStyle(box).overflowX === 'visible') continue;
            const r = box.getBoundingClientRect();
            [left, right] = [Math.max(left, r.left), Math.min(right, r.right)];
          }
          const c = card.getBoundingClientRect();
          if (left < c.left - 1 || right > c.right + 1) {
            stray.push(`${node.parentElement.className || node.parentElement.tagName} in ${card.className}: ` +
              `${Math.round(left)}-${Math.round(right)} (${Math.round(right - left)} px) outside ${Math.round(c.left)}-${Math.round(c.right)}`);
          }
        }
      }
    }
    return stray;
  }, scope, cards);
}

export const setTheme = (app, theme) => app.script((t) => document.documentElement.setAttribute('data-theme', t), theme);

export async function clickRow(app, service) {
  const row = await findRow(app, service);
  await row.click();
  await app.waitUntil(async () => (await textOf(app, '.detail-hero h2')) === service, `detail of ${service}`);
}

async function findRow(app, service) {
  for (const row of await app.findAll('.vault-row')) {
    if ((await row.findElement(By.css('.item-info strong')).getAttribute('textContent')) === service) return row;
  }
  throw new Error(`no row ${service}`);
}

export async function openEditForm(app, service) {
  await clickRow(app, service);
  await app.click('.detail-panel .edit-button');
  await app.waitUntil(async () => (await app.value('#service')) === service, `the edit form of ${service}`);
}

export async function clickNav(app, label) {
  for (const item of await app.findAll('.sidebar .nav-item')) {
    if ((await item.getAttribute('textContent')).startsWith(label)) return item.click();
  }
  throw new Error(`no navigation entry ${label}`);
}
