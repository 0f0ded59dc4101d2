// The main road in the real window: first start → set-up with its local checks → enrolment of the
// authenticator (the code computed here from the key the page shows) → sign-in in two steps → the
// workspace, which a page reload keeps and a restart of the program locks again.
// Everything goes through real WebDriver clicks and typing; no command is sent directly.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp } from './lib/app.mjs';
import { wrongThenRightCode } from './lib/vault.mjs';

const PASSWORD = 'Secreta#2024x';
// Key derivation holds the window for a while on a loaded machine.
const SLOW = { timeout: 60000 };

const setupCard = '.login-container .login-card.setup-card';
const loginCard = '.login-container .login-card:not(.setup-card)';

/** The window fills the view and no more: the page never scrolls and the status bar ends at the bottom. */
async function statusBarOnScreen(app) {
  const { view, page, bottom } = await app.script(() => ({
    view: innerHeight,
    page: document.documentElement.scrollHeight,
    bottom: document.querySelector('.statusbar').getBoundingClientRect().bottom,
  }));
  assert.equal(page, view, `the page is ${page}px tall in a ${view}px view`);
  assert.ok(Math.abs(bottom - view) < 1, `the status bar ends at ${bottom}px in a ${view}px view`);
}

async function messageIs(app, text) {
  await app.waitForText('.error-message', text, SLOW);
  assert.equal(await app.text('.error-message'), text);
}

/** A wrong code's refusal: the screen's message, and a picture of it. */
const refusedWith = (app, shot) => async () => {
  await messageIs(app, 'Código OTP inválido');
  await app.screenshot(shot);
};

test('first start, enrolment, sign-in, reload and restart', { timeout: 10 * 60 * 1000 }, () =>
  withApp({ name: 'setup-login' }, async (app) => {
    // 1. An empty HOME: the loading screen gives way to the set-up screen, vault locked.
    await app.waitFor(setupCard, { ...SLOW, visible: true });
    await app.waitForText('.statusbar', 'Bóveda bloqueada');
    assert.equal(await app.text('.login-header h1'), 'Configuración Inicial');
    await statusBarOnScreen(app);
    await app.screenshot('setup');

    // 2. The local checks: length first, then the confirmation.
    await app.type('#masterPassword', 'Secreta#202');
    await app.type('#confirmPassword', 'Otra#2024xyz');
    await app.clickButton('Crear Bóveda');
    await messageIs(app, 'La contraseña debe tener al menos 12 caracteres');
    assert.equal((await app.findAll('.password-requirements li.valid')).length, 4);
    await app.screenshot('setup-too-short');

    await app.type('#masterPassword', PASSWORD);
    await app.clickButton('Crear Bóveda');
    await messageIs(app, 'Las contraseñas no coinciden');
    assert.equal((await app.findAll('.password-requirements li.valid')).length, 5);
    await app.screenshot('setup-mismatch');

    // 3. A valid password: the QR code and the key to type by hand.
    await app.type('#confirmPassword', PASSWORD);
    await app.clickButton('Crear Bóveda');
    await app.waitFor('.qr-code svg', { ...SLOW, visible: true });
    assert.equal(await app.exists('.error-message'), false);
    await app.click('.otp-secret-details button');
    await app.waitFor('.otp-secret', { visible: true });
    const secret = (await app.text('.otp-secret')).trim();
    assert.match(secret, /^[A-Z2-7]{32}$/);
    const qrWidth = await app.script(
      () => document.querySelector('.qr-code svg').getBoundingClientRect().width,
    );
    assert.ok(Math.abs(qrWidth - 150) < 1, `QR drawn ${qrWidth}px wide inside a 200px box`);
    // The code step with the key open is taller than the window: the content scrolls, not the page.
    await statusBarOnScreen(app);
    await app.screenshot('verify-qr-and-key');

    // The code field keeps digits only, six at most, under real typing.
    await app.type('#otpCode', '12ab-34 5678');
    assert.equal(await app.value('#otpCode'), '123456');

    // 4. A wrong code, then the right one: the sign-in screen follows.
    await wrongThenRightCode(app, secret, 'Verificar y Completar', refusedWith(app, 'verify-wrong-code'));
    await app.waitFor(loginCard, { ...SLOW, visible: true });
    assert.equal(await app.text('.login-header h1'), 'Brindlex');
    await statusBarOnScreen(app);
    await app.waitForText('.statusbar', 'Bóveda bloqueada');
    await app.screenshot('login');

    // 5. A wrong password, then the right one; a wrong code, then the right one.
    await app.type('#masterPassword', 'Secreta#2024y');
    await app.clickButton('Ingresar');
    await messageIs(app, 'Contraseña incorrecta');
    assert.equal(await app.value('#masterPassword'), 'Secreta#2024y');
    await app.screenshot('login-wrong-password');

    await app.type('#masterPassword', PASSWORD);
    await app.clickButton('Ingresar');
    await app.waitFor('.otp-step', { ...SLOW, visible: true });
    assert.equal(await app.exists('.error-message'), false);
    await app.screenshot('login-code-step');

    await wrongThenRightCode(app, secret, 'Verificar OTP', refusedWith(app, 'login-wrong-code'));
    await app.waitFor('.workspace', { ...SLOW, visible: true });
    await app.waitForText('.statusbar', 'Bóveda desbloqueada');
    assert.equal(await app.exists('.login-card'), false);
    await app.screenshot('workspace');
    await statusBarOnScreen(app);

    // 6. A page reload inside the running program keeps the signed-in workspace.
    await app.reload();
    await app.waitFor('.workspace', { ...SLOW, visible: true });
    await app.waitForText('.statusbar', 'Bóveda desbloqueada');
    assert.equal(await app.exists('.login-card'), false);
    await app.screenshot('workspace-after-reload');
    await statusBarOnScreen(app);

    // 7. A new program run starts locked, on the sign-in screen.
    await app.restart();
    await app.waitFor(loginCard, { ...SLOW, visible: true });
    await app.waitForText('.statusbar', 'Bóveda bloqueada');
    assert.equal(await app.exists('.workspace'), false);
    assert.equal(await app.exists(setupCard), false);
    await app.screenshot('login-after-restart');
  }));
