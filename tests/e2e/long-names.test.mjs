// Long unbroken names in the security centre and beside the settings page, in the real window and
// in both themes: each text as painted stays inside its card, and nothing widens the page.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp } from './lib/app.mjs';
import { setTimeout as sleep } from 'node:timers/promises';
import { SLOW, ok, seedVault, signIn, waitText } from './lib/vault.mjs';
import { assertNoSidewaysOverflow, clickNav, setTheme, textsOutside } from './lib/layout.mjs';

// First in the list whether it is ordered by name or by creation, so it is the oldest on a tie.
const OLDEST = 'Anticonstitucionalmente'.repeat(14).slice(0, 300);
const NEWEST = 'Otorrinolaringologia'.repeat(20).slice(0, 300);
const DOMAIN = ['d', 'e', 'f'].map((ch) => ch.repeat(63)).join('.') + '.' + 'g'.repeat(8);
const COLLECTION = 'Coleccionista'.repeat(20).slice(0, 200);

const RECORDS = [
  { service: OLDEST, username: 'primero', password: 'a', url: `https://${DOMAIN}/entrar`, notes: '', collection: COLLECTION },
  ...['Correo', 'Banco', 'Tienda'].map((service, i) => ({
    service, username: `persona${i}`, password: `Clave-${i}`, url: `https://sitio${i}.example/`, notes: '', collection: '',
  })),
];
// Added a second later than the rest, so it is the last created.
const LAST = { service: NEWEST, username: 'ultimo', password: 'b', url: `https://${DOMAIN}/salir`, notes: '', collection: COLLECTION };

const SECURITY_CARDS = ['.security-header', '.security-score', '.security-card', '.strength-bars', '.age-card',
  '.org-collections', '.org-stats', '.domains-list', '.security-section > h2'].join(', ');
const SETTINGS_CARDS = ['.settings-header', '.settings-section-title', '.settings-section-desc', '.theme-option',
  '.settings-item', '.settings-about'].join(', ');

/** Painted width of each age label and of its card, in page pixels. */
const ageLabelWidths = (app) => app.script(() => [...document.querySelectorAll('.age-label')].map((label) => ({
  label: label.textContent.slice(0, 14),
  box: Math.round(label.getBoundingClientRect().width),
  text: label.scrollWidth,
  card: Math.round(label.closest('.age-card').getBoundingClientRect().width),
})));

test('a 300-character name, a 200-character domain and collection stay in their cards', { timeout: 4 * 60 * 1000 }, () =>
  withApp({ name: 'long-names' }, async (app) => {
    assert.equal(DOMAIN.length, 200);
    const uri = await seedVault(app, { records: RECORDS, collections: [{ name: COLLECTION, color: 'blue' }] });
    await signIn(app, uri);
    await sleep(1100);
    await ok(app, 'cmd_add_credential', { req: LAST });
    // The restored session loads the whole list again.
    await app.reload();
    await app.waitFor('.workspace', { ...SLOW, visible: true });
    await clickNav(app, 'Centro de Seguridad');
    await waitText(app, '.age-label', `Más antigua: ${OLDEST}`);
    await waitText(app, '.domains-list .domain-name', DOMAIN);
    await waitText(app, '.org-collections .org-name', COLLECTION);
    await waitText(app, '.age-label', `Última creada: ${NEWEST}`);

    for (const theme of ['light', 'dark']) {
      await setTheme(app, theme);
      const widths = await ageLabelWidths(app);
      console.log(`age labels, ${theme}: ${JSON.stringify(widths)}`);
      assert.deepEqual(await textsOutside(app, '.security-center', SECURITY_CARDS), [], `security centre, ${theme}`);
      await assertNoSidewaysOverflow(app, `the security centre, ${theme}`, [
        ['.age-card', '.age-grid'], ['.org-collections', '.org-grid'], ['.domains-list', '.security-section'],
        ['.security-section', '.content-area'], ['.detail-panel', '.workspace'],
      ]);
      const page = await app.script(() => [document.documentElement.scrollWidth, innerWidth]);
      assert.ok(page[0] <= page[1], `the page is ${page[0]} px wide in a ${page[1]} px view`);
      await app.script(() => {
        const area = document.querySelector('.content-area');
        area.scrollTop += document.querySelector('.age-grid').getBoundingClientRect().top - area.getBoundingClientRect().top - 120;
      });
      await app.screenshot(`security-long-names-${theme}`);
    }

    // The settings page shows none of these texts; with them in the vault it keeps its width.
    await app.clickButton('Configuración');
    await app.waitForText('.settings-header h1', 'Configuración');
    for (const theme of ['light', 'dark']) {
      await setTheme(app, theme);
      assert.deepEqual(await textsOutside(app, '.settings-page', SETTINGS_CARDS), [], `settings page, ${theme}`);
      await assertNoSidewaysOverflow(app, `the settings page, ${theme}`, [['.settings-page', '.app-content']]);
      await app.screenshot(`settings-long-names-${theme}`);
    }
  }));
