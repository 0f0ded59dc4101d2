// The names a screen reader gets, as WebKit computes them in the real window: every control and
// picture of each screen has one, and the composite ones (list rows, navigation entries,
// collections) read as their shown texts one after the other, not as one run-together word.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Key, withApp } from './lib/app.mjs';
import { PASSWORD, SLOW, currentCode, ok, waitForSignIn } from './lib/vault.mjs';
import { clickRow } from './lib/layout.mjs';
import { nameOf } from './lib/a11y.mjs';

const CONTROLS = 'button, input, select, textarea, img, svg[role="img"], [role="img"], [tabindex]:not([tabindex="-1"])';

/** The shown controls of the page that have no name, as "tag.class". */
async function unnamed(app) {
  const missing = [];
  for (const element of await app.findAll(CONTROLS)) {
    if (!(await element.isDisplayed())) continue;
    if ((await nameOf(element)).trim() === '') {
      missing.push(`${await element.getTagName()}.${await element.getAttribute('class')}`);
    }
  }
  return missing;
}

/** The names of the elements `css`, in order. */
async function namesOf(app, css) {
  const names = [];
  for (const element of await app.findAll(css)) names.push(await nameOf(element));
  return names;
}

/** The texts shown in each element `css`, parts `parts` inside it, joined as a listener should hear them. */
const shownParts = (app, css, parts) => app.script((selector, inner) => [...document.querySelectorAll(selector)].map((element) =>
  inner.map((part) => element.querySelector(part)?.textContent.trim() ?? '').filter((text) => text !== '').join(', ')), css, parts);

test('every control and picture has a name a listener can follow', { timeout: 5 * 60 * 1000 }, () =>
  withApp({ name: 'accessible-names' }, async (app) => {
    const seen = {};
    try {
      // Set-up, both steps: the QR code is named by the line that introduces it.
      await app.waitFor('.setup-card', { ...SLOW, visible: true });
      seen.setup = await unnamed(app);
      await app.type('#masterPassword', PASSWORD);
      await app.type('#confirmPassword', PASSWORD);
      await app.clickButton('Crear Bóveda');
      const qr = await app.waitFor('.qr-code svg', { ...SLOW, visible: true });
      seen.qr = await nameOf(qr);
      seen.setupCode = await unnamed(app);
      const secret = await app.script(() => document.querySelector('.otp-secret').textContent);
      await app.type('#otpCode', await currentCode(secret));
      await app.clickButton('Verificar y Completar');
      await waitForSignIn(app);
      seen.signIn = await unnamed(app);

      // The workspace over a small vault.
      await ok(app, 'cmd_login', { masterPassword: PASSWORD });
      await ok(app, 'cmd_verify_login_otp', { code: await currentCode(secret) });
      await ok(app, 'cmd_create_collection', { name: 'Trabajo', color: 'blue' });
      for (const [service, username, url, collection] of [['Banco Nación', 'cliente77', 'https://banconacion.example/', 'Trabajo'],
        ['Notas', '', '', '']]) {
        await ok(app, 'cmd_add_credential', { req: { service, username, password: 'p', url, notes: '', collection } });
      }
      await app.script(() => sessionStorage.setItem('bx_session_active', 'true'));
      await app.reload();
      await app.waitFor('.workspace .vault-row', { ...SLOW, visible: true });
      await app.click('.sidebar button[aria-label="Agregar colección"]');
      await app.waitFor('.new-collection-sidebar input', { visible: true });
      seen.workspace = await unnamed(app);
      seen.newCollection = await nameOf(await app.find('.new-collection-sidebar input'));
      seen.rows = await namesOf(app, '.vault-row');
      seen.rowsShown = await shownParts(app, '.vault-row', ['.item-info strong', '.item-info span', '.item-category', '.item-domain']);
      seen.nav = await namesOf(app, '.nav-list .nav-item');
      seen.navShown = await shownParts(app, '.nav-list .nav-item', ['span', 'small']);
      seen.collections = await namesOf(app, '.sidebar .collection');
      seen.collectionsShown = await shownParts(app, '.sidebar .collection', ['span:not(.collection-dot)', 'small']);

      // The add form with its generator, and the settings page.
      await app.press(Key.ESCAPE); // closes the name field
      await app.click('.content-header .primary-button');
      await app.click('.password-field .btn-icon');
      await app.waitFor('.password-display', { visible: true });
      seen.form = await unnamed(app);
      seen.generatorField = await nameOf(await app.find('.password-display'));
      await app.clickButton('Cancelar');
      await app.clickButton('Configuración');
      await app.waitFor('.settings-page', { visible: true });
      seen.settings = await unnamed(app);
      seen.themes = await namesOf(app, '.theme-option');
    } finally {
      console.log(`names: ${JSON.stringify(seen)}`);
    }

    assert.equal(seen.qr, 'Escanea este código con Google Authenticator:', 'the QR code');
    assert.equal(seen.newCollection, 'Nombre de colección', 'the new collection field');
    assert.equal(seen.generatorField, 'Generador de Contraseña', 'the generator field');
    assert.deepEqual(seen.rows, seen.rowsShown, 'the list rows');
    assert.deepEqual(seen.nav, seen.navShown, 'the navigation entries');
    assert.deepEqual(seen.collections, seen.collectionsShown, 'the collections');
    assert.deepEqual(seen.themes, ['Claro', 'Oscuro', 'Sistema'], 'the theme buttons');
    for (const screen of ['setup', 'setupCode', 'signIn', 'workspace', 'form', 'settings']) {
      assert.deepEqual(seen[screen], [], `controls without a name: ${screen}`);
    }
  }));
