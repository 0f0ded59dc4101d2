// Under Wayland GTK draws the window's frame and its shadow itself, inside the window's own surface:
// round the frame the desktop must show, as it does round any GTK window (a plain one of the same
// size is the yardstick), in both of the page's themes. Desktops match a Wayland window to its
// desktop entry by its app_id, which must be the entry's id. Checked under a headless weston; the
// checks skip, saying so, only when weston cannot start.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';
import { appIdentifier, binaries, plainWindowPath, removeRoot, runProgram, withApp } from './lib/app.mjs';
import { startWeston, westonMissing, windowBox } from './lib/weston.mjs';

let desktop = null;
before(async () => { desktop = await startWeston({ width: 1600, height: 1000 }); });
after(async () => { if (desktop) await desktop.stop(); });

/** The box of what is not the desktop, once two screenshots in a row agree on it. */
async function settledBox(what) {
  let last;
  const end = Date.now() + 60000;
  while (Date.now() < end) {
    const box = windowBox(await desktop.screenshot());
    if (box !== null && JSON.stringify(box) === JSON.stringify(last)) return box;
    last = box;
    await sleep(200);
  }
  throw new Error(`no settled window ${what} (last seen: ${JSON.stringify(last)})`);
}

async function desktopClear(what) {
  const end = Date.now() + 30000;
  while (windowBox(await desktop.screenshot()) !== null) {
    if (Date.now() > end) throw new Error(`a window still shown ${what}`);
    await sleep(200);
  }
}

test('under Wayland the desktop shows round the frame as round a plain GTK window, in both themes', async (t) => {
  if (!desktop) { t.skip(westonMissing); return; }
  const plain = spawn(plainWindowPath(), ['1000', '700'], { env: { ...process.env, ...desktop.env }, stdio: 'ignore' });
  let yardstick;
  try {
    yardstick = await settledBox('of the plain window');
  } finally {
    plain.kill('SIGTERM');
  }
  await desktopClear('after the plain window');

  await withApp({ name: 'wayland-frame', env: desktop.env }, async (app) => {
    await app.waitForText('.statusbar', 'bloqueada');
    const seen = {};
    for (const theme of ['light', 'dark']) {
      await app.script((name) => localStorage.setItem('bx_theme', name), theme);
      await app.reload();
      await app.waitForText('.statusbar', 'bloqueada');
      await app.waitUntil(() => app.script((name) => document.documentElement.getAttribute('data-theme') === name, theme),
        `the ${theme} theme`);
      const box = await settledBox(`of Brindlex in the ${theme} theme`);
      seen[theme] = [box.width, box.height];
    }
    // Anything painted in the frame's shadow margin makes the box larger than the yardstick's.
    const expected = [yardstick.width, yardstick.height];
    assert.deepEqual(seen, { light: expected, dark: expected }, 'the box of Brindlex\'s frame in each theme, against the plain window\'s');
  });
});

test('under Wayland the window\'s app_id is the desktop entry\'s id', async (t) => {
  if (!desktop) { t.skip(westonMissing); return; }
  let seen = null;
  const result = await runProgram({
    binary: binaries().shipped,
    timeout: 90000,
    // The client's side of the protocol, on its standard error.
    env: { ...desktop.env, WAYLAND_DEBUG: 'client' },
    whileRunning: async ({ pid, errors }) => {
      const end = Date.now() + 60000;
      while (!(seen = errors().match(/xdg_toplevel@\d+\.set_app_id\("([^"]*)"\)/)) && Date.now() < end) await sleep(100);
      process.kill(pid, 'SIGTERM');
    },
  });
  removeRoot(result.root);
  assert.ok(seen, `the window gave an app_id (exit ${result.code})`);
  assert.equal(seen[1], appIdentifier);
});
