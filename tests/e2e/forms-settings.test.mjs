// Credential forms, the generator panel's clipboard and the settings page, in the real window.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { Key, withApp } from './lib/app.mjs';
import { currentCode, signIn, textOf, waitForSignIn } from './lib/vault.mjs';
import { clickRow } from './lib/layout.mjs';

const MASTER = 'Maestra#Segura2024';
const SLOW = { timeout: 60000 };
const signInOptions = { password: MASTER, slow: SLOW };

// ---- screens ------------------------------------------------------------------------------------

async function createVault(app) {
  await app.waitFor('#confirmPassword', SLOW);
  await app.type('#masterPassword', MASTER);
  await app.type('#confirmPassword', MASTER);
  await app.clickButton('Crear Bóveda');
  await app.waitFor('.otp-secret', SLOW);
  const secret = await app.script("return document.querySelector('.otp-secret').textContent");
  assert.match(secret, /^[A-Z2-7]+$/);
  await app.type('#otpCode', await currentCode(secret));
  await app.clickButton('Verificar y Completar');
  return secret;
}

// ---- workspace reading --------------------------------------------------------------------------

/** The list's rows as the page shows them: service and user name, in order. */
async function rows(app) {
  return app.script(`return [...document.querySelectorAll('.vault-row')].map((row) => [
    row.querySelector('.item-info strong').textContent,
    row.querySelector('.item-info span').textContent])`);
}

/** The session's records as the native side holds them, without the times. */
async function storedRecords(app) {
  const reply = await app.command('cmd_get_credentials');
  assert.equal(reply.ok, true, JSON.stringify(reply));
  return reply.value.map(({ created_at: _c, updated_at: _u, ...rest }) => rest);
}

const byId = (list) => [...list].sort((a, b) => a.id - b.id);

// ---- forms --------------------------------------------------------------------------------------

async function openAddForm(app) {
  await app.click('.content-header .primary-button');
  await app.waitForText('.content-header h1', 'Agregar Credencial');
}

async function fillForm(app, fields) {
  for (const [id, value] of Object.entries(fields)) {
    if (id === 'collection') continue;
    await app.type(`#${id}`, value);
  }
}

async function addCredential(app, fields) {
  await openAddForm(app);
  await fillForm(app, fields);
  await app.clickButton('Guardar');
  await app.waitFor('.workspace');
}

/**
 * Sends Ctrl+V to a cleared field and returns what landed there (the system clipboard) once the
 * page has handled the paste, and the page's clock then (ms, as event times are given).
 */
async function pasteInto(app, css) {
  const field = await app.find(css);
  await field.clear();
  await field.click();
  const before = await app.script((selector) => {
    const target = document.querySelector(selector);
    if (!target.__pastes) {
      target.__pastes = [];
      // After the page's own handlers and the default action: what the field holds then.
      target.addEventListener('paste', (event) => {
        setTimeout(() => target.__pastes.push({ value: target.value, at: event.timeStamp }));
      });
    }
    return target.__pastes.length;
  }, css);
  await app.driver.actions().keyDown(Key.CONTROL).sendKeys('v').keyUp(Key.CONTROL).perform();
  return app.waitUntil(() => app.script((selector, count) => document.querySelector(selector).__pastes[count] || null, css, before),
    `the paste into ${css}`);
}

// ---- tests --------------------------------------------------------------------------------------

test('add, edit, delete, duplicate refusal, theme across restart, sign-out and a fresh sign-in',
  { timeout: 240000 }, () =>
    withApp({ name: 'forms-settings' }, async (app) => {
      const secret = await createVault(app);
      await signIn(app, secret, signInOptions);

      await addCredential(app, {
        service: 'Alfa', username: 'alfa@correo.es', password: 'Alfa-1', url: 'https://alfa.es',
        notes: 'nota alfa',
      });
      await addCredential(app, { service: 'Correo', username: 'ana', password: 'Correo-2' });
      assert.deepEqual(await rows(app), [['Alfa', 'alfa@correo.es'], ['Correo', 'ana']]);

      // 1. A generated password, taken with "Usar este contraseña".
      await openAddForm(app);
      await fillForm(app, { service: 'Banco', username: 'cliente-7' });
      await app.click('button[title="Generar contraseña"]');
      const generated = await app.waitUntil(async () => {
        const value = await app.value('.password-display').catch(() => '');
        return value.length === 32 ? value : null;
      }, 'a generated password');
      await app.clickButton('Usar este contraseña');
      await app.waitGone('.password-generator');
      assert.equal(await app.value('#password'), generated);
      await app.clickButton('Guardar');
      await app.waitFor('.workspace');

      // 2. At the end of the list; the stored password is the generated one.
      assert.deepEqual(await rows(app), [['Alfa', 'alfa@correo.es'], ['Correo', 'ana'], ['Banco', 'cliente-7']]);
      const banco = (await storedRecords(app)).find((c) => c.service === 'Banco');
      assert.deepEqual(banco, {
        id: banco.id, service: 'Banco', username: 'cliente-7', password: generated, url: null, notes: null,
        favorite: false, collection: null,
      });

      // Mark it a favourite, then edit service and notes: it stays a favourite and in its place.
      await clickRow(app, 'Banco');
      await app.click('.favorite-button');
      await app.waitForText('.favorite-button.active', 'Quitar de favoritos');
      await app.click('.edit-button');
      await app.waitForText('.content-header h1', 'Editar Credencial');
      assert.equal(await app.value('#service'), 'Banco');
      assert.equal(await app.value('#password'), generated);
      await app.type('#service', 'Banco Central');
      await app.type('#notes', 'cuenta nómina');
      await app.clickButton('Actualizar');
      await app.waitFor('.workspace');
      assert.deepEqual(await rows(app), [['Alfa', 'alfa@correo.es'], ['Correo', 'ana'], ['Banco Central', 'cliente-7']]);
      assert.equal(await app.text('.detail-hero h2'), 'Banco Central');
      assert.ok(await app.exists('.favorite-button.active'));
      assert.ok((await textOf(app, '.detail-fields')).includes('cuenta nómina'));
      const edited = (await storedRecords(app)).find((c) => c.id === banco.id);
      assert.deepEqual(edited, { ...banco, service: 'Banco Central', notes: 'cuenta nómina', favorite: true });

      // 4. A duplicate service: the form's fixed text, nothing added.
      const before = await storedRecords(app);
      await openAddForm(app);
      await fillForm(app, { service: 'Alfa', username: 'otra', password: 'x' });
      await app.clickButton('Guardar');
      await app.waitForText('.error-message', 'Error al guardar la credencial');
      assert.equal(await app.value('#service'), 'Alfa');
      assert.equal(await app.value('#username'), 'otra');
      await app.clickButton('Cancelar');
      await app.waitFor('.workspace');
      assert.deepEqual(await rows(app), [['Alfa', 'alfa@correo.es'], ['Correo', 'ana'], ['Banco Central', 'cliente-7']]);
      assert.deepEqual(await storedRecords(app), before);

      // 3. Delete it through the dialog; Escape first closes the dialog without deleting.
      await clickRow(app, 'Banco Central');
      await app.click('.edit-button');
      await app.waitForText('.content-header h1', 'Editar Credencial');
      await app.click('.form-actions .btn-danger');
      await app.waitForText('.modal', 'Esta acción no se puede deshacer.');
      await app.press(Key.ESCAPE);
      await app.waitGone('.modal');
      await app.click('.form-actions .btn-danger');
      await app.waitFor('.modal');
      await app.click('.modal-actions .btn-danger');
      await app.waitFor('.workspace');
      assert.deepEqual(await rows(app), [['Alfa', 'alfa@correo.es'], ['Correo', 'ana']]);
      assert.equal((await storedRecords(app)).some((c) => c.id === banco.id), false);

      // A favourite, so the final comparison covers the flag as well.
      await clickRow(app, 'Correo');
      await app.click('.favorite-button');
      await app.waitFor('.favorite-button.active');
      const saved = byId(await storedRecords(app));
      const savedRows = await rows(app);

      // 6. "Oscuro" persists across a restart.
      await app.clickButton('Configuración');
      await app.waitForText('.settings-header h1', 'Configuración');
      await app.click((await app.findAll('.theme-option'))[1]);
      await app.waitForText('.theme-option.active', 'Oscuro');
      assert.equal(await app.script('return document.documentElement.dataset.theme'), 'dark');
      await app.restart();
      await waitForSignIn(app, SLOW);
      assert.equal(await app.script('return document.documentElement.dataset.theme'), 'dark');
      assert.equal(await app.script("return localStorage.getItem('bx_theme')"), 'dark');

      // 7. Sign out from the settings page: straight to the sign-in screen.
      await signIn(app, secret, signInOptions);
      await app.clickButton('Configuración');
      const active = await app.waitFor('.theme-option.active');
      assert.ok((await active.getText()).includes('Oscuro'));
      assert.ok((await active.getText()).includes('\u2713'));
      await app.clickButton('Cerrar');
      await waitForSignIn(app, SLOW);
      assert.equal(await app.exists('.modal'), false);
      const afterLogout = await app.command('cmd_get_credentials');
      assert.equal(afterLogout.ok, false);

      // 8. A fresh sign-in shows what was saved, and the native side holds the same.
      await signIn(app, secret, signInOptions);
      const freshRows = await rows(app);
      const sortRows = (list) => [...list].sort(([a], [b]) => a.localeCompare(b));
      assert.deepEqual(sortRows(freshRows), sortRows(savedRows));
      assert.deepEqual(byId(await storedRecords(app)), saved);
      await clickRow(app, 'Correo');
      assert.ok(await app.exists('.favorite-button.active'));
      await clickRow(app, 'Alfa');
      assert.ok((await textOf(app, '.detail-fields')).includes('nota alfa'));
      assert.equal(await app.script('return document.documentElement.dataset.theme'), 'dark');
    }));

test('a password copied from the generator is gone from the clipboard 30 s later, panel open',
  { timeout: 120000 }, () =>
    withApp({ name: 'generator-clipboard' }, async (app) => {
      const secret = await createVault(app);
      await signIn(app, secret, signInOptions);
      await openAddForm(app);
      await app.click('button[title="Generar contraseña"]');
      const generated = await app.waitUntil(async () => {
        const value = await app.value('.password-display').catch(() => '');
        return value.length === 32 ? value : null;
      }, 'a generated password');

      // The page clears the clipboard from a timer it starts on the click: by the page's clock, no
      // sooner than 30 s after the click's own time.
      const copyButton = await app.find('button[title="Copiar contraseña"]');
      await app.script((button) => button.addEventListener('click', (event) => { window.__copiedAt = event.timeStamp; }, { capture: true, once: true }), copyButton);
      await copyButton.click();
      await app.waitFor('button[title="Copiar contraseña"] svg.lucide-check');
      const copiedAt = await app.script(() => window.__copiedAt);
      assert.equal((await pasteInto(app, '#notes')).value, generated);

      // Well inside the 30 s the password is still there; a paste the machine delayed past them
      // proves nothing either way.
      await sleep(25000);
      const late = await pasteInto(app, '#notes');
      if (late.at - copiedAt < 30000) assert.equal(late.value, generated, `pasted ${late.at - copiedAt} ms after the copy`);
      assert.ok(await app.exists('.password-generator'));

      await app.waitFor('button[title="Copiar contraseña"] svg.lucide-copy', { timeout: 30000 });
      assert.equal((await pasteInto(app, '#notes')).value, '');
      assert.ok(await app.exists('.password-generator'));
      // The panel's own field still holds the password; only the clipboard was cleared.
      assert.equal(await app.value('.password-display'), generated);
    }));
