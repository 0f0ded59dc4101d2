// The keyboard alone reaches and scrolls every area that outgrows its box, in the real window at
// its first size: the security centre's column down to its last section, the settings page down to
// "Acerca de", the detail panel down to its footer, the sidebar down to its status line and a long
// list down to its last row and back.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Key, withApp } from './lib/app.mjs';
import { SLOW, pageBatch, seedVault, signIn, waitText } from './lib/vault.mjs';
import { clickNav, clickRow } from './lib/layout.mjs';
import { describeFocus, focusedElement, nameOf } from './lib/a11y.mjs';

const COLLECTIONS = Array.from({ length: 24 }, (_, i) => ({ name: `Colección ${String(i + 1).padStart(2, '0')}`, color: 'blue' }));
const RECORDS = ['Banco', 'Correo', 'Tienda', 'Foro', 'Nube', 'Juegos'].map((service, i) => ({
  service, username: `persona${i}`, password: i % 2 ? 'corta' : `Larga#Clave${i}2026`,
  url: `https://sitio${i % 3}.example/`, notes: '', collection: COLLECTIONS[i].name,
}));

/** Scroll position, range and size of the box `css`. */
const scrollOf = (app, css) => app.script((selector) => {
  const box = document.querySelector(selector);
  return { top: box.scrollTop, max: box.scrollHeight - box.clientHeight, height: box.clientHeight, content: box.scrollHeight };
}, css);

/** Whether the element `css` lies wholly inside the visible part of the scrolling box `scroller`. */
const shownIn = (app, css, scroller) => app.script((selector, outer) => {
  const r = document.querySelector(selector).getBoundingClientRect();
  const box = document.querySelector(outer).getBoundingClientRect();
  return r.top >= box.top - 1 && r.bottom <= box.bottom + 1;
}, css, scroller);

/**
 * Presses `key` on the focused element and waits until the box `css` has scrolled as `reached`
 * says; fails with where it stayed.
 */
async function pressAndScroll(app, key, css, reached, what) {
  const before = await scrollOf(app, css);
  await app.press(key);
  let now = before;
  try {
    await app.waitUntil(async () => reached((now = await scrollOf(app, css)), before), what);
  } catch {
    assert.fail(`${what}: ${css} stayed at ${now.top} of ${now.max} (from ${before.top}); focus on ${describeFocus(await focusedElement(app))}`);
  }
  return now;
}

const atEnd = (now) => now.top >= now.max - 1;
const moved = (now, before) => now.top > before.top;

/** Tab from the focused element: the next stop is the box `css`, focusable and named `name`. */
async function tabReaches(app, css, name, what) {
  await app.press(Key.TAB);
  const focus = await focusedElement(app);
  const isBox = await app.script((selector) => document.activeElement === document.querySelector(selector), css);
  assert.ok(isBox, `${what}: Tab should reach ${css}, it reached ${describeFocus(focus)}`);
  assert.equal(await nameOf(await app.find(css)), name, `${what}: the name of ${css}`);
}

test('every area that outgrows its box is reached and scrolled with the keyboard alone', { timeout: 5 * 60 * 1000 }, () =>
  withApp({ name: 'keyboard-scroll' }, async (app) => {
    const uri = await seedVault(app, { records: RECORDS, collections: COLLECTIONS });
    await signIn(app, uri);
    await app.waitFor('.vault-row', { visible: true });
    const seen = {};
    const wrong = [];
    // Each area is checked on its own; a failure is noted and the next area is still checked.
    const area = async (what, check) => {
      try {
        await check();
      } catch (error) {
        wrong.push(`${what}: ${error.message}`);
      }
    };

    // The security centre: from the sidebar's last control into the column, then down to its end.
    await area('security centre', async () => {
      await clickNav(app, 'Centro de Seguridad');
      await app.waitFor('.security-center', { visible: true });
      const column = '.content-area';
      seen.security = await scrollOf(app, column);
      assert.ok(seen.security.max > 0, `the security centre outgrows its column (${JSON.stringify(seen.security)})`);
      assert.equal(await shownIn(app, '.domains-list', column), false, 'the last section starts out of sight');
      await app.script(() => document.querySelector('.sidebar-bottom .nav-item').focus());
      await tabReaches(app, column, 'Centro de Seguridad', 'Tab after Configuración');
      await pressAndScroll(app, Key.PAGE_DOWN, column, moved, 'PageDown');
      await pressAndScroll(app, Key.END, column, atEnd, 'End');
      await waitText(app, '.security-section h2', 'Dominios Más Frecuentes');
      assert.equal(await shownIn(app, '.domains-list', column), true, '"Dominios Más Frecuentes" in sight after End');
      await pressAndScroll(app, Key.HOME, column, (now) => now.top === 0, 'Home');
    });

    // The detail panel, with more collections to pick from than it has room for: from the list's
    // last row into the panel, then down to its footer.
    await area('detail panel', async () => {
      await clickNav(app, 'Todos');
      await app.waitFor('.vault-row', { visible: true });
      await clickRow(app, 'Juegos');
      await waitText(app, '.detail-hero h2', 'Juegos');
      await app.script(() => [...document.querySelectorAll('.vault-row')].pop().focus());
      seen.detail = await scrollOf(app, '.detail-panel');
      assert.ok(seen.detail.max > 0, `the detail panel outgrows its column (${JSON.stringify(seen.detail)})`);
      await tabReaches(app, '.detail-panel', 'DETALLES', 'Tab after the last row');
      await pressAndScroll(app, Key.END, '.detail-panel', atEnd, 'End');
      assert.equal(await shownIn(app, '.detail-footer', '.detail-panel'), true, 'the footer in sight after End');
    });

    // The sidebar, with more collections than it has room for: from its first control down to its
    // status line.
    await area('sidebar', async () => {
      seen.sidebar = await scrollOf(app, '.sidebar');
      assert.ok(seen.sidebar.max > 0, `the sidebar outgrows its column (${JSON.stringify(seen.sidebar)})`);
      await app.script(() => document.querySelector('.nav-list .nav-item').focus());
      await pressAndScroll(app, Key.END, '.sidebar', atEnd, 'End');
      assert.equal(await shownIn(app, '.sync-status', '.sidebar'), true, '"Sincronizado" in sight after End');
    });

    // The settings page: opened from the keyboard, then down to "Acerca de".
    await area('settings page', async () => {
      await app.script(() => document.querySelector('.sidebar-bottom .nav-item').focus());
      await app.press(Key.ENTER);
      await app.waitFor('.settings-page', { visible: true });
      seen.settings = await scrollOf(app, '.app-content');
      seen.settingsFocus = describeFocus(await focusedElement(app));
      assert.ok(seen.settings.max > 0, `the settings page outgrows the window (${JSON.stringify(seen.settings)})`);
      await pressAndScroll(app, Key.END, '.app-content', atEnd, 'End');
      assert.equal(await shownIn(app, '.settings-about', '.app-content'), true, '"Acerca de" in sight after End');
    });

    // A list long enough to be drawn a window at a time: End from its first row scrolls the column
    // to the end, and the focus, whose row leaves the window, stays in the column.
    await area('long list', async () => {
      const calls = Array.from({ length: 80 }, (_, i) => ['cmd_add_credential', {
        req: { service: `Registro ${String(i).padStart(3, '0')}`, username: 'u', password: 'p', url: '', notes: '', collection: '' },
      }]);
      assert.ok((await pageBatch(app, calls)).ok, 'the records were added');
      await app.reload();
      await app.waitFor('.workspace .vault-row', { ...SLOW, visible: true });
      await app.script(() => document.querySelector('.vault-row').focus());
      seen.list = await scrollOf(app, '.content-area');
      await pressAndScroll(app, Key.END, '.content-area', atEnd, 'End');
      seen.listFocus = describeFocus(await focusedElement(app));
      await pressAndScroll(app, Key.HOME, '.content-area', (now) => now.top === 0, 'Home after End');
    });

    console.log(`scrolling areas: ${JSON.stringify(seen)}`);
    assert.deepEqual(wrong, []);
  }));
