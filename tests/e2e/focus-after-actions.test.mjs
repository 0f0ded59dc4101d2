// After each action that removes the control holding the focus (a form left, a record or a
// collection deleted, the name field closed), the focus goes, in the real window, where the work goes
// on: the saved row, the row that took a deleted one's place, the sidebar entry, the button that
// opened a page; never to the page's body. The edit form, like the add form, focuses its first field.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By, Key, withApp, xtype } from './lib/app.mjs';
import { seedVault, signIn, waitText } from './lib/vault.mjs';
import { openEditForm } from './lib/layout.mjs';
import { describeFocus, focusedIs } from './lib/a11y.mjs';

test('after each action the focus stays where the work goes on, never on the body', { timeout: 6 * 60 * 1000 }, () =>
  withApp({ name: 'focus-after-actions' }, async (app) => {
    const records = ['Cuenta A', 'Cuenta B', 'Cuenta C'].map((service) => ({ service, username: 'u', password: 'p', url: '', notes: '', collection: '' }));
    const uri = await seedVault(app, { records, collections: [{ name: 'Trabajo', color: 'blue' }, { name: 'Viajes', color: 'green' }] });
    await signIn(app, uri);
    await app.waitFor('.workspace .vault-row', { visible: true });
    const seen = [];
    const wrong = [];
    // Every step is checked; a wrong focus is noted and the road goes on (each step's action is a
    // click, which does not depend on the focus left by the step before).
    const expect = async (css, text, what) => {
      try {
        seen.push(`${what}: ${describeFocus(await focusedIs(app, css, text, what))}`);
      } catch (error) {
        seen.push(error.message);
        wrong.push(error.message);
      }
    };
    try {
      // Adding: the form's first field, then the new row; cancelling: the button that opened it.
      await app.click('.content-header .primary-button');
      await expect('#service', '', 'the add form opened');
      await app.type('#service', 'Cuenta D');
      await app.clickButton('Guardar');
      await expect('.vault-row', 'Cuenta D', 'saved new');
      await app.click('.content-header .primary-button');
      await app.clickButton('Cancelar');
      await expect('.content-header .primary-button', 'Agregar', 'the add form cancelled');

      // Editing: the first field, then the saved row; cancelling: the panel's Editar.
      await openEditForm(app, 'Cuenta D');
      await expect('#service', '', 'the edit form opened');
      await app.type('#service', 'Cuenta E');
      await app.clickButton('Actualizar');
      await expect('.vault-row', 'Cuenta E', 'saved edit');
      await app.click('.detail-panel .edit-button');
      await app.clickButton('Cancelar');
      await expect('.detail-panel .edit-button', 'Editar', 'the edit form cancelled');

      // Deleting the second row through the dialog: the row that took its place.
      await openEditForm(app, 'Cuenta B');
      await app.click('.form-actions .btn-danger');
      await app.waitFor('.modal', { visible: true });
      await app.click('.modal .btn-danger');
      await app.waitGone('.modal');
      await app.waitFor('.workspace .vault-row', { visible: true });
      await expect('.vault-row', 'Cuenta C', 'deleted through the dialog');

      // The settings page: its own region, then back to the button that opened it.
      await app.clickButton('Configuración');
      await app.waitFor('.settings-page', { visible: true });
      await expect('.settings-page', 'Configuración', 'the settings page opened');
      await app.click('.settings-header .icon-button');
      await expect('.sidebar-bottom .nav-item', 'Configuración', 'back from the settings page');

      // Creating a collection: its new entry in the sidebar; Escape: the plus button.
      await app.click('.section-label button');
      await app.type('.new-collection-sidebar input', 'Familia');
      await app.press(Key.ENTER);
      await waitText(app, '.sidebar .collection', 'Familia');
      await expect('.sidebar .collection', 'Familia', 'created a collection');
      await app.click('.section-label button');
      await app.press(Key.ESCAPE);
      await expect('.section-label button', 'Agregar colección', 'the name field closed');

      // Deleting the first collection through its dialog: the entry that took its place.
      const entries = await app.script(() => [...document.querySelectorAll('.sidebar .collection span:not(.collection-dot)')].map((e) => e.textContent));
      const row = (await app.findAll('.sidebar .collection-row'))[0];
      await app.driver.actions().move({ origin: row }).perform();
      await row.findElement(By.css('.collection-delete')).click();
      await app.waitFor('.modal', { visible: true });
      await app.click('.modal .btn-danger');
      await app.waitGone('.modal');
      await app.waitUntil(async () => (await app.findAll('.sidebar .collection-row')).length === entries.length - 1, `${entries[0]} gone`);
      await expect('.sidebar .collection', entries[1], 'deleted a collection');
    } finally {
      console.log(`focus after each action:\n  ${seen.join('\n  ')}`);
    }
    assert.deepEqual(wrong, []);
  }));

// The list draws about 50 rows at once; the new row stands last, outside the drawn part.
test('after an add in a list of 300 rows, the search field keeps every letter typed into it', { timeout: 6 * 60 * 1000 }, () =>
  withApp({ name: 'focus-long-list' }, async (app) => {
    const bulkRecord = (i) => ({ service: `Cuenta ${String(i).padStart(3, '0')}`, username: 'u', password: 'p', url: '', notes: '', collection: '' });
    const uri = await seedVault(app, { bulk: 300, bulkRecord });
    await signIn(app, uri);
    await app.waitFor('.workspace .vault-row', { visible: true });
    await app.click('.content-header .primary-button');
    await app.waitFor('#service', { visible: true });
    await app.type('#service', 'Nuevo Banco');
    await app.clickButton('Guardar');
    await focusedIs(app, '.vault-row', 'Nuevo Banco', 'after the add');

    const search = 'input[aria-label="Buscar en tu bóveda"]';
    await app.click(search);
    await focusedIs(app, search, '', 'after a click on the search field');
    // On the X keyboard, into whatever has the focus, as a user types.
    await xtype('Nuevo');
    await app.waitUntil(async () => (await app.value(search)).length >= 5 || (await app.script(() => document.activeElement?.tagName)) !== 'INPUT',
      'the five letters typed', { timeout: 10000 }).catch(() => undefined);
    assert.equal(await app.value(search), 'Nuevo');
    await focusedIs(app, search, '', 'after typing');
  }));
