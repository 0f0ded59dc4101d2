// One pass through a vault's life with marker secrets, then a count of what the program's processes
// still hold after sign-out. Shared by the memory check and the measure script.
//
//   vaultRoad(app, {credentials})        set-up, sign-in, the credentials (default all three of
//                                        credential_markers) added through the form,
//                                        one opened with its password shown, sign-out, sign-in
//                                        again, one opened, sign-out; resolves { markers, secret }
//   scanProgram(app, markers, options)   { native, web, network }: per process kind (the WebKit kinds
//                                        summed over their processes) the counts of scanProcess
//   programPids(app)                     { native, web: [...], network: [...] }

import { execFileSync } from 'node:child_process';
import { ensureDisplay, toolPath } from './app.mjs';
import { programProcesses, scanProcess } from './memscan.mjs';
import { currentCode, signIn, SLOW, waitForSignIn } from './vault.mjs';

// The texts are ours alone, so a hit can only be a copy of what the program was given. The master
// password meets the set-up screen's five rules.
export const master_marker = 'ZqjMaestra#7731Garza';
export const credential_markers = [1, 2, 3].map((n) => ({
  service: `Servicio${n}`,
  username: `zqjusuario${n}@garza.es`,
  password: `ZqjClave${n}#Garza${n}${n}x`,
  notes: `ZqjNota${n} del lago y la garza`,
}));

// Secrets are typed as X key events: WebDriver's typing would carry each whole text through the
// program's own process (its automation session), where it would count as a copy of ours.
async function typeKeys(app, css, text) {
  await app.click(css);
  execFileSync(toolPath('xtype', ['-lX11', '-lXtst']), ['Brindlex', text], { env: { ...process.env, DISPLAY: await ensureDisplay() } });
  // The keys reach the page later than xtype ends; only the length comes back, never the text.
  await app.waitUntil(async () => (await app.script(
    'return document.querySelector(arguments[0]).value.length', css)) === text.length, `${css} typed`);
}

async function signOut(app) {
  await app.clickButton('Configuración');
  await app.waitForText('.settings-header h1', 'Configuración');
  await app.clickButton('Cerrar');
  await waitForSignIn(app);
}

async function openFirstRow(app, reveal) {
  await app.click((await app.findAll('.vault-row'))[0]);
  await app.waitFor('.detail-hero h2');
  if (reveal) {
    await app.click('.detail-fields button[title="Mostrar"]');
    await app.waitFor('.detail-fields button[title="Ocultar"]');
  }
}

export async function vaultRoad(app, { credentials = credential_markers.length } = {}) {
  const added = credential_markers.slice(0, credentials);
  await app.waitFor('#confirmPassword', SLOW);
  await typeKeys(app, '#masterPassword', master_marker);
  await typeKeys(app, '#confirmPassword', master_marker);
  await app.clickButton('Crear Bóveda');
  await app.waitFor('.otp-secret', SLOW);
  // Read in lower case, so the copy that the driver's reply leaves in the program is not the secret.
  const secret = (await app.script("return document.querySelector('.otp-secret').textContent.toLowerCase()")).toUpperCase();
  await app.type('#otpCode', await currentCode(secret));
  await app.clickButton('Verificar y Completar');

  await signIn(app, secret, { password: master_marker, typePassword: typeKeys });
  for (const fields of added) {
    await app.click('.content-header .primary-button');
    await app.waitForText('.content-header h1', 'Agregar Credencial');
    for (const [id, value] of Object.entries(fields)) {
      if (id === 'service') await app.type(`#${id}`, value);
      else await typeKeys(app, `#${id}`, value);
    }
    await app.clickButton('Guardar');
    await app.waitFor('.workspace');
  }
  await openFirstRow(app, true);
  await signOut(app);

  await signIn(app, secret, { password: master_marker, typePassword: typeKeys });
  await openFirstRow(app, false);
  await signOut(app);

  const markers = {
    master: [master_marker],
    secret: [secret],
    keyUri: [`secret=${secret}`],
    password: added.map((c) => c.password),
    username: added.map((c) => c.username),
    notes: added.map((c) => c.notes),
  };
  return { markers, secret };
}

function sumScans(scans, markers) {
  const total = Object.fromEntries(Object.keys(markers).map((c) => [c, { utf8: 0, utf16: 0, regions: [], samples: [] }]));
  for (const scan of scans) {
    for (const [c, v] of Object.entries(scan)) {
      total[c].utf8 += v.utf8;
      total[c].utf16 += v.utf16;
      total[c].regions.push(...v.regions);
      total[c].samples.push(...v.samples);
    }
  }
  return total;
}

/** The pids of the program's process and of WebKit's processes under it. */
export function programPids(app) {
  return programProcesses(app.driverProcess.pid);
}

export function scanProgram(app, markers, { context = 0 } = {}) {
  const { native, web, network } = programPids(app);
  if (!native) throw new Error('the program is not running');
  return {
    native: scanProcess(native, markers, { context }),
    web: sumScans(web.map((pid) => scanProcess(pid, markers, { context })), markers),
    network: sumScans(network.map((pid) => scanProcess(pid, markers, { context })), markers),
  };
}
