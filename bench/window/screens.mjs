// The look of every screen, build against build (not a test: prints a table). Each build is driven
// through the same screens in the same window size with the same records, and each screen is taken
// from X in the light and the dark theme; then every picture of the first build is compared with
// the same picture of each other build, pixel by pixel.
//
//   node bench/window/screens.mjs --program old=path --program new=path [--css label=file]...
//                                 [--out folder]
//
// --css adds a variant of the first build with an extra stylesheet put into the page on every
// screen (to find by elimination which rule changes the look), as in frames.mjs.
//
// Per screen and theme: the largest difference of one colour channel, and how many pixels differ
// by more than 2 (a rounding step). The pictures stay in --out (default build/screens) as PPM.
//
// What would differ between two runs is held still: the key URI the set-up shows is replaced in the
// page by a fixed one before its QR code is drawn (the real one is kept for the code), the caret is
// transparent. Each screen is taken twice per theme, once the theme's transitions are over:
// "switched", as a switch of the theme leaves it (where a build repaints only what changed, what
// earlier partial repaints drew stays), and then with the whole window painted afresh: the look.
import { mkdirSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { ensureDisplay, listWindows, repoRoot, startApp } from '../../tests/e2e/lib/app.mjs';
import { PASSWORD, currentCode, ok, waitForSignIn, waitText } from '../../tests/e2e/lib/vault.mjs';
import { clickNav } from '../../tests/e2e/lib/layout.mjs';
import { buildsToRun, option } from './stats.mjs';

const entrants = buildsToRun();
const outRoot = option('--out', join(repoRoot, 'build/screens'));
const themes = ['light', 'dark'];
const FIXED_SECRET = 'JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP';
const SLOW = { timeout: 120000 };

const RECORDS = Array.from({ length: 14 }, (_, i) => ({
  service: ['Banco', 'Correo', 'Biblioteca', 'Tienda', 'Nube'][i % 5] + ` ${i + 1}`,
  username: `persona${i + 1}@correo.example`,
  password: i % 3 ? `Clave-Segura#${i}x` : '1234',
  url: i % 4 ? `https://sitio${i % 3}.example/entrar` : '',
  notes: i % 5 === 0 ? 'nota' : '',
  collection: null,
}));

/** The window's pixels from X: {width, height, data (RGB)}. */
async function grab(app) {
  await app.asyncScript('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));');
  const display = await ensureDisplay();
  const window = listWindows(display).find((w) => w.title === 'Brindlex' && w.width > 100);
  const ppm = execFileSync('import', ['-window', window.id, '-depth', '8', 'ppm:-'],
    { env: { ...process.env, DISPLAY: display }, maxBuffer: 64 * 1024 * 1024 });
  const header = ppm.toString('latin1', 0, 64).match(/^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/);
  return { ppm, width: Number(header[1]), height: Number(header[2]), data: ppm.subarray(header[0].length) };
}

/**
 * Holds still what differs from run to run: the caret, and the key URI shown at set-up; and puts
 * in the variant's stylesheet, if any.
 */
function steady(app, css) {
  return app.script(function (secret, variant) {
    if (!document.getElementById('bench-steady')) {
      const style = document.createElement('style');
      style.id = 'bench-steady';
      style.textContent = '* { caret-color: transparent !important; }\n' + variant;
      document.head.appendChild(style);
    }
    if (window.__benchHooked) return;
    window.__benchHooked = true;
    const define = Object.defineProperty;
    Object.defineProperty = function (target, name, descriptor) {
      if (target === window && /^_\d+$/.test(String(name)) && typeof descriptor.value === 'function') {
        const reply = descriptor.value;
        descriptor = { ...descriptor, value: (value) => {
          if (typeof value === 'string' && value.startsWith('otpauth://')) {
            window.__benchKeyUri = value;
            value = value.replace(/secret=[A-Z2-7]+/, `secret=${secret}`);
          }
          return reply(value);
        } };
      }
      return define.call(Object, target, name, descriptor);
    };
  }, FIXED_SECRET, css);
}

/**
 * Paints the whole window afresh: it is made 40 pixels taller and then given its size back, so
 * every box is laid out and painted again, whichever parts earlier changes happened to repaint.
 * (A one-pixel step is not enough: the blurred discs at the bottom edge kept what an earlier
 * partial repaint had drawn of them.)
 */
async function repaintWhole(app) {
  const size = await app.driver.manage().window().getRect();
  const inner = await app.script(() => window.innerHeight);
  for (const step of [40, 0]) {
    await app.driver.manage().window().setRect({ width: size.width, height: size.height + step });
    await app.waitUntil(() => app.script((h) => window.innerHeight === h, inner + step), 'the window size', SLOW);
    await sleep(300);
  }
}

/** Takes the window's picture, writes it to the build's folder as `file`.ppm and keeps it as `key`. */
async function keep(app, label, file, key, pictures) {
  const picture = await grab(app);
  const folder = join(outRoot, label);
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, `${file}.ppm`), picture.ppm);
  pictures.set(key, picture);
}

async function shoot(app, { label, css }, name, pictures) {
  await steady(app, css);
  for (const theme of themes) {
    // By way of the other theme, as a user switches it: the picture shows what the switch leaves.
    for (const t of [themes.find((other) => other !== theme), theme]) {
      await app.script((value) => document.documentElement.setAttribute('data-theme', value), t);
      await sleep(700); // transitions of .15s and .4s
    }
    await keep(app, label, `${name}-${theme}-switched`, `${name} ${theme} switched`, pictures);
    // And the look itself: every pixel painted in one go.
    await repaintWhole(app);
    await keep(app, label, `${name}-${theme}`, `${name} ${theme}`, pictures);
  }
  await app.script(() => document.documentElement.setAttribute('data-theme', 'light'));
  await sleep(700);
}

async function screensOf(entrant) {
  const { label, path } = entrant;
  process.env.BRINDLEX_E2E_BINARY = path;
  const pictures = new Map();
  const app = await startApp({ name: `bench-screens-${label}` });
  try {
    await app.driver.manage().window().setRect({ width: 1000, height: 700 }).catch(() => {});
    await app.waitFor('.login-container .setup-card', { ...SLOW, visible: true });
    await shoot(app, entrant, 'set-up', pictures);
    await app.type('#masterPassword', PASSWORD);
    await app.type('#confirmPassword', PASSWORD);
    await app.clickButton('Crear Bóveda');
    await app.waitFor('.qr-code svg', { ...SLOW, visible: true });
    await shoot(app, entrant, 'enrolment', pictures);
    const uri = await app.script(() => window.__benchKeyUri);
    await app.type('#otpCode', await currentCode(uri));
    await app.clickButton('Verificar y Completar');
    // The first run ends on the sign-in screen; the records go in through the page's channel.
    await waitForSignIn(app, SLOW);
    await ok(app, 'cmd_login', { masterPassword: PASSWORD });
    await ok(app, 'cmd_verify_login_otp', { code: await currentCode(uri) });
    for (const r of RECORDS) await ok(app, 'cmd_add_credential', { req: r });
    await ok(app, 'cmd_logout', {});
    await app.reload();

    await waitForSignIn(app, SLOW);
    await shoot(app, entrant, 'sign-in', pictures);
    await app.type('#masterPassword', PASSWORD);
    await app.clickButton('Ingresar');
    await app.waitFor('.otp-step', { ...SLOW, visible: true });
    await shoot(app, entrant, 'code-step', pictures);
    await app.type('#otpCode', await currentCode(uri));
    await app.clickButton('Verificar OTP');
    await app.waitFor('.workspace .vault-row', { ...SLOW, visible: true });
    await waitText(app, '.statusbar', 'Bóveda desbloqueada');
    await (await app.findAll('.vault-row'))[1].click();
    await shoot(app, entrant, 'workspace', pictures);

    await app.click('.content-header .primary-button');
    await app.waitFor('.credential-form', { visible: true });
    await shoot(app, entrant, 'add-form', pictures);
    await app.clickButton('Cancelar');
    await app.waitFor('.workspace', { visible: true });

    await app.click('.edit-button');
    await app.waitFor('.credential-form', { visible: true });
    await shoot(app, entrant, 'edit-form', pictures);
    await app.clickButton('Eliminar');
    await app.waitFor('.modal', { visible: true });
    await shoot(app, entrant, 'delete-dialog', pictures);
    await app.click('.modal-actions .btn-secondary');
    await app.waitGone('.modal');
    await app.clickButton('Cancelar');
    await app.waitFor('.workspace', { visible: true });

    await app.click('.sidebar .sidebar-bottom .nav-item');
    await app.waitFor('.settings-page', { visible: true });
    await shoot(app, entrant, 'settings', pictures);
    await app.click('.settings-header .icon-button');
    await app.waitFor('.workspace', { visible: true });

    await clickNav(app, 'Centro de Seguridad');
    await app.waitFor('.security-center', { visible: true });
    await shoot(app, entrant, 'security-centre', pictures);
    return pictures;
  } finally {
    await app.close();
  }
}

function compare(a, b) {
  if (a.width !== b.width || a.height !== b.height) return { max: NaN, over: NaN, size: `${a.width}x${a.height} vs ${b.width}x${b.height}` };
  let max = 0;
  let over = 0;
  for (let p = 0; p < a.data.length; p += 3) {
    const d = Math.max(Math.abs(a.data[p] - b.data[p]), Math.abs(a.data[p + 1] - b.data[p + 1]), Math.abs(a.data[p + 2] - b.data[p + 2]));
    if (d > max) max = d;
    if (d > 2) over += 1;
  }
  return { max, over };
}

const results = [];
for (const entrant of entrants) results.push([entrant.label, await screensOf(entrant)]);
const [baseLabel, base] = results[0];
for (const [label, pictures] of results.slice(1)) {
  console.log(`screens, ${label} against ${baseLabel}: largest channel difference; pixels differing by more than 2`);
  for (const [name, picture] of base) {
    const other = pictures.get(name);
    const c = other ? compare(picture, other) : { max: NaN, over: NaN };
    console.log(`  ${name.padEnd(24)} | max ${String(c.max).padStart(3)} | over 2: ${c.over}${c.size ? ` (${c.size})` : ''}`);
  }
}
