// The workspace in the real window: a vault seeded through the page's own command channel, then the
// user's road through it with real WebDriver clicks and typing — filters, search, the detail panel's
// reveal and copy, favourites, a collection made, assigned and deleted, the security centre checked
// against figures computed here, the dark theme and the narrow layout — and a vault of 10,000
// credentials searched key by key. (The page's timings with such a vault are measured in
// bench/window/frames.mjs.)

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By, Key, withApp } from './lib/app.mjs';
import { SLOW, ok, seedVault, signIn, textOf, waitText } from './lib/vault.mjs';
import { clickNav, clickRow } from './lib/layout.mjs';

const DAY = 86400;

const SEED_COLLECTIONS = [
  { name: 'Trabajo', color: 'blue' },
  { name: 'Finanzas', color: 'green' },
];

// Two strong passwords, one reused weak one, one more weak one; addresses with and without a scheme.
const SEED = [
  { service: 'GitHub', username: 'dev@example.com', password: 'Gh#Strong-2024x', url: 'https://www.github.com/login', notes: '', collection: 'Trabajo', favorite: true },
  { service: 'Banco Nación', username: 'titular', password: '1234', url: 'https://banco.example', notes: 'clave del cajero', collection: 'Finanzas', favorite: false },
  { service: 'Netflix', username: 'familia', password: '1234', url: '', notes: 'zafiro', collection: '', favorite: true },
  { service: 'Correo', username: 'yo@correo.example', password: 'Mail#Strong-99z', url: 'correo.example', notes: '', collection: 'Trabajo', favorite: false },
  { service: 'Wiki', username: '', password: 'wiki-pass', url: 'https://wiki.example/x', notes: '', collection: '', favorite: false },
];

/** With BRINDLEX_E2E_TRACE set, says which WebDriver call is still waiting every 5 s. */
function traceSlowCalls(app) {
  if (!process.env.BRINDLEX_E2E_TRACE) return;
  for (const name of ['script', 'asyncScript', 'find', 'findAll', 'text', 'click', 'type', 'screenshot', 'command', 'exists']) {
    const original = app[name].bind(app);
    app[name] = async (...args) => {
      const start = Date.now();
      const timer = setInterval(() => console.log(`# still in ${name}(${String(args[0]).slice(0, 60)}) after ${Date.now() - start} ms`), 5000);
      try {
        return await original(...args);
      } finally {
        clearInterval(timer);
      }
    };
  }
}

function bulkRecord(i) {
  const groups = ['Trabajo', 'Finanzas', '', ''];
  return {
    service: `Servicio ${String(i).padStart(5, '0')}`,
    username: `usuario${i}@example.com`,
    password: `Clave#${i}-Segura`,
    url: i % 3 === 0 ? '' : `https://www.sitio${i % 400}.example/login`,
    notes: i % 5 === 0 ? `nota ${i}` : '',
    collection: groups[i % groups.length],
  };
}

const rowNames = (app) =>
  app.script(() => [...document.querySelectorAll('.vault-row .item-info strong')].map((e) => e.textContent));

async function rowsAre(app, expected, what) {
  await app.waitUntil(async () => JSON.stringify(await rowNames(app)) === JSON.stringify(expected), what).catch(async (error) => {
    error.message += ` — rows now ${JSON.stringify(await rowNames(app))}`;
    throw error;
  });
}

const navCount = (app, label) =>
  app.script((l) => {
    const item = [...document.querySelectorAll('.sidebar .nav-item')].find((b) => b.textContent.startsWith(l));
    return item && item.querySelector('small') ? item.querySelector('small').textContent : null;
  }, label);

async function collectionRow(app, name) {
  for (const row of await app.findAll('.sidebar .collection-row')) {
    const label = await row.findElement(By.css('.collection span:not(.collection-dot)')).getAttribute('textContent');
    if (label === name) return row;
  }
  return null;
}

async function detailTitle(app) {
  return app.script(() => {
    const title = document.querySelector('.detail-panel .detail-hero h2');
    return title ? title.textContent : null;
  });
}

/** The figures the security centre should show for `records`, computed from its rules. */
function expectedSecurity(records, now = Date.now() / 1000) {
  const symbols = '!@#$%^&*()_+-=[]{};\':"\\|,.<>/?';
  const strongTest = (p) =>
    p.length >= 12 && /[A-Z]/.test(p) && /[a-z]/.test(p) && /[0-9]/.test(p) && [...p].some((ch) => symbols.includes(ch));
  const total = records.length;
  const strong = records.filter((r) => strongTest(r.password)).length;
  const unique = new Set(records.map((r) => r.password)).size;
  const stale = records.filter((r) => now - r.updated_at > 90 * DAY).length;
  const collections = new Set(records.map((r) => r.collection).filter((c) => c && c.trim() !== '')).size;
  const score = total === 0 ? 0 : Math.round((strong / total) * 100 * 0.4 + (unique / total) * 100 * 0.3 + ((total - stale) / total) * 100 * 0.3);
  const label = score >= 80 ? 'Excelente' : score >= 60 ? 'Buena' : score >= 40 ? 'Regular' : 'Débil';
  return {
    total, strong, weak: total - strong, unique, reused: total - unique, collections, score, label,
    withUrl: records.filter((r) => r.url).length,
    withUser: records.filter((r) => r.username).length,
    favorites: records.filter((r) => r.favorite).length,
  };
}

test('the workspace walk in the real window', { timeout: 10 * 60 * 1000 }, (t) =>
  withApp({ name: 'workspace' }, async (app) => {
    traceSlowCalls(app);
    const uri = await seedVault(app, { records: SEED, collections: SEED_COLLECTIONS });
    await signIn(app, uri);
    // Each step is a subtest, so a failure names its step; the later steps still run, on the
    // window as the failed one left it.
    const step = (name, body) => t.test(name, { timeout: 3 * 60 * 1000 }, body);
    const all = ['Banco Nación', 'Correo', 'GitHub', 'Netflix', 'Wiki'];

    await step('1. every credential in the order the session holds them, the counts in the sidebar', async () => {
      await rowsAre(app, all, 'the seeded rows');
      assert.equal(await navCount(app, 'Todos'), '5');
      assert.equal(await navCount(app, 'Favoritos'), '2');
      await app.waitUntil(async () => (await collectionRow(app, 'Finanzas')) !== null, 'the collections');
      assert.equal(await detailTitle(app), 'Banco Nación');
      await app.screenshot('workspace');
    });

    await step('2. the favourites, then a collection', async () => {
      await clickNav(app, 'Favoritos');
      await rowsAre(app, ['GitHub', 'Netflix'], 'the favourites');
      assert.equal(await textOf(app, '.content-header h1'), 'Favoritos');
      await app.screenshot('favorites');

      await (await collectionRow(app, 'Trabajo')).findElement(By.css('.collection')).click();
      await rowsAre(app, ['Correo', 'GitHub'], 'the collection Trabajo');
      assert.equal(await textOf(app, '.content-header h1'), 'Trabajo');
      assert.equal(await textOf(app, '.content-header .subtitle'), '2 credenciales en esta colección');
      await app.screenshot('collection');
    });

    await step('3. a search over service, user name and address; the notes are not searched', async () => {
      await clickNav(app, 'Todos');
      const search = await app.find('input[aria-label="Buscar en tu bóveda"]');
      await app.type(search, 'banco');
      await rowsAre(app, ['Banco Nación'], 'a search by service');
      await app.type(search, 'FAMILIA');
      await rowsAre(app, ['Netflix'], 'a search by user name');
      await app.type(search, 'wiki.example');
      await rowsAre(app, ['Wiki'], 'a search by address');
      await app.type(search, 'zafiro');
      await waitText(app, '.content-area .empty-state h2', 'No hay credenciales');
      assert.deepEqual(await rowNames(app), []);
      assert.equal(await app.exists('.detail-panel .detail-hero'), false);
      await app.screenshot('search-notes-not-searched');
      await app.type(search, `${Key.CONTROL}a${Key.NULL}${Key.BACK_SPACE}`, { clear: false });
      await rowsAre(app, all, 'the list after clearing the search');
    });

    await step('4. a row chosen; its password revealed, and masked again after its ten seconds', async () => {
      await clickRow(app, 'Banco Nación');
      await app.waitUntil(async () => (await detailTitle(app)) === 'Banco Nación', 'the detail panel');
      assert.equal(await textOf(app, '.detail-panel .password-masked'), '••••••••••••');
      const revealedAt = Date.now();
      await app.click('.detail-panel button[title="Mostrar"]');
      await app.waitFor('.detail-panel button[title="Ocultar"]');
      assert.equal(await app.exists('.detail-panel .password-masked'), false);
      await waitText(app, '.detail-panel .field-content strong', '1234');
      await app.screenshot('password-revealed');
      await app.waitFor('.detail-panel .password-masked', { timeout: 20000 });
      const maskedAfter = Date.now() - revealedAt;
      assert.ok(maskedAfter >= 9000, `masked again after ${maskedAfter} ms`);
    });

    await step('5. the user name copied and read back from the clipboard', async () => {
      await app.click('.detail-panel button[title="Copiar usuario"]');
      await waitText(app, '.copy-toast', 'Copiado');
      await app.screenshot('copied');
      assert.equal(await readClipboard(app), 'titular');
      await app.waitGone('.copy-toast', { timeout: 5000 });
    });

    await step('6. a favourite more: the count follows', async () => {
      await app.clickButton('Agregar a favoritos');
      await waitText(app, '.detail-panel .favorite-button.active', 'Quitar de favoritos');
      await app.waitUntil(async () => (await navCount(app, 'Favoritos')) === '3', 'three favourites');
    });

    await step('7. a new collection from the sidebar, assigned in the picker, then deleted after the question', async () => {
      await app.click('.sidebar button[aria-label="Agregar colección"]');
      const nameField = await app.find('.new-collection-sidebar input');
      assert.equal(await app.script(() => document.activeElement === document.querySelector('.new-collection-sidebar input')), true);
      await nameField.sendKeys('  Viajes  ', Key.ENTER);
      await app.waitGone('.new-collection-sidebar input');
      await app.waitUntil(async () => (await collectionRow(app, 'Viajes')) !== null, 'the new collection');

      await clickRow(app, 'Wiki');
      await app.waitUntil(async () => (await detailTitle(app)) === 'Wiki', 'Wiki in the panel');
      for (const option of await app.findAll('.detail-panel .collection-option')) {
        if ((await option.getAttribute('textContent')) === 'Viajes') await option.click();
      }
      await waitText(app, '.detail-panel .collection-option.active', 'Viajes');
      await app.waitUntil(async () => (await (await collectionRow(app, 'Viajes')).findElement(By.css('small')).getAttribute('textContent')) === '1', 'Viajes counts one');
      await app.screenshot('collection-assigned');

      const binOf = async (name) => {
        const row = await collectionRow(app, name);
        // The bin shows on hover.
        await app.driver.actions().move({ origin: row }).perform();
        return row.findElement(By.css('.collection-delete'));
      };
      await (await binOf('Viajes')).click();
      await waitText(app, '.modal', '¿Eliminar colección "Viajes"? Las credenciales no se eliminan.');
      await app.screenshot('delete-collection-question');
      await app.click('.modal .btn-secondary');
      await app.waitGone('.modal');
      assert.notEqual(await collectionRow(app, 'Viajes'), null);

      await (await binOf('Viajes')).click();
      await app.waitFor('.modal .btn-danger');
      await app.click('.modal .btn-danger');
      await app.waitGone('.modal');
      await app.waitUntil(async () => (await collectionRow(app, 'Viajes')) === null, 'Viajes deleted');
      // The records keep the deleted name until the list is loaded again: the picker marks nothing.
      assert.equal(await app.exists('.detail-panel .collection-option.active'), false);
    });

    await step('8. the security centre, against the figures computed from the records the page holds', async () => {
      const records = (await ok(app, 'cmd_get_credentials', {})).map((r) => ({
        ...r,
        // The page still carries the deleted collection's name for Wiki.
        collection: r.service === 'Wiki' ? 'Viajes' : r.collection,
      }));
      const expected = expectedSecurity(records);
      await clickNav(app, 'Centro de Seguridad');
      await app.waitFor('.security-center', { visible: true });
      assert.equal(await textOf(app, '.score-number'), String(expected.score));
      assert.equal(await textOf(app, '.score-label'), expected.label);
      const cards = await app.script(() =>
        Object.fromEntries([...document.querySelectorAll('.security-card')].map((c) => [c.querySelector('.card-label').textContent, c.querySelector('.card-value').textContent])),
      );
      assert.deepEqual(cards, {
        Credenciales: String(expected.total),
        'Contraseñas únicas': String(expected.unique),
        'Contraseñas reusadas': String(expected.reused),
        Colecciones: String(expected.collections),
    });
    const strength = await app.script(() => [...document.querySelectorAll('.strength-count')].map((e) => e.textContent));
    assert.deepEqual(strength, [String(expected.strong), '0', String(expected.weak)]);
    const org = await app.script(() => [...document.querySelectorAll('.org-stat')].map((e) => e.textContent));
    assert.deepEqual(org, [`${expected.withUrl} con URL`, `${expected.withUser} con usuario`, `${expected.favorites} favoritos`]);
    const scoreColour = await app.script(() => getComputedStyle(document.querySelector('.score-circle')).borderTopColor);
    const themeColour = await app.script((name) => {
      const probe = document.createElement('div');
      probe.style.color = `var(${name})`;
      document.body.appendChild(probe);
      const colour = getComputedStyle(probe).color;
      probe.remove();
      return colour;
    }, expected.score >= 70 ? '--color-success' : expected.score >= 40 ? '--color-warning' : '--color-danger');
    assert.equal(scoreColour, themeColour);
    await app.screenshot('security-centre');
    });

    await step('9. the dark theme, chosen on the settings page, changes the backdrop', async () => {
      await app.click('.sidebar .sidebar-bottom .nav-item');
      await app.waitFor('.settings-page', { visible: true });
      await app.clickButton('Oscuro');
      await app.waitUntil(async () => (await app.script(() => document.documentElement.getAttribute('data-theme'))) === 'dark', 'the dark theme');
      await app.click('.settings-header .icon-button');
      await app.waitFor('.workspace', { visible: true });
      const backdrop = await app.script(() => ({
        // Without compositing the backdrop's gradients are painted by its before-layer.
        shell: ['', '::before'].map((layer) => getComputedStyle(document.querySelector('.desktop-shell'), layer || null).backgroundImage).join(' '),
        discOne: getComputedStyle(document.querySelector('.ambient-one')).backgroundColor,
        discTwo: getComputedStyle(document.querySelector('.ambient-two')).backgroundColor,
        page: getComputedStyle(document.body).backgroundColor,
      }));
      assert.match(backdrop.shell, /rgb\(15, 17, 23\)/);
      assert.match(backdrop.shell, /rgb\(21, 24, 34\)/);
      assert.equal(backdrop.discOne, 'rgb(42, 90, 154)');
      assert.equal(backdrop.discTwo, 'rgb(106, 58, 154)');
      assert.equal(backdrop.page, 'rgb(15, 17, 23)');
      await app.screenshot('dark-workspace');
      await clickNav(app, 'Centro de Seguridad');
      await app.waitFor('.security-center', { visible: true });
      await app.screenshot('dark-security-centre');
      await clickNav(app, 'Todos');
    });
  }));

/** Reads the clipboard through the page, from a click so the read counts as the user's. */
async function readClipboard(app) {
  const direct = await app.asyncScript(function (done) {
    navigator.clipboard.readText().then((t) => done({ ok: true, text: t }), (e) => done({ ok: false, error: String(e) }));
  });
  if (direct.ok) return direct.text;
  await app.script(() => {
    const button = document.createElement('button');
    button.id = 'e2e-read-clipboard';
    button.textContent = 'leer';
    button.style.cssText = 'position:fixed;left:0;top:0;z-index:9999';
    button.addEventListener('click', () => {
      navigator.clipboard.readText().then(
        (t) => { button.dataset.text = t; button.dataset.done = '1'; },
        (e) => { button.dataset.error = String(e); button.dataset.done = '1'; },
      );
    });
    document.body.appendChild(button);
  });
  await app.click('#e2e-read-clipboard');
  await app.waitUntil(() => app.script(() => document.getElementById('e2e-read-clipboard').dataset.done === '1'), 'the clipboard read');
  const result = await app.script(() => {
    const b = document.getElementById('e2e-read-clipboard');
    const out = { text: b.dataset.text, error: b.dataset.error };
    b.remove();
    return out;
  });
  assert.ok(!result.error, `readText failed (${direct.error}; from a click: ${result.error})`);
  return result.text;
}

test('the narrow layout at 640 px of page width', { timeout: 5 * 60 * 1000 }, (t) =>
  // The shipped window is at least 950 px wide; the end-to-end build lowers that minimum on request.
  // (Page zoom would reach the same widths, but WebDriver's pointer ignores it and clicks miss.)
  withApp({ name: 'workspace-narrow', env: { BRINDLEX_E2E_MIN_SIZE: '600x500' } }, async (app) => {
    const uri = await seedVault(app, { records: SEED.slice(0, 3), collections: SEED_COLLECTIONS });
    await app.driver.manage().window().setRect({ width: 640, height: 700 }).catch(() => {});
    await signIn(app, uri);
    const width = await app.script(() => window.innerWidth);
    if (width > 640) {
      await app.screenshot('narrow-unavailable');
      t.skip(`the page is ${width} px wide; the program ignores BRINDLEX_E2E_MIN_SIZE`);
      return;
    }
    const shown = await app.script(() => ({
      columns: getComputedStyle(document.querySelector('.workspace')).gridTemplateColumns.split(' ').length,
      sidebar: getComputedStyle(document.querySelector('.sidebar')).display,
      detail: getComputedStyle(document.querySelector('.detail-panel')).display,
      category: getComputedStyle(document.querySelector('.item-category')).display,
      filter: getComputedStyle(document.querySelector('.filter-button')).display,
      statusItems: [...document.querySelector('.statusbar').children].map((c) => getComputedStyle(c).display),
    }));
    assert.equal(shown.columns, 1);
    assert.equal(shown.sidebar, 'none');
    assert.equal(shown.detail, 'none');
    assert.equal(shown.category, 'none');
    assert.equal(shown.filter, 'none');
    assert.deepEqual(shown.statusItems.map((d) => d === 'none'), [false, true, true]);
    await app.screenshot('narrow-list');

    // A row click opens the detail panel as a layer over the whole window; Volver closes it.
    await clickRow(app, 'Netflix');
    await app.waitFor('.detail-panel.mobile-open', { visible: true });
    const layer = await app.script(() => {
      const s = getComputedStyle(document.querySelector('.detail-panel'));
      return { position: s.position, z: s.zIndex, back: getComputedStyle(document.querySelector('.detail-back')).display };
    });
    assert.deepEqual(layer, { position: 'fixed', z: '150', back: 'flex' });
    await app.screenshot('narrow-detail');
    await app.click('.detail-panel .detail-back');
    await app.waitGone('.detail-panel.mobile-open');
  }));

test('a view shorter than 560 px at full width: the window keeps 560 px, the page scrolls', { timeout: 3 * 60 * 1000 }, (t) =>
  // Narrow layouts (900 px and less) let the window follow the view instead.
  withApp({ name: 'workspace-short', env: { BRINDLEX_E2E_MIN_SIZE: '600x500' } }, async (app) => {
    await app.waitFor('.statusbar', { ...SLOW, visible: true });
    await app.driver.manage().window().setRect({ width: 1000, height: 500 }).catch(() => {});
    const view = await app.script(() => ({ width: window.innerWidth, height: window.innerHeight }));
    if (view.width <= 900 || view.height >= 560) {
      await app.screenshot('short-unavailable');
      t.skip(`the page is ${view.width} x ${view.height} px; the program ignores BRINDLEX_E2E_MIN_SIZE`);
      return;
    }
    const shown = await app.script(() => {
      const box = document.querySelector('.app-window').getBoundingClientRect();
      return {
        view: window.innerHeight,
        window: box.height,
        statusAtFoot: Math.abs(document.querySelector('.statusbar').getBoundingClientRect().bottom - box.bottom) < 1,
        page: document.documentElement.scrollHeight,
      };
    });
    assert.equal(shown.window, 560, JSON.stringify(shown));
    assert.equal(shown.statusAtFoot, true, JSON.stringify(shown));
    assert.ok(shown.page > shown.view, `the page scrolls: ${JSON.stringify(shown)}`);
  }));

test('a vault of 10,000 credentials, searched key by key', { timeout: 20 * 60 * 1000 }, () =>
  withApp({ name: 'workspace-10000' }, async (app) => {
    const count = 10000;
    const uri = await seedVault(app, { records: [], collections: SEED_COLLECTIONS, bulk: count, bulkRecord });
    await signIn(app, uri);
    await app.waitFor('.workspace .vault-row', { ...SLOW, visible: true });
    assert.equal(await navCount(app, 'Todos'), String(count));
    await app.screenshot('workspace-10000');

    // One key at a time, each read back from the field before the next; the list follows.
    const searchCss = 'input[aria-label="Buscar en tu bóveda"]';
    const search = await app.find(searchCss);
    let typed = '';
    for (const key of [...'servicio 0123', ...Array(8).fill(Key.BACK_SPACE)]) {
      typed = key === Key.BACK_SPACE ? typed.slice(0, -1) : typed + key;
      await search.sendKeys(key);
      await app.waitUntil(async () => (await app.value(searchCss)) === typed, `${JSON.stringify(typed)} in the search field`, SLOW);
      if (typed === 'servicio 0123') {
        await rowsAre(app, Array.from({ length: 10 }, (_, i) => `Servicio 0123${i}`), 'the rows of "servicio 0123"');
        await app.screenshot('search-10000');
      }
    }
    await app.waitUntil(async () => (await rowNames(app))[0] === 'Servicio 00000', 'the whole list back after "servi"', SLOW);
  }));
