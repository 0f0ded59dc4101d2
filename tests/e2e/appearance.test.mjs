// What the user sees in the real window, read from X's pixels and the computed styles:
// - the dialogs and the narrow detail layer hide the page beneath them (without compositing WebKit
//   paints no background blur, and a translucent box would show the text under it through its own);
// - WebKit's own notices (the form checks) are Spanish whatever the desktop's locale;
// - long unbroken texts stay inside their boxes and nothing scrolls sideways.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { By, Key, withApp } from './lib/app.mjs';
import { SLOW, seedVault, signIn, waitText } from './lib/vault.mjs';
import { assertNoSidewaysOverflow, clickNav, clickRow, setTheme } from './lib/layout.mjs';

// Without a DRI render node the shell never composites, and must say so to the page.
const hasRenderNode = (() => {
  try {
    return readdirSync('/dev/dri').some((name) => name.startsWith('renderD'));
  } catch {
    return false;
  }
})();

const LONG_SERVICE = 'Supercalifragilistico'.repeat(500).slice(0, 10000);
const LONG_HOST = ['a', 'b', 'c', 'd'].map((ch) => ch.repeat(47)).join('.') + '.example';

// A page full of text under the surfaces: a long list whose names run to the end of their rows in
// any font, a collection, long values.
const listed = (n) => `Cuenta de ejemplo ${String(n).padStart(2, '0')} ${'con un nombre que llena su fila '.repeat(4).trim()}`;
const RECORDS = [
  ...Array.from({ length: 24 }, (_, i) => ({
    service: listed(i + 1),
    username: `persona${i + 1}@correo.example`,
    password: `Clave-${i}`,
    url: `https://sitio${i % 3}.example/entrar`, // three domains, so the long one is among the five shown
    notes: '',
    collection: i % 2 ? 'Trabajo' : '',
  })),
  { service: LONG_SERVICE, username: 'largo', password: 'x', url: 'https://largo.example', notes: '', collection: '' },
  { service: 'Dominio largo', username: 'dominio', password: 'y', url: `https://${LONG_HOST}/`, notes: '', collection: '' },
];

/**
 * The box matching `css` and what it paints itself: its text, icons, controls and every descendant
 * with a background, border or shadow (each rectangle grown by 3 px), in page pixels.
 */
function surfaceGeometry(app, css) {
  return app.script((selector) => {
    const box = document.querySelector(selector);
    const grow = (r) => ({ left: r.left - 3, top: r.top - 3, right: r.right + 3, bottom: r.bottom + 3 });
    const own = [];
    const texts = document.createTreeWalker(box, NodeFilter.SHOW_TEXT);
    while (texts.nextNode()) {
      if (!texts.currentNode.textContent.trim()) continue;
      const range = document.createRange();
      range.selectNodeContents(texts.currentNode);
      for (const r of range.getClientRects()) own.push(grow(r));
    }
    for (const element of box.querySelectorAll('*')) {
      const s = getComputedStyle(element);
      if (s.display === 'none' || s.visibility === 'hidden') continue;
      const r = element.getBoundingClientRect();
      const filled = element instanceof SVGElement || /^(IMG|INPUT|BUTTON|SELECT|TEXTAREA)$/.test(element.tagName) ||
        s.backgroundColor !== 'rgba(0, 0, 0, 0)' || s.backgroundImage !== 'none' || s.boxShadow !== 'none';
      if (filled) {
        own.push(grow(r));
        continue;
      }
      // Borders alone: only their bands.
      const side = (name) => (s[`border${name}Style`] !== 'none' ? parseFloat(s[`border${name}Width`]) : 0);
      if (side('Top')) own.push(grow({ ...r.toJSON(), bottom: r.top + side('Top') }));
      if (side('Bottom')) own.push(grow({ ...r.toJSON(), top: r.bottom - side('Bottom') }));
      if (side('Left')) own.push(grow({ ...r.toJSON(), right: r.left + side('Left') }));
      if (side('Right')) own.push(grow({ ...r.toJSON(), left: r.right - side('Right') }));
    }
    return { rect: box.getBoundingClientRect().toJSON(), own, ratio: devicePixelRatio, width: innerWidth, height: innerHeight };
  }, css);
}

/** Points every 3 px inside the box (12 px in from its rounded edges) away from what it paints. */
function freePoints(geometry) {
  const { rect, own } = geometry;
  const points = [];
  for (let y = Math.ceil(rect.top + 12); y < rect.bottom - 12; y += 3) {
    for (let x = Math.ceil(rect.left + 12); x < rect.right - 12; x += 3) {
      if (!own.some((r) => x >= r.left && x <= r.right && y >= r.top && y <= r.bottom)) points.push([x, y]);
    }
  }
  return points;
}

/** How far the colours at `points` stray from their median colour: the 99th percentile and the largest. */
function colourSpread(picture, points, ratio) {
  const colours = points.map(([x, y]) => picture.at(x * ratio, y * ratio));
  const median = [0, 1, 2].map((c) => colours.map((p) => p[c]).sort((a, b) => a - b)[colours.length >> 1]);
  const distances = colours.map((p) => Math.max(...p.map((v, c) => Math.abs(v - median[c])))).sort((a, b) => a - b);
  return { median, p99: distances[Math.floor(distances.length * 0.99)], max: distances[distances.length - 1] };
}

const alphaOf = (colour) => {
  const m = colour.match(/rgba?\(([^)]+)\)/);
  const parts = m ? m[1].split(',').map(Number) : [];
  return parts.length === 4 ? parts[3] : 1;
};

/** The largest colour steps between free points 3 px apart: sharp edges are text or lines. */
function edgeSteps(picture, points, ratio) {
  const free = new Set(points.map(String));
  const steps = [];
  for (const [x, y] of points) {
    for (const [dx, dy] of [[3, 0], [0, 3]]) {
      if (!free.has(String([x + dx, y + dy]))) continue;
      const a = picture.at(x * ratio, y * ratio);
      const b = picture.at((x + dx) * ratio, (y + dy) * ratio);
      steps.push(Math.max(...a.map((v, c) => Math.abs(v - b[c]))));
    }
  }
  steps.sort((a, b) => a - b);
  return { p99: steps[Math.floor(steps.length * 0.99)], max: steps[steps.length - 1] };
}

/**
 * Where the page paints text now, outside `surface` (a selector): the line boxes of its text nodes
 * and the content boxes of its filled fields, each cut by the boxes above it that clip and by the
 * window, in page pixels.
 */
function paintedText(app, surface) {
  return app.script((selector) => {
    const cut = (r, element) => {
      let [left, top, right, bottom] = [Math.max(r.left, 0), Math.max(r.top, 0), Math.min(r.right, innerWidth), Math.min(r.bottom, innerHeight)];
      for (let box = element; box && box !== document.documentElement; box = box.parentElement) {
        const s = getComputedStyle(box);
        if (s.overflowX === 'visible' && s.overflowY === 'visible') continue;
        const b = box.getBoundingClientRect();
        [left, top, right, bottom] = [Math.max(left, b.left), Math.max(top, b.top), Math.min(right, b.right), Math.min(bottom, b.bottom)];
      }
      return right - left >= 1 && bottom - top >= 1 ? { left, top, right, bottom } : null;
    };
    const shown = (element) => element.closest(selector) === null && element.checkVisibility({ visibilityProperty: true, opacityProperty: true });
    const rects = [];
    const texts = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    while (texts.nextNode()) {
      const parent = texts.currentNode.parentElement;
      if (!texts.currentNode.textContent.trim() || !parent || !shown(parent)) continue;
      const range = document.createRange();
      range.selectNodeContents(texts.currentNode);
      for (const r of range.getClientRects()) rects.push(cut(r, parent));
    }
    for (const field of document.querySelectorAll('input, textarea')) {
      if (!field.value || !shown(field) || /^(checkbox|radio|hidden|range|color)$/.test(field.type)) continue;
      const r = field.getBoundingClientRect();
      const s = getComputedStyle(field);
      const inset = (side) => parseFloat(s[`padding${side}`]) + parseFloat(s[`border${side}Width`]);
      rects.push(cut({ left: r.left + inset('Left'), top: r.top + inset('Top'), right: r.right - inset('Right'), bottom: r.bottom - inset('Bottom') }, field));
    }
    return rects.filter(Boolean);
  }, surface);
}

function samePicture(a, b) {
  if (a.width !== b.width || a.height !== b.height) return false;
  for (let y = 0; y < a.height; y++) {
    for (let x = 0; x < a.width; x++) {
      const [p, q] = [a.at(x, y), b.at(x, y)];
      if (p[0] !== q[0] || p[1] !== q[1] || p[2] !== q[2]) return false;
    }
  }
  return true;
}

/**
 * The page's picture and where its text lies, just before `surface` opens over it. X can lag behind
 * the page by a frame or two, so the picture is taken until two in a row agree.
 */
async function beforeSurface(app, surface, name) {
  let picture = await app.pixels(name);
  for (let previous = null; !previous || !samePicture(previous, picture);) {
    previous = picture;
    picture = await app.pixels(name);
  }
  return { picture, text: await paintedText(app, surface) };
}

/**
 * The surface `css` (already shown) keeps the page's text out of its own. `before` is the page as
 * it was just before the surface opened (beforeSurface): its picture and where its text lay. The
 * points of the surface's free interior that lay over that text must have shown it (the caller puts
 * text there on purpose); then, without background blur (the root element says so), the whole free
 * interior stays within a small colour distance of its background, which is opaque; with the blur
 * painted, what shows of the page has no sharp edges.
 */
async function assertOpaque(app, css, before, what) {
  const geometry = await surfaceGeometry(app, css);
  const points = freePoints(geometry);
  assert.ok(points.length > 500, `${what}: only ${points.length} free points to look at`);
  // Opening the surface must not have moved the page: beneath it the text lies where the picture
  // before shows it.
  const beneath = (rects) => rects.filter((r) => r.left < geometry.rect.right && r.right > geometry.rect.left &&
    r.top < geometry.rect.bottom && r.bottom > geometry.rect.top);
  const text = beneath(before.text);
  assert.deepEqual(beneath(await paintedText(app, css)), text, `${what}: the page moved when the surface opened`);
  const overText = points.filter(([x, y]) => text.some((r) => x >= r.left && x < r.right && y >= r.top && y < r.bottom));
  assert.ok(overText.length >= 100,
    `${what}: only ${overText.length} free points over the page's text (the check puts text there; see ${before.picture.file})`);
  const under = colourSpread(before.picture, overText, geometry.ratio);
  console.log(`# ${what}: ${points.length} free points, ${overText.length} over the page's text, spread there ${JSON.stringify(under)}`);
  assert.ok(under.max > 60, `${what}: the page's text under the surface shows no ink (spread ${JSON.stringify(under)}); see ${before.picture.file}`);
  // X can still hold the frame before the surface opened: wait for one that differs there.
  let picture = await app.pixels(what);
  for (let i = 0; i < 100 && points.every(([x, y]) => String(picture.at(x, y)) === String(before.picture.at(x, y))); i++) {
    await sleep(300);
    picture = await app.pixels(what);
  }
  assert.deepEqual([picture.width, picture.height], [geometry.width, geometry.height].map((v) => Math.round(v * geometry.ratio)),
    `${what}: the picture is the page`);
  const flat = await app.script(() => document.documentElement.getAttribute('data-backdrop-blur') === 'off');
  if (!flat) {
    // (A composited view reaches X late, so the picture before is not relied on here.)
    const edges = edgeSteps(picture, points, geometry.ratio);
    assert.ok(edges.p99 <= 12 && edges.max <= 30, `${what}: sharp edges of the page show through (${JSON.stringify(edges)}); see ${picture.file}`);
    return;
  }
  const shown = colourSpread(picture, points, geometry.ratio);
  assert.ok(shown.p99 <= 12 && shown.max <= 24,
    `${what}: the page shows through (spread ${JSON.stringify(shown)}, beneath ${JSON.stringify(under)}); see ${picture.file}`);
  const styles = await app.script((selector) => {
    const overlay = document.querySelector('.modal-overlay');
    return {
      background: getComputedStyle(document.querySelector(selector)).backgroundColor,
      overlay: overlay ? getComputedStyle(overlay).backgroundColor : null,
    };
  }, css);
  assert.ok(alphaOf(styles.background) >= 0.96, `${what}: background ${styles.background}`);
  if (styles.overlay) assert.ok(alphaOf(styles.overlay) >= 0.6, `${what}: overlay ${styles.overlay}`);
}

test('dialogs and the narrow detail layer hide the page, long texts stay in their boxes, notices are Spanish', { timeout: 6 * 60 * 1000 }, () =>
  // LANG=C.UTF-8: the locale of a desktop without Spanish; the narrow layout needs the lowered minimum.
  withApp({ name: 'appearance', env: { LANG: 'C.UTF-8', LC_ALL: '', BRINDLEX_E2E_MIN_SIZE: '600x500' } }, async (app) => {
    const uri = await seedVault(app, { records: RECORDS, collections: [{ name: 'Trabajo', color: 'blue' }] });
    await app.driver.manage().window().setRect({ width: 1000, height: 700 }).catch(() => {});
    await signIn(app, uri);
    const flag = await app.script(() => document.documentElement.getAttribute('data-backdrop-blur'));
    if (!hasRenderNode) assert.equal(flag, 'off', 'without a GPU the page is told that nothing is blurred');

    // Long texts: the 10,000-character name in the detail panel, the 200-character domain in the
    // list and the security centre; in both themes, nothing scrolls sideways.
    await clickRow(app, LONG_SERVICE);
    await app.waitUntil(() => app.script(() => document.querySelector('.detail-hero h2').textContent.length === 10000), 'the long name in the detail panel');
    await assertNoSidewaysOverflow(app, 'the long name', [['.detail-hero h2', '.detail-panel'], ['.vault-row .item-info', '.content-area']]);
    const heading = await app.script(() => document.querySelector('.detail-hero h2').getBoundingClientRect().height);
    assert.ok(heading < 100, `the long name takes a few lines, not ${heading} px`);
    await app.screenshot('long-name');
    await clickRow(app, 'Dominio largo');
    await waitText(app, '.detail-hero h2', 'Dominio largo');
    await assertNoSidewaysOverflow(app, 'the long domain', [['.detail-hero p', '.detail-panel'], ['.item-domain', '.vault-row']]);
    await clickNav(app, 'Centro de Seguridad');
    await waitText(app, '.domains-list .domain-name', LONG_HOST);
    for (const theme of ['light', 'dark']) {
      await setTheme(app, theme);
      await assertNoSidewaysOverflow(app, `the security centre, ${theme}`,
        [['.domain-count', '.domains-list'], ['.domain-name', '.domains-list'], ['.domains-list', '.content-area']]);
      // Scrolls the middle column alone (scrollIntoView would also shift the clipped window).
      await app.script(() => {
        const area = document.querySelector('.content-area');
        area.scrollTop += document.querySelector('.domains-list').getBoundingClientRect().top - area.getBoundingClientRect().top - 200;
      });
      await app.screenshot(`security-long-domain-${theme}`);
    }
    await setTheme(app, 'light');
    await clickNav(app, 'Todos');
    await app.waitFor('.content-area .vault-row', { visible: true });

    // The collection-deletion dialog over the list, in both themes.
    for (const theme of ['light', 'dark']) {
      await setTheme(app, theme);
      const before = await beforeSurface(app, '.modal', `list-${theme}`);
      const row = (await app.findAll('.sidebar .collection-row'))[0];
      await app.driver.actions().move({ origin: row }).perform();
      await row.findElement(By.css('.collection-delete')).click();
      await app.waitFor('.modal', { visible: true });
      await assertOpaque(app, '.modal', before, `collection-dialog-${theme}`);
      await app.click('.modal .btn-secondary');
      await app.waitGone('.modal');
    }
    await setTheme(app, 'light');

    // The edit form: WebKit's own check notices, then Eliminar's dialog over the form.
    await clickRow(app, RECORDS[2].service);
    await app.click('.detail-panel .edit-button');
    await app.waitFor('.credential-form #url', { visible: true });
    await app.type('#service', Key.chord(Key.CONTROL, 'a') + Key.BACK_SPACE, { clear: false });
    await app.waitUntil(async () => (await app.value('#service')) === '', 'the service field emptied');
    await app.type('#url', 'sitio sin esquema');
    const notices = await app.script(() => [document.querySelector('#service').validationMessage, document.querySelector('#url').validationMessage]);
    assert.notEqual(notices[0], 'Fill out this field');
    assert.match(notices[0], /campo/i, `the notice of an empty required field: ${notices[0]}`);
    assert.notEqual(notices[1], 'Enter a URL');
    assert.match(notices[1], /^(Introduzca|Introduce|Escriba|Escribe) (un|una) URL/i, `the notice of an address: ${notices[1]}`);
    // Text under the dialog on purpose: a long address, and notes whose lines fill their box.
    await app.type('#url', `https://sitio.example/${'una-ruta-muy-larga/'.repeat(20)}`);
    await app.type('#notes', 'Una nota larga que llena cada linea de su caja de texto. '.repeat(12));
    for (const theme of ['light', 'dark']) {
      await setTheme(app, theme);
      // The notes in the middle of the window, where the dialog opens; the form column alone scrolls.
      await app.script(() => {
        const notes = document.querySelector('#notes');
        let area = notes.parentElement;
        while (area && !/(auto|scroll)/.test(getComputedStyle(area).overflowY)) area = area.parentElement;
        const r = notes.getBoundingClientRect();
        if (area) area.scrollTop += (r.top + r.bottom) / 2 - innerHeight / 2;
      });
      const before = await beforeSurface(app, '.modal', `edit-form-${theme}`);
      // Opened by the button's own click, so nothing scrolls the form beneath (a driver's click
      // scrolls its target into view first).
      await app.script(() => document.querySelector('.form-actions .btn-danger').click());
      await app.waitFor('.modal', { visible: true });
      await assertOpaque(app, '.modal', before, `delete-credential-dialog-${theme}`);
      await app.press(Key.ESCAPE);
      await app.waitGone('.modal');
    }
    await setTheme(app, 'light');
    await app.click('.content-header .btn-icon');
    await app.waitFor('.workspace', { visible: true });

    // The narrow window (≤ 900 px): the detail layer covers the sidebar's texts.
    await app.driver.manage().window().setRect({ width: 860, height: 650 });
    await app.waitUntil(async () => {
      const [page, shown] = [await app.script(() => [innerWidth, innerHeight]), await app.window()];
      return page[0] <= 900 && shown && page[0] === shown.width && page[1] === shown.height;
    }, 'a page of at most 900 px filling the window', SLOW);
    for (const theme of ['light', 'dark']) {
      await setTheme(app, theme);
      // The row clicks above opened the layer for narrow windows; it stays open until Volver.
      if (await app.exists('.detail-panel.mobile-open')) {
        await app.click('.detail-panel .detail-back');
        await app.waitGone('.detail-panel.mobile-open');
      }
      const before = await beforeSurface(app, '.detail-panel.mobile-open', `narrow-list-${theme}`);
      await clickRow(app, RECORDS[4].service);
      await app.waitFor('.detail-panel.mobile-open', { visible: true });
      await assertOpaque(app, '.detail-panel.mobile-open', before, `narrow-detail-${theme}`);
      await app.click('.detail-panel .detail-back');
      await app.waitGone('.detail-panel.mobile-open');
    }
  }));

test("WebKit's own notices are Spanish under other desktop locales", { timeout: 3 * 60 * 1000 }, async () => {
  // Plain C (where gettext ignores LANGUAGE), a locale this machine does not have, another language.
  for (const env of [{ LC_ALL: 'C' }, { LANG: 'en_US.UTF-8', LC_ALL: '', LANGUAGE: 'en_US:en' }, { LANG: 'C.UTF-8', LC_ALL: '', LANGUAGE: 'de' }]) {
    await withApp({ name: 'notices', env }, async (app) => {
      await app.waitForText('.statusbar', 'bloqueada', SLOW);
      const notices = await app.script(() => {
        const required = document.createElement('input');
        required.required = true;
        const address = document.createElement('input');
        address.type = 'url';
        address.value = 'sin esquema';
        return [required.validationMessage, address.validationMessage];
      });
      assert.ok(!notices.includes('Fill out this field') && !notices.includes('Enter a URL'), `${JSON.stringify(env)}: ${notices}`);
      assert.match(notices[0], /campo/i, JSON.stringify(env));
      assert.match(notices[1], /URL/, JSON.stringify(env));
    });
  }
});
