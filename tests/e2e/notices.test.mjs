// Every notice the page shows reaches a screen reader: in the real window each message of the
// card screens, of the credential forms and the copy notice stands in a live region (role alert or
// status, or aria-live), so it is announced when it appears.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp } from './lib/app.mjs';
import { PASSWORD, SLOW, ok, waitText, wrongThenRightCode } from './lib/vault.mjs';
import { clickRow } from './lib/layout.mjs';
import { noteNotice, unannounced } from './lib/a11y.mjs';

const MESSAGE = '.error-message';

/** Clicks `css` once it is scrolled to the middle of its column (a long form ends below the fold). */
async function clickInView(app, css) {
  await app.script((selector) => document.querySelector(selector).scrollIntoView({ block: 'center' }), css);
  await app.click(css);
}

async function submitPasswords(app, password, confirmation) {
  await app.type('#masterPassword', password);
  await app.type('#confirmPassword', confirmation);
  await app.clickButton('Crear Bóveda');
}

async function addThroughForm(app, service, username = '') {
  await app.click('.content-header .primary-button');
  await app.type('#service', service);
  if (username !== '') await app.type('#username', username);
  await clickInView(app, '.form-actions button[type="submit"]');
}

test('each notice of the screens and forms stands in a live region', { timeout: 6 * 60 * 1000 }, () =>
  withApp({ name: 'notices' }, async (app) => {
    const seen = [];
    try {
      // Set-up: a rule, the confirmation, the code's length and a wrong code.
      await app.waitFor('.setup-card', { ...SLOW, visible: true });
      await submitPasswords(app, 'Corta#1a', 'Corta#1a');
      await noteNotice(app, MESSAGE, 'La contraseña debe tener al menos 12 caracteres', seen);
      await submitPasswords(app, PASSWORD, `${PASSWORD}x`);
      await noteNotice(app, MESSAGE, 'Las contraseñas no coinciden', seen);
      await submitPasswords(app, PASSWORD, PASSWORD);
      await app.waitFor('.qr-code svg', { ...SLOW, visible: true });
      const secret = await app.script(() => document.querySelector('.otp-secret').textContent);
      await app.type('#otpCode', '12345');
      await app.clickButton('Verificar y Completar');
      await noteNotice(app, MESSAGE, 'El código OTP debe tener 6 dígitos', seen);
      await wrongThenRightCode(app, secret, 'Verificar y Completar', () => noteNotice(app, MESSAGE, 'Código OTP inválido', seen));

      // Sign-in: the password's form, a wrong password, a wrong code.
      await app.waitFor('.login-card:not(.setup-card)', { ...SLOW, visible: true });
      await app.type('#masterPassword', 'corta');
      await app.clickButton('Ingresar');
      await noteNotice(app, MESSAGE,
        'La contraseña debe tener al menos 12 caracteres, mayúsculas, minúsculas, números y símbolos', seen);
      await app.type('#masterPassword', 'Equivocada#2026');
      await app.clickButton('Ingresar');
      await noteNotice(app, MESSAGE, 'Contraseña incorrecta', seen);
      await app.type('#masterPassword', PASSWORD);
      await app.clickButton('Ingresar');
      await app.waitFor('.otp-step', { ...SLOW, visible: true });
      await wrongThenRightCode(app, secret, 'Verificar OTP', () => noteNotice(app, MESSAGE, 'Código OTP inválido', seen));
      await app.waitFor('.workspace', { ...SLOW, visible: true });

      // The add form: a service of blanks, then a service name the vault holds already.
      await addThroughForm(app, 'Banco', 'titular');
      await app.waitFor('.workspace .vault-row', { visible: true });
      await addThroughForm(app, 'Correo');
      await app.waitFor('.workspace .vault-row:nth-child(2)', { visible: true });
      await addThroughForm(app, '   ');
      await noteNotice(app, MESSAGE, 'El nombre del servicio es requerido', seen);
      await app.type('#service', 'Banco');
      await clickInView(app, '.form-actions button[type="submit"]');
      await noteNotice(app, MESSAGE, 'Error al guardar la credencial', seen);
      await clickInView(app, '.form-actions .btn-secondary');

      // The edit form: an update to a taken name, then a deletion the vault refuses (the record
      // went meanwhile, through the channel).
      await app.waitFor('.workspace .vault-row', { visible: true });
      await clickRow(app, 'Correo');
      await waitText(app, '.detail-hero h2', 'Correo');
      await app.click('.detail-panel .edit-button');
      await app.type('#service', 'Banco');
      await clickInView(app, '.form-actions button[type="submit"]');
      await noteNotice(app, MESSAGE, 'Error al actualizar la credencial', seen);
      const correo = (await ok(app, 'cmd_get_credentials', {})).find((c) => c.service === 'Correo');
      await ok(app, 'cmd_delete_credential', { id: correo.id });
      await clickInView(app, '.form-actions .btn-danger');
      await app.waitFor('.modal', { visible: true });
      await app.click('.modal .btn-danger');
      // Shown in the form behind the dialog, which is inert; the dialog's own alert carries it.
      await waitText(app, `.credential-form ${MESSAGE}`, 'Error al eliminar la credencial');
      await noteNotice(app, '.modal [role="alert"]', 'Error al eliminar la credencial', seen);
      await app.click('.modal .btn-secondary');
      await app.waitGone('.modal');
      await clickInView(app, '.form-actions-right .btn-secondary');

      // The copy notice of the detail panel.
      await app.waitFor('.workspace .vault-row', { visible: true });
      await app.type('input[aria-label="Buscar en tu bóveda"]', 'Banco');
      await clickRow(app, 'Banco');
      await app.click('.detail-panel button[title="Copiar usuario"]');
      await noteNotice(app, '.copy-toast', 'Copiado', seen);
    } finally {
      console.log(`notices and their live regions: ${JSON.stringify(seen)}`);
    }
    assert.deepEqual(unannounced(seen), [], 'notices in no live region');
  }));
