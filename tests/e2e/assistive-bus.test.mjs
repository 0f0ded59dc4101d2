// What a screen reader gets: the real window on a private accessibility bus, read with pyatspi as
// Orca reads it, driven by key events on the X keyboard. Every notice reaches the bus each time it
// is shown, states are states, the focus lands on named objects, the deletion dialogs are described
// by their question, the manual key is a disclosure button, and Tab never leaves the page.
//
// Each check notes a case and whether it held; the test prints the table and fails with every case
// that did not hold. Keys go to the page through X (tools/xtype.c); each press is read back before
// the check goes on, since a loaded machine may drop a key.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { binaries, removeRoot, runProgram, withApp, xtype } from './lib/app.mjs';
import { PASSWORD, SLOW, currentCode, ok } from './lib/vault.mjs';
import { clickRow } from './lib/layout.mjs';
import { describe, isFocusGain, noticeText, poll, startBus } from './lib/atspi.mjs';

// How long the bus may take to report a change the page has made. A loaded machine delays events by
// seconds at most; the bound only ends a wait for an event that does not come.
const BUS = { timeout: 30000 };

/** Six digits that differ from the right code. */
const wrongCode = (right) => String((Number(right) + 500000) % 1000000).padStart(6, '0');

/** Counts the page's key presses, so each key sent through X can be checked to have arrived. */
const countKeys = (app) => app.script(() => {
  if (window.__keysSeen === undefined) {
    window.__keysSeen = 0;
    document.addEventListener('keydown', () => { window.__keysSeen += 1; }, true);
  }
  return window.__keysSeen;
});

/** Sends one key (a character of tools/xtype.c: "\t", "\n", " ") and waits until the page got it. */
async function press(app, key) {
  for (let attempt = 0; attempt < 3; attempt++) {
    const before = await countKeys(app);
    await xtype(key);
    const arrived = await app.waitUntil(async () => (await countKeys(app)) > before, 'the key', { timeout: 20000 }).catch(() => false);
    if (arrived) return;
  }
  assert.fail(`the key ${JSON.stringify(key)} never reached the page`);
}

/** Gives `css` the focus, clears it and types `text` on the X keyboard until the field reads it back. */
async function typeKeys(app, css, text) {
  for (let attempt = 0; attempt < 3; attempt++) {
    const field = await app.find(css);
    await field.clear();
    await app.script((selector) => document.querySelector(selector).focus(), css);
    await xtype(text);
    const read = await app.waitUntil(async () => (await app.value(css)) === text, `${css} to read back`, { timeout: 20000 }).catch(() => false);
    if (read) return;
  }
  assert.fail(`${css} never read back what was typed`);
}

/**
 * The page's focused element as WebDriver has it, {id, name} with the name WebKit computes, or null
 * when the focus is outside the page.
 */
async function pageFocus(app) {
  if (!(await app.script(() => document.hasFocus() && document.activeElement !== document.body))) return null;
  const element = await app.driver.switchTo().activeElement();
  return { id: await element.getId(), name: await element.getAccessibleName() };
}

/** Gives the first element matching `css` the focus from the page, as a starting point. */
const focusOn = (app, css) => app.script((selector) => document.querySelector(selector).focus(), css);

/** The cases of one run and whether each held. */
function cases() {
  const rows = [];
  return {
    rows,
    note(name, held, detail = '') { rows.push({ name, held: Boolean(held), detail }); },
    /** Notes whether `wait` found its event; the case fails with the wait's message otherwise. */
    async expect(name, wait) {
      try {
        const found = await wait();
        rows.push({ name, held: true, detail: '' });
        return found;
      } catch (error) {
        rows.push({ name, held: false, detail: error.message });
        return null;
      }
    },
    report() {
      console.log(rows.map((r) => `${r.held ? 'held  ' : 'FAILED'} ${r.name}`).join('\n'));
      const failed = rows.filter((r) => !r.held);
      assert.deepEqual(failed.map((r) => `${r.name}: ${r.detail}`), [], 'cases that did not hold on the accessibility bus');
    },
  };
}

/** Runs `body(app, bus, check)` with the program on a private accessibility bus, then reports its cases. */
async function onBus(name, body) {
  const bus = await startBus();
  const check = cases();
  try {
    await withApp({ name, env: bus.programEnv }, (app) => body(app, bus, check));
  } finally {
    await bus.close();
  }
  check.report();
}

/** Waits for a notice with this text on the bus after `from`. */
const noticeArrives = (bus, text, from) => () =>
  bus.waitEvent((event) => noticeText(event) === text, `the notice "${text}"`, { from, ...BUS });

/** Submits the focused field's form with Return and waits for the notice on the bus. */
async function submitForNotice(app, bus, check, name, text) {
  const from = bus.mark();
  await press(app, '\n');
  await check.expect(name, noticeArrives(bus, text, from));
}

/** A code step's two notices: a wrong code's, then the length notice in its place. */
async function codeNotices(app, bus, check, step, secret) {
  await typeKeys(app, '#otpCode', wrongCode(await currentCode(secret)));
  await submitForNotice(app, bus, check, `${step}: a wrong code's notice`, 'Código OTP inválido');
  await typeKeys(app, '#otpCode', '12345');
  await submitForNotice(app, bus, check, `${step}: the length notice in the place of the wrong code's`, 'El código OTP debe tener 6 dígitos');
}

/** Waits until an object named `name` (with `role`, when given) has the focus on the bus. */
const focusArrives = (bus, what, from, accept) => () =>
  bus.waitEvent((event) => isFocusGain(event) && accept(event.source), what, { from, ...BUS });

/** Whether a focused object is one a listener can tell: a control or region of the page, named. */
const named = (object) => object !== null && object.name.trim() !== ''
  && !['document web', 'filler', 'frame', 'unknown', 'scroll pane', 'panel', 'section'].includes(object.role);

/** Activates the element `css` by the keyboard: the focus, then Return. */
async function activate(app, css) {
  await focusOn(app, css);
  await press(app, '\n');
}

/**
 * Opens a deletion dialog with the button `opener` and notes whether the bus has it named `title`
 * and described by the lines it shows; closes it with its Cancelar.
 */
async function dialogDescribed(app, bus, check, whose, opener, title) {
  await activate(app, opener);
  await app.waitFor('.modal', { visible: true });
  const lines = await app.script(() => [...document.querySelectorAll('.modal-content p')].map((p) => p.textContent).join(' '));
  await check.expect(`workspace: ${whose} deletion dialog is described by its question`, () =>
    app.waitUntil(async () => (await bus.find({ role: 'dialog' })).find((d) => d.name === title && d.description === lines),
      `the dialog described "${lines}"`, BUS).catch(async () => {
      throw new Error(`dialogs: ${(await bus.find({ role: 'dialog' })).map(describe).join(', ')}`);
    }));
  await activate(app, '.modal-actions .btn-secondary');
  await app.waitGone('.modal');
}

/** The one object of the page named `name`, once the bus has it. */
const objectNamed = (bus, name) => bus.find({ name }).then((found) => found[0] ?? null);

test('notices, states, focus and the manual key of the card screens reach the accessibility bus', { timeout: 10 * 60 * 1000 }, () =>
  onBus('assistive-bus-cards', async (app, bus, check) => {
    await app.waitFor('.setup-card', { ...SLOW, visible: true });
    await bus.wake();

    // Set-up: one rule's notice twice, then another notice in its place.
    await typeKeys(app, '#masterPassword', 'Corta#1a');
    await typeKeys(app, '#confirmPassword', 'Corta#1a');
    await submitForNotice(app, bus, check, 'set-up: a rule\'s notice', 'La contraseña debe tener al menos 12 caracteres');
    await submitForNotice(app, bus, check, 'set-up: the same notice shown again', 'La contraseña debe tener al menos 12 caracteres');
    await typeKeys(app, '#masterPassword', PASSWORD);
    await typeKeys(app, '#confirmPassword', `${PASSWORD}x`);
    await submitForNotice(app, bus, check, 'set-up: another notice in the place of the first', 'Las contraseñas no coinciden');

    // The show/hide button reports its state.
    let from = bus.mark();
    await activate(app, '.toggle-password');
    await check.expect('set-up: show/hide reports a pressed state', () => bus.waitEvent(
      (e) => e.type === 'object:state-changed:pressed' && e.detail1 === 1, 'the show/hide button pressed', { from, ...BUS }));
    await activate(app, '.toggle-password');

    // The vault is made: the code step's field has the focus.
    await typeKeys(app, '#confirmPassword', PASSWORD);
    from = bus.mark();
    await press(app, '\n');
    await app.waitFor('.qr-code svg', { ...SLOW, visible: true });
    await check.expect('set-up: the focus on the named code field once the vault is made', focusArrives(bus,
      'the code field focused', from, (o) => o.role === 'entry' && o.name === 'Código de Verificación'));
    const secret = await app.script(() => document.querySelector('.otp-secret').textContent);

    // The manual key: a button, collapsed, then expanded with the secret readable after it.
    const disclosure = await app.waitUntil(() => objectNamed(bus, 'Ingresar clave manualmente'), 'the manual key on the bus', BUS);
    check.note('set-up: the manual key is a collapsed button',
      ['push button', 'toggle button'].includes(disclosure.role) && disclosure.states.includes('expandable') && !disclosure.states.includes('expanded'),
      describe(disclosure) + ` [${disclosure.states}]`);
    from = bus.mark();
    await activate(app, '.otp-secret-details summary, .otp-secret-details button');
    await check.expect('set-up: the manual key reports its expanded state', () => bus.waitEvent(
      (e) => e.type === 'object:state-changed:expanded' && e.detail1 === 1 && e.source.name === 'Ingresar clave manualmente',
      'the manual key expanded', { from, ...BUS }));
    const shownKey = await bus.textAfter('Ingresar clave manualmente');
    check.note('set-up: the secret can be read after the manual key', shownKey === secret, `read ${JSON.stringify(shownKey)}`);

    // The code step: a length notice after a failed check's notice.
    await codeNotices(app, bus, check, 'set-up code', secret);

    // The first run ends: the sign-in screen's field has the focus.
    await typeKeys(app, '#otpCode', await currentCode(secret));
    from = bus.mark();
    await press(app, '\n');
    await app.waitFor('.login-card:not(.setup-card)', { ...SLOW, visible: true });
    await check.expect('sign-in: the focus on the named password field', focusArrives(bus,
      'the password field focused', from, (o) => o.role === 'password text' && o.name === 'Contraseña Maestra'));

    // Sign-in: a wrong password twice, both from the native side.
    await typeKeys(app, '#masterPassword', 'Equivocada#2026');
    await submitForNotice(app, bus, check, 'sign-in: a wrong password\'s notice', 'Contraseña incorrecta');
    await submitForNotice(app, bus, check, 'sign-in: the same notice after a second wrong password', 'Contraseña incorrecta');
    await typeKeys(app, '#masterPassword', PASSWORD);
    await press(app, '\n');
    await app.waitFor('.otp-step', { ...SLOW, visible: true });
    await codeNotices(app, bus, check, 'sign-in code', secret);

    // The right code: the workspace appears with the focus on a named object.
    await typeKeys(app, '#otpCode', await currentCode(secret));
    from = bus.mark();
    await press(app, '\n');
    await app.waitFor('.workspace', { ...SLOW, visible: true });
    await check.expect('sign-in: the focus on a named object of the workspace', async () => {
      try {
        return await app.waitUntil(() => {
          const last = bus.lastFocus(from);
          return last !== null && named(last.source) && last.source.name !== 'Código OTP' ? last : null;
        }, 'a named focus', BUS);
      } catch {
        throw new Error(`the focus is on ${describe(bus.lastFocus(from)?.source ?? null)}`);
      }
    });
  }));

test('states, counts, dialogs and Tab stops of the workspace reach the accessibility bus', { timeout: 10 * 60 * 1000 }, () =>
  onBus('assistive-bus-workspace', async (app, bus, check) => {
    // A small vault, its session restored by a reload.
    await app.waitFor('.setup-card', { ...SLOW, visible: true });
    const uri = await ok(app, 'cmd_initialize_vault', { masterPassword: PASSWORD });
    assert.equal(await ok(app, 'cmd_verify_otp_setup', { code: await currentCode(uri) }), true);
    await ok(app, 'cmd_login', { masterPassword: PASSWORD });
    await ok(app, 'cmd_verify_login_otp', { code: await currentCode(uri) });
    await ok(app, 'cmd_create_collection', { name: 'Trabajo', color: 'blue' });
    const banco = await ok(app, 'cmd_add_credential', { req: { service: 'Banco', username: 'titular', password: 'Clave#2026', url: 'https://banco.example/', notes: '', collection: 'Trabajo' } });
    await app.script(() => sessionStorage.setItem('bx_session_active', 'true'));
    await app.reload();
    await app.waitFor('.workspace .vault-row', { ...SLOW, visible: true });
    await app.waitFor('.sidebar .collection', { visible: true });
    await clickRow(app, 'Banco');
    await bus.wake();

    // The favourite button and the count in the navigation.
    let from = bus.mark();
    await activate(app, '.detail-panel .favorite-button');
    await app.waitFor('.detail-panel .favorite-button.active');
    await check.expect('workspace: the favourite button reports a pressed state', () => bus.waitEvent(
      (e) => e.type === 'object:state-changed:pressed' && e.detail1 === 1, 'the favourite button pressed', { from, ...BUS }));
    await check.expect('workspace: the navigation reports its new count', () => bus.waitEvent(
      (e) => (e.type === 'object:property-change:accessible-name' && e.source.name === 'Favoritos, 1')
        || (e.type.startsWith('object:children-changed:add') && e.child?.name === 'Favoritos, 1'),
      'the name "Favoritos, 1"', { from, ...BUS }));

    // The eye button of the password.
    from = bus.mark();
    await activate(app, '.detail-panel .field-actions button[title="Mostrar"]');
    await check.expect('workspace: the password\'s eye button reports a pressed state', () => bus.waitEvent(
      (e) => e.type === 'object:state-changed:pressed' && e.detail1 === 1, 'the eye button pressed', { from, ...BUS }));

    // The list column, where the focus falls back to, has a name.
    from = bus.mark();
    await focusOn(app, 'main.content-area');
    const column = await check.expect('workspace: the list column is named', focusArrives(bus,
      'the list column focused, named', from, (o) => o.role === 'landmark' && o.name.trim() !== ''));
    if (column === null) console.log(`list column: ${describe(bus.lastFocus(from)?.source ?? null)}`);

    // The two deletion dialogs, each described by its question.
    await dialogDescribed(app, bus, check, 'the collection\'s', '.sidebar .collection-delete', 'Eliminar colección');
    await activate(app, '.detail-panel .edit-button');
    await app.waitFor('.credential-form', { visible: true });
    await dialogDescribed(app, bus, check, 'the credential\'s', '.form-actions .btn-danger', 'Eliminar Credencial');
    await activate(app, '.form-actions .btn-secondary');
    await app.waitFor('.workspace .vault-row', { visible: true });

    // Tab from the first control round the whole page and one stop on, past the wrap: every object
    // that gets the focus on the way is a named object of the page. Past the last control WebKit
    // hands the focus to the web view itself, a nameless filler, before it comes back to the first.
    await focusOn(app, '.nav-list .nav-item');
    const first = await pageFocus(app);
    await bus.waitEvent((e) => isFocusGain(e) && e.source.name === first.name, `the focus on "${first.name}"`, BUS);
    const cycle = bus.mark();
    const stops = [];
    let wrapped = false;
    for (let i = 0; i < 80 && stops.at(-1)?.round !== 'after'; i++) {
      from = bus.mark();
      await press(app, '\t');
      const now = await pageFocus(app);
      // The bus's event for the element the page says has the focus (or, when the page has lost
      // it, for whatever took it); an earlier event that arrives late does not count for it.
      const gained = await bus.waitEvent((e) => isFocusGain(e) && (now === null || e.source.name === now.name),
        `the focus on ${now === null ? 'something outside the page' : `"${now.name}"`}`, { from, ...BUS }).catch(() => null);
      stops.push({ ...(gained?.source ?? { role: now === null ? 'nothing' : 'no event', name: now?.name ?? '' }), round: wrapped ? 'after' : '' });
      wrapped ||= now?.id === first.id;
    }
    const gains = bus.events.slice(cycle).filter(isFocusGain).map((e) => e.source);
    console.log(`Tab stops: ${stops.map(describe).join(' → ')}`);
    console.log(`focus on the bus meanwhile: ${gains.map(describe).join(' → ')}`);
    const wrong = [...stops, ...gains].filter((s) => !named(s)).map(describe);
    check.note('workspace: every Tab stop is a named object of the page', wrong.length === 0 && wrapped,
      `objects without a role and name: ${[...new Set(wrong)].join(', ')}; came round to the first: ${wrapped}`);

    // The copy notice, shown again once it has gone.
    for (const time of ['', ' again']) {
      await app.waitGone('.copy-toast');
      from = bus.mark();
      await activate(app, '.detail-panel .field-actions button[title="Copiar usuario"]');
      await check.expect(`workspace: the copy notice${time}`, noticeArrives(bus, 'Copiado', from));
    }

    // The add form's notice, given twice.
    await activate(app, '.content-header .primary-button');
    await app.waitFor('.credential-form', { visible: true });
    await typeKeys(app, '#service', '   ');
    await submitForNotice(app, bus, check, 'add form: the service\'s notice', 'El nombre del servicio es requerido');
    await submitForNotice(app, bus, check, 'add form: the same notice given again', 'El nombre del servicio es requerido');
    await activate(app, '.form-actions .btn-secondary');
    await app.waitFor('.workspace .vault-row', { visible: true });

    // A deletion that fails (the record went meanwhile): its notice, in the form behind the dialog.
    await activate(app, '.detail-panel .edit-button');
    await app.waitFor('.credential-form', { visible: true });
    await ok(app, 'cmd_delete_credential', { id: banco.id });
    await activate(app, '.form-actions .btn-danger');
    await app.waitFor('.modal', { visible: true });
    from = bus.mark();
    await activate(app, '.modal-actions .btn-danger');
    await check.expect('edit form: a failed deletion\'s notice behind the dialog', noticeArrives(bus, 'Error al eliminar la credencial', from));
  }));

// Under WebDriver WebKit keeps the focus in the page past its last control; the shipped program,
// driven by keys alone, shows where a Tab there goes.
test('Tab never leaves the page of the shipped program', { timeout: 10 * 60 * 1000 }, async () => {
  const bus = await startBus();
  const check = cases();
  let root = null;
  try {
    const run = await runProgram({
      binary: binaries().shipped,
      env: bus.programEnv,
      timeout: 8 * 60 * 1000,
      whileRunning: async ({ pid }) => {
        try {
          await poll(() => bus.wake().then(() => objectNamed(bus, 'Contraseña Maestra')).catch(() => null), 'the set-up screen on the bus', SLOW.timeout);
          // Two stops first, so that the window's own focus change is over before the count starts.
          for (let i = 0; i < 2; i++) await tabToNext(bus);
          const cycle = bus.mark();
          const stops = [];
          let wrapped = false;
          for (let i = 0; i < 12 && !(wrapped && stops.at(-1)?.name !== 'Contraseña Maestra'); i++) {
            const stop = await tabToNext(bus);
            stops.push(stop);
            wrapped ||= stop?.name === 'Contraseña Maestra';
          }
          const gains = bus.events.slice(cycle).filter(isFocusGain).map((e) => e.source);
          console.log(`set-up Tab stops on the bus: ${gains.map(describe).join(' → ')}`);
          const wrong = gains.filter((o) => !named(o)).map(describe);
          check.note('set-up, shipped program: no Tab lands outside the page, round to the first field', wrong.length === 0 && wrapped,
            `objects without a role and name: ${[...new Set(wrong)].join(', ')}; came round to the first field: ${wrapped}`);
        } finally {
          process.kill(pid, 'SIGTERM');
        }
      },
    });
    root = run.root;
  } finally {
    await bus.close();
    removeRoot(root);
  }
  check.report();
});

/**
 * Presses Tab on the X keyboard until the bus reports a new focus (a press the loaded machine
 * dropped is sent again); the object that got the focus.
 */
async function tabToNext(bus) {
  for (let attempt = 0; attempt < 3; attempt++) {
    const from = bus.mark();
    await xtype('\t');
    const gained = await bus.waitEvent(isFocusGain, 'the focus after Tab', { from, timeout: 20000 }).catch(() => null);
    if (gained !== null) return gained.source;
  }
  assert.fail('no Tab press moved the focus');
}
