// Keys typed fast stay in the field they were typed into. WebKit hands the page a key only once the
// page is done with the one before, but a click at once: a page slow per key gives its last keys to
// the field clicked next. Here the keys come from the X keyboard 30 ms apart, as a fast typist or a
// typing tool sends them, and a real click on the next field follows the last key at the same pace.
// Each step waits until every key has reached the page (a key lost to a slow page still arrives,
// only later and elsewhere), then reads where each went: what counts is where the keys land, never
// how long they took.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Key, withApp, xtype } from './lib/app.mjs';
import { PASSWORD, SLOW, currentCode, seedVault, waitForSignIn, waitText } from './lib/vault.mjs';

const PACE_MS = 30;
// 17 keys, capitals and symbols among them (each a Shift press round it).
const TYPED = 'Brindlex#2026abcd';

/** Window pixels of the middle of the element `css` (the view fills the window, from its corner). */
async function middleOf(app, css) {
  const box = await app.script((selector) => {
    const r = document.querySelector(selector).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, viewWidth: innerWidth };
  }, css);
  const scale = (await app.window()).width / box.viewWidth;
  return { x: box.x * scale, y: box.y * scale };
}

const values = (app, fields) =>
  app.script((selectors) => selectors.map((s) => document.querySelector(s).value), fields);

/**
 * One step: empties `fields`, puts the focus in `field` with a real click, types `text` there at
 * PACE_MS a key and clicks `next` right after. Then waits until the page has seen every key come
 * up, and checks that `field` holds `text` and every other field of `fields` holds nothing.
 */
async function typeThenClick(app, { field, next, fields, text = TYPED }, what) {
  // Emptied through the keyboard, so the screen's own state follows (WebDriver's clear changes only
  // the element, and the screen's next render put the old text back).
  for (const selector of fields) await (await app.find(selector)).sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
  assert.deepEqual(await values(app, fields), fields.map(() => ''), `${what}: the fields were emptied`);
  await xtype('', { clickAt: await middleOf(app, field) });
  await app.waitFor(`${field}:focus`);
  await app.script(() => {
    window.__keysUp = 0;
    if (!window.__countingKeys) {
      window.__countingKeys = true;
      addEventListener('keyup', (event) => { if (event.key !== 'Shift') window.__keysUp += 1; }, true);
    }
  });
  await xtype(text, { every: PACE_MS, clickAt: await middleOf(app, next) });
  await app.waitUntil(async () => (await app.script(() => window.__keysUp)) >= text.length,
    `${what}: every key to reach the page`);
  const expected = fields.map((s) => (s === field ? text : ''));
  assert.deepEqual(await values(app, fields), expected, `${what}: each field holds what was typed into it`);
}

async function rounds(app, count, step, what) {
  for (let round = 1; round <= count; round++) await typeThenClick(app, step, `${what}, round ${round}`);
}

const SETUP = ['#masterPassword', '#confirmPassword'];
const FORM = ['service', 'username', 'url', 'notes'].map((name) => `.credential-form [name="${name}"]`);

test('keys typed 30 ms apart stay in their field on every screen with text fields', { timeout: 10 * 60 * 1000 }, () =>
  withApp({ name: 'fast-typing' }, async (app) => {
    await app.waitFor('#masterPassword:focus', SLOW);
    await rounds(app, 10, { field: '#masterPassword', next: '#confirmPassword', fields: SETUP }, 'set-up, password');
    await rounds(app, 10, { field: '#confirmPassword', next: '.password-requirements p', fields: SETUP }, 'set-up, confirmation');

    const uri = await seedVault(app, {
      records: [{ service: 'Banco', username: 'ana', password: 'Clave#1', url: '', notes: '' }],
    });
    await waitForSignIn(app);
    await rounds(app, 10, { field: '#masterPassword', next: '.login-header h1', fields: ['#masterPassword'] }, 'sign-in');

    await app.type('#masterPassword', PASSWORD);
    await app.clickButton('Ingresar');
    await app.waitFor('.otp-step', { ...SLOW, visible: true });
    await rounds(app, 5, { field: '#otpCode', next: '.otp-step', fields: ['#otpCode'], text: '204816' }, 'code step');

    await app.type('#otpCode', await currentCode(uri));
    await app.clickButton('Verificar OTP');
    await app.waitFor('.workspace', { ...SLOW, visible: true });
    await waitText(app, '.statusbar', 'Bóveda desbloqueada');
    await app.click('.content-header .primary-button');
    await app.waitFor('.credential-form', { visible: true });
    for (let i = 0; i + 1 < FORM.length; i++) {
      await rounds(app, 3, { field: FORM[i], next: FORM[i + 1], fields: FORM }, `add form, ${FORM[i]}`);
    }
  }));
