// A vault for the end-to-end checks: made and filled through the page's own command channel, then
// signed into through the real screens.
//
//   const uri = await seedVault(app, { records, collections });   // leaves the sign-in screen
//   await signIn(app, uri);                                        // the workspace is shown
//
// Exports: PASSWORD, SLOW (a wait long enough for key derivation on a loaded machine),
// currentCode(uri), wrongCode(uri), wrongThenRightCode(app, uri, button, refused), ok(app, name, args), pageBatch(app, calls), seedVault, waitForSignIn(app, slow),
// signIn(app, uri, {password, typePassword, slow}), textOf(app, css), waitText(app, css, text).

import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { WAIT, totp } from './app.mjs';

export const PASSWORD = 'Maestra#2026xy';
// Key derivation holds the window for a while on a loaded machine.
export const SLOW = { timeout: 60000 };

/** A code for the current step, taken far enough from its end that the check still sees it. */
export async function currentCode(secret) {
  const intoStep = (Date.now() / 1000) % 30;
  if (intoStep > 25) await sleep((30 - intoStep + 0.5) * 1000);
  return totp(secret);
}

/** Six digits that match none of the steps the check accepts now or shortly. */
export function wrongCode(secret) {
  const now = Date.now() / 1000;
  const near = new Set([-60, -30, 0, 30, 60].map((d) => totp(secret, { time: now + d })));
  for (let n = 123456; ; n = (n + 111111) % 1000000) {
    const code = String(n).padStart(6, '0');
    if (!near.has(code)) return code;
  }
}

/**
 * On a code step: a wrong code sent with `button`, then `refused()` (which waits for the screen's
 * refusal and checks it), then the right code.
 */
export async function wrongThenRightCode(app, secret, button, refused) {
  await app.type('#otpCode', wrongCode(secret));
  await app.clickButton(button);
  await refused();
  await app.type('#otpCode', await currentCode(secret));
  await app.clickButton(button);
}

export async function ok(app, name, args) {
  const reply = await app.command(name, args);
  assert.ok(reply.ok, `${name} failed: ${JSON.stringify(reply.error)}`);
  return reply.value;
}

/** Sends many commands from inside the page, one after the other, without a WebDriver trip each. */
export function pageBatch(app, calls) {
  return app.asyncScript(function (list, done) {
    const call = (cmd, args) =>
      new Promise((resolve, reject) => {
        const ids = new Uint32Array(2);
        crypto.getRandomValues(ids);
        const okName = '_' + ids[0];
        const badName = '_' + ids[1];
        const finish = () => { delete window[okName]; delete window[badName]; };
        Object.defineProperty(window, okName, { configurable: true, value: (v) => { finish(); resolve(v); } });
        Object.defineProperty(window, badName, { configurable: true, value: (e) => { finish(); reject(e); } });
        window.__APP_IPC__(Object.assign({ cmd, callback: ids[0], error: ids[1] }, args));
      });
    (async () => {
      for (const [cmd, args] of list) await call(cmd, args);
      done({ ok: true });
    })().catch((error) => done({ ok: false, error: String(error) }));
  }, calls);
}

/**
 * First start: creates the vault and fills it through the channel the page uses, then signs the
 * session out and reloads, so the page shows the sign-in screen of a vault that holds `records`
 * (and `bulk` more made by `bulkRecord(i)`, sent in batches).
 */
export async function seedVault(app, { records = [], collections = [], bulk = 0, bulkRecord } = {}) {
  await app.waitFor('.login-container .setup-card', { ...SLOW, visible: true });
  const uri = await ok(app, 'cmd_initialize_vault', { masterPassword: PASSWORD });
  assert.equal(await ok(app, 'cmd_verify_otp_setup', { code: await currentCode(uri) }), true);
  await ok(app, 'cmd_login', { masterPassword: PASSWORD });
  await ok(app, 'cmd_verify_login_otp', { code: await currentCode(uri) });
  for (const c of collections) await ok(app, 'cmd_create_collection', c);
  for (const r of records) {
    const added = await ok(app, 'cmd_add_credential', {
      req: { service: r.service, username: r.username, password: r.password, url: r.url, notes: r.notes, collection: r.collection },
    });
    if (r.favorite) await ok(app, 'cmd_toggle_favorite', { id: added.id });
  }
  for (let start = 0; start < bulk; start += 500) {
    const calls = [];
    for (let i = start; i < Math.min(bulk, start + 500); i++) {
      calls.push(['cmd_add_credential', { req: bulkRecord(i) }]);
    }
    const result = await pageBatch(app, calls);
    assert.ok(result.ok, `seeding failed: ${result.error}`);
  }
  await ok(app, 'cmd_logout', {});
  await app.reload();
  await app.waitFor('.login-container .login-card:not(.setup-card)', { ...SLOW, visible: true });
  return uri;
}

/** Waits for the sign-in screen of an existing vault: no set-up form, no workspace. */
export function waitForSignIn(app, slow = SLOW) {
  return app.waitUntil(
    async () => (await app.exists('#masterPassword')) && !(await app.exists('#confirmPassword'))
      && !(await app.exists('.workspace')),
    'the sign-in screen', slow);
}

/**
 * From the sign-in screen to the unlocked workspace through the real screens. `typePassword` types
 * the master password (WebDriver's typing unless given); `slow` bounds the waits on key derivation.
 */
export async function signIn(app, uri, { password = PASSWORD, typePassword = (a, css, text) => a.type(css, text), slow = SLOW } = {}) {
  await waitForSignIn(app, slow);
  await typePassword(app, '#masterPassword', password);
  await app.clickButton('Ingresar');
  await app.waitFor('.otp-step', { ...slow, visible: true });
  await app.type('#otpCode', await currentCode(uri));
  await app.clickButton('Verificar OTP');
  await app.waitFor('.workspace', { ...slow, visible: true });
  await waitText(app, '.statusbar', 'Bóveda desbloqueada');
}

// Texts are read from the DOM: WebDriver's rendered-text reading dropped some non-ASCII text here.
export const textOf = (app, css) =>
  app.script((selector) => {
    const element = document.querySelector(selector);
    return element ? element.textContent : null;
  }, css);

export function waitText(app, css, text, { timeout = WAIT } = {}) {
  return app.waitUntil(
    () => app.script((selector, wanted) => [...document.querySelectorAll(selector)].some((e) => e.textContent.includes(wanted)), css, text),
    `${css} with the text ${JSON.stringify(text)}`,
    { timeout },
  );
}
