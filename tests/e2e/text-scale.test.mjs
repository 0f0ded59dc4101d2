// A desktop text scale (GDK_DPI_SCALE, what a desktop's large-text setting amounts to) makes WebKit
// zoom the page while GTK keeps the window's pixel sizes. The window's sizes are the page's, so the
// window grows with the zoom: the page still gets 1000 x 700 at first and never less than 950 x 650,
// where the workspace keeps its sidebar and its wide layout. A display scale (GDK_SCALE) is GTK's
// own, on the whole window, and stays as it was.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { setScreenSize, withApp } from './lib/app.mjs';
import { PASSWORD, SLOW, currentCode, seedVault, waitForSignIn, waitText } from './lib/vault.mjs';

// Room for every size below (no window manager, so the work area is the whole screen).
setScreenSize(3000, 2000);

// X counts device pixels: under GDK_SCALE=2 each page pixel is two.
const cases = [
  { name: 'text scale 1.5', env: { GDK_DPI_SCALE: '1.5' }, window: [1500, 1050], minimum: [1425, 975] },
  { name: 'display scale 2', env: { GDK_SCALE: '2' }, window: [2000, 1400], minimum: [1900, 1300] },
];

const pageSize = (app) => app.script(() => [window.innerWidth, window.innerHeight]);

/** Clicks a button of the page by its text from inside the page: WebDriver's clicks miss on a zoomed page. */
const press = (app, text) => app.script((wanted) => {
  const button = [...document.querySelectorAll('button')].find((b) => b.textContent.includes(wanted) && !b.disabled);
  if (button) button.click();
  return Boolean(button);
}, text);

async function signInByPage(app, uri) {
  await waitForSignIn(app);
  await app.type('#masterPassword', PASSWORD);
  assert.ok(await press(app, 'Ingresar'));
  await app.waitFor('.otp-step', { ...SLOW, visible: true });
  await app.type('#otpCode', await currentCode(uri));
  assert.ok(await press(app, 'Verificar OTP'));
  await app.waitFor('.workspace', { ...SLOW, visible: true });
  await waitText(app, '.statusbar', 'Bóveda desbloqueada');
}

for (const { name, env, window: size, minimum } of cases) {
  test(`${name}: the page gets 1000 x 700, and at the window's minimum 950 x 650 with the sidebar and the wide layout`, () =>
    withApp({ name: `text-scale-${name}`, env }, async (app) => {
      await app.waitForText('.statusbar', 'bloqueada');
      const shown = await app.window();
      assert.deepEqual([shown.width, shown.height], size, 'the window at first');
      assert.deepEqual(await pageSize(app), [1000, 700], 'the page at first');
      assert.deepEqual(await app.minimumSize(), minimum, 'the window\'s minimum');

      const uri = await seedVault(app);
      await signInByPage(app, uri);
      await app.driver.manage().window().setRect({ width: 400, height: 300 });
      await app.waitUntil(async () => (await app.window()).width === minimum[0], 'the window to shrink to its minimum');
      const [width, height] = await pageSize(app);
      assert.ok(width >= 950 && height >= 650, `the page at the window's minimum is ${width} x ${height}, at least 950 x 650`);
      const layout = await app.script(() => {
        const shownBox = (css) => {
          const element = document.querySelector(css);
          return element !== null && getComputedStyle(element).display !== 'none' && element.getBoundingClientRect().width > 0;
        };
        return { sidebar: shownBox('.sidebar'), detail: shownBox('.detail-panel'), narrow: matchMedia('(max-width: 900px)').matches };
      });
      assert.deepEqual(layout, { sidebar: true, detail: true, narrow: false }, 'the sidebar and the wide layout');
    }));
}
