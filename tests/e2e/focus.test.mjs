// The keyboard in the real window: each screen's first field holds the focus when it appears, so
// keys typed on the X keyboard land there without a click; and the two deletion dialogs keep Tab,
// Shift+Tab, Enter and the pointer to themselves, giving the focus back to their opener on closing.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By, Key, withApp, xtype } from './lib/app.mjs';
import { PASSWORD, SLOW, currentCode, ok, textOf } from './lib/vault.mjs';
import { openEditForm } from './lib/layout.mjs';

/** What has the focus: its id, its name (label or text) and whether it lies in the dialog box. */
const focused = (app) => app.script(() => {
  const element = document.activeElement;
  return {
    id: element.id,
    name: (element.getAttribute('aria-label') || element.textContent).trim(),
    inDialog: element.closest('.modal') !== null,
  };
});

/** Types on the X keyboard, into whatever has the focus in the window: no click, no WebDriver. */
async function typeOnKeyboard(app, css, text) {
  await xtype(text);
  await app.waitUntil(async () => (await app.value(css)) === text, `${JSON.stringify(text)} typed into ${css}`);
}

/** The field `css` has the focus once it is shown, and keys typed then land in it. */
async function holdsFocus(app, css, text, what) {
  await app.waitFor(css, { ...SLOW, visible: true });
  await app.waitUntil(async () => (await focused(app)).id === css.slice(1), `${css} focused on ${what}`);
  await typeOnKeyboard(app, css, text);
}

const shiftTab = (app) => app.driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();

/**
 * With the dialog open and Cancelar focused: 12 Tabs, then 12 Shift+Tabs, each leaving the focus on
 * one of the dialog's own controls, round them in order.
 */
async function tabsStayInside(app, what) {
  const start = await focused(app);
  assert.deepEqual(start, { id: '', name: 'Cancelar', inDialog: true }, `${what}: the focus on opening`);
  for (const [press, cycle] of [[(a) => a.press(Key.TAB), ['Eliminar', 'Cerrar', 'Cancelar']],
    [shiftTab, ['Cerrar', 'Eliminar', 'Cancelar']]]) {
    for (let i = 0; i < 12; i++) {
      await press(app);
      const now = await focused(app);
      assert.deepEqual(now, { id: '', name: cycle[i % 3], inDialog: true }, `${what}: after ${i + 1} presses`);
    }
  }
}

/** The page behind the dialog: inert, so a pointer press on `css` there does nothing. */
async function pressBehind(app, css) {
  assert.equal(await app.script(() => document.getElementById('root').inert), true, 'the page is inert');
  assert.equal(await app.script(() => document.querySelector('.modal-overlay').closest('[inert]')), null, 'the dialog is not');
  // The layer beside the box would take the press first; without it the press reaches the page.
  await app.script(() => { document.querySelector('.modal-overlay').style.pointerEvents = 'none'; });
  // At the point, not on the element: the driver refuses to aim at an inert one.
  const [x, y] = await app.script((selector) => {
    const r = document.querySelector(selector).getBoundingClientRect();
    return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
  }, css);
  await app.driver.actions().move({ x, y }).press().release().perform();
  await app.script(() => { document.querySelector('.modal-overlay').style.pointerEvents = ''; });
}

/**
 * Enter on the focused opener, `tabs` Tabs in the dialog, then Enter: the name of the control that
 * the second Enter pressed, once the dialog is gone.
 */
async function enterAfterTabs(app, tabs) {
  await app.press(Key.ENTER);
  await app.waitFor('.modal', { visible: true });
  for (let i = 0; i < tabs; i++) await app.press(Key.TAB);
  const target = (await focused(app)).name;
  await app.press(Key.ENTER);
  await app.waitGone('.modal');
  return target;
}

/** A press on the layer beside the box, near the window's corner. */
const pressBeside = (app) => app.driver.actions().move({ x: 8, y: 8 }).press().release().perform();

/** The edit form of `service`, its name changed but not saved: a submission behind the dialog would store it. */
async function openChangedEditForm(app, service) {
  await openEditForm(app, service);
  await app.type('#service', `${service} cambiado`);
}

const stored = async (app) => (await ok(app, 'cmd_get_credentials', {})).map((c) => c.service).sort();

test('first fields take the focus; dialogs keep the keyboard and the pointer and give the focus back', { timeout: 8 * 60 * 1000 }, () =>
  withApp({ name: 'focus' }, async (app) => {
    // Set-up, both steps, and its first step again after Volver.
    await holdsFocus(app, '#masterPassword', PASSWORD, 'the set-up screen');
    await app.type('#confirmPassword', PASSWORD);
    await app.clickButton('Crear Bóveda');
    await app.waitFor('.qr-code svg', { ...SLOW, visible: true });
    await holdsFocus(app, '#otpCode', '123', 'the set-up code step');
    await app.clickButton('Volver');
    await app.waitUntil(async () => (await focused(app)).id === 'masterPassword', 'the password field again after Volver');
    await app.clickButton('Crear Bóveda');
    await app.waitUntil(async () => (await focused(app)).id === 'otpCode', 'the code field again');
    const secret = await app.script(() => document.querySelector('.otp-secret').textContent);
    await typeOnKeyboard(app, '#otpCode', await currentCode(secret));
    await app.press(Key.ENTER);

    // Sign-in, both steps, typed on the keyboard alone; then the add form.
    await app.waitFor('.login-card:not(.setup-card)', { ...SLOW, visible: true });
    await holdsFocus(app, '#masterPassword', PASSWORD, 'the sign-in screen');
    await app.press(Key.ENTER);
    await app.waitFor('.otp-step', { ...SLOW, visible: true });
    await holdsFocus(app, '#otpCode', await currentCode(secret), 'the sign-in code step');
    await app.press(Key.ENTER);
    await app.waitFor('.workspace', { ...SLOW, visible: true });
    await app.click('.content-header .primary-button');
    await holdsFocus(app, '#service', 'Correo', 'the add form');
    await app.clickButton('Cancelar');
    await app.waitFor('.workspace');

    // A vault to delete from, loaded again by the restored session.
    const services = ['Cuenta 1', 'Cuenta 2', 'Cuenta 3', 'Cuenta 4'];
    for (const service of services) {
      await ok(app, 'cmd_add_credential', { req: { service, username: 'u', password: 'p', url: '', notes: '', collection: '' } });
    }
    await ok(app, 'cmd_create_collection', { name: 'Trabajo', color: 'blue' });
    await ok(app, 'cmd_create_collection', { name: 'Viajes', color: 'green' });
    await app.reload();
    await app.waitFor('.workspace .vault-row', { ...SLOW, visible: true });

    // "Eliminar Credencial" over the edit form.
    await openChangedEditForm(app, 'Cuenta 1');
    await app.click('.form-actions .btn-danger');
    await app.waitFor('.modal', { visible: true });
    const box = await app.script(() => {
      const dialog = document.querySelector('.modal');
      return [dialog.getAttribute('role'), dialog.getAttribute('aria-modal'), dialog.getAttribute('aria-label')];
    });
    assert.deepEqual(box, ['dialog', 'true', 'Eliminar Credencial']);
    await tabsStayInside(app, 'Eliminar Credencial');
    await pressBehind(app, '.form-actions button[type="submit"]');
    assert.ok(await app.exists('.modal'), 'the press behind left the dialog open');
    assert.equal(await app.value('#service'), 'Cuenta 1 cambiado');
    await app.press(Key.ESCAPE);
    await app.waitGone('.modal');
    assert.deepEqual(await focused(app), { id: '', name: 'Eliminar', inDialog: false }, 'the focus back after Escape');
    // Opened again from the keyboard; a press beside it closes it too.
    await app.press(Key.ENTER);
    await app.waitFor('.modal', { visible: true });
    await pressBeside(app);
    await app.waitGone('.modal');
    assert.deepEqual(await focused(app), { id: '', name: 'Eliminar', inDialog: false }, 'the focus back after a press beside');

    // Enter after 0 to 5 Tabs: Cancelar and the close button close the dialog, Eliminar deletes;
    // never is the form behind submitted.
    let editing = 0;
    for (let tabs = 0; tabs <= 5; tabs++) {
      if ((await enterAfterTabs(app, tabs)) === 'Eliminar') {
        await app.waitFor('.workspace .vault-row', { visible: true });
        editing += 1;
        assert.deepEqual(await stored(app), services.slice(editing), `Enter after ${tabs} Tabs deleted`);
        await openChangedEditForm(app, services[editing]);
        await app.find('.form-actions .btn-danger').then((button) => app.script((b) => b.focus(), button));
      } else {
        assert.equal(await app.value('#service'), `${services[editing]} cambiado`, `Enter after ${tabs} Tabs`);
        assert.deepEqual(await focused(app), { id: '', name: 'Eliminar', inDialog: false }, `the focus after ${tabs} Tabs`);
      }
    }
    assert.equal(editing, 2, 'Eliminar was reached after one and after four Tabs');
    assert.deepEqual(await stored(app), services.slice(2), 'nothing was updated');
    await app.clickButton('Cancelar');
    await app.waitFor('.workspace .vault-row', { visible: true });

    // "Eliminar colección" over the workspace, with a name typed in the new-collection field behind.
    await app.click('.section-label button');
    await app.type('.new-collection-sidebar input', 'Fuga');
    const row = (await app.findAll('.sidebar .collection-row'))[0];
    await app.driver.actions().move({ origin: row }).perform();
    await row.findElement(By.css('.collection-delete')).click();
    await app.waitFor('.modal', { visible: true });
    assert.equal(await app.script(() => document.querySelector('.modal').getAttribute('aria-label')), 'Eliminar colección');
    await tabsStayInside(app, 'Eliminar colección');
    await pressBehind(app, '.nav-list .nav-item:nth-child(2)');
    assert.ok(await app.exists('.modal'), 'the press behind left the dialog open');
    assert.match(await textOf(app, '.nav-list .nav-item.active'), /^Todos/, 'Favoritos was not chosen');
    await app.press(Key.ESCAPE);
    await app.waitGone('.modal');
    assert.deepEqual(await focused(app), { id: '', name: '', inDialog: false }, 'the focus back on the bin button after Escape');
    assert.equal(await app.script(() => document.activeElement.className), 'collection-delete');
    const names = async () => (await ok(app, 'cmd_get_all_collections', {})).map((c) => c.name);
    // Eliminar last: after four Tabs.
    for (const tabs of [0, 2, 3, 5, 4]) {
      if ((await enterAfterTabs(app, tabs)) === 'Eliminar') {
        await app.waitUntil(async () => (await names()).join() === 'Viajes', 'Trabajo deleted');
      } else {
        assert.deepEqual(await names(), ['Trabajo', 'Viajes'], `Enter after ${tabs} Tabs`);
        assert.equal(await app.script(() => document.activeElement.className), 'collection-delete');
      }
    }
    // The Enter presses never reached the name field behind.
    assert.deepEqual(await names(), ['Viajes']);
    assert.equal(await app.value('.new-collection-sidebar input'), 'Fuga');
  }));
