// A headless Wayland desktop for the checks that only Wayland shows (GTK draws the window's frame
// and its shadow itself there): weston's headless backend with its software renderer, a desktop
// of one flat colour and no panel, and screenshots through weston-screenshooter.
//
//   const desktop = await startWeston({ width: 1600, height: 1000 });  // null: weston cannot start
//   if (!desktop) t.skip(westonMissing);
//   spawn(program, { env: { ...process.env, ...desktop.env } });     // a client of that desktop
//   const shot = await desktop.screenshot();                          // {width, height, at(x, y)}
//   await desktop.stop();

import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

// The desktop's colour: pure magenta, which neither GTK's theme nor the page paints, so every
// pixel of it, or of a shadow over it (darker, still without green), is the desktop's.
export const desktopColour = [255, 0, 255];
export let westonMissing = 'weston could not start';

/** Whether [r, g, b] is the desktop or a shadow over it. */
export function isDesktop([r, g, b]) {
  return g <= 2 && Math.abs(r - b) <= 3 && r > 0;
}

// How each weston release names its headless backend and software renderer: Debian 12's weston 10
// first, then the names of later releases.
const backends = [
  ['--backend=headless-backend.so', '--use-pixman'],
  ['--backend=headless', '--renderer=pixman'],
];

export async function startWeston({ width = 1600, height = 1000 } = {}) {
  const reasons = [];
  for (const backend of backends) {
    const started = await launch(backend, width, height);
    if (started.desktop) return started.desktop;
    reasons.push(started.reason);
  }
  westonMissing = `weston could not start: ${reasons.join('; ')}`;
  return null;
}

async function launch(backend, width, height) {
  const folder = mkdtempSync(join(tmpdir(), 'brindlex-weston-'));
  const runtime = join(folder, 'run');
  mkdirSync(runtime, { mode: 0o700 });
  const config = join(folder, 'weston.ini');
  writeFileSync(config, [
    '[core]', 'idle-time=0',
    '[shell]', 'background-color=0xffff00ff', 'panel-position=none', 'locking=false',
    'animation=none', 'startup-animation=none', 'close-animation=none', 'focus-animation=none', '',
  ].join('\n'));
  const socket = 'brindlex-wayland';
  const env = { XDG_RUNTIME_DIR: runtime, WAYLAND_DISPLAY: socket, GDK_BACKEND: 'wayland' };
  // --debug: the screenshooter is offered only then.
  const weston = spawn('weston', [...backend, `--width=${width}`, `--height=${height}`, `--socket=${socket}`,
    `--config=${config}`, '--idle-time=0', '--debug'],
  { env: { ...process.env, XDG_RUNTIME_DIR: runtime }, stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  weston.stdout.on('data', (chunk) => { log += chunk; });
  weston.stderr.on('data', (chunk) => { log += chunk; });
  let ended = null;
  const failed = new Promise((done) => {
    weston.on('error', (e) => { ended = e.message; done(); });
    weston.on('exit', (code) => { ended = `exit ${code}`; done(); });
  });
  const shots = join(folder, 'shots');
  mkdirSync(shots);
  const desktop = {
    env, log: () => log,
    async screenshot() {
      for (const file of readdirSync(shots)) rmSync(join(shots, file));
      execFileSync('weston-screenshooter', [], { cwd: shots, env: { ...process.env, ...env }, timeout: 20000 });
      const [file] = readdirSync(shots);
      const ppm = execFileSync('convert', [join(shots, file), '-depth', '8', 'ppm:-'], { maxBuffer: 64 * 1024 * 1024 });
      const header = ppm.toString('latin1', 0, 64).match(/^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/);
      const w = Number(header[1]);
      const data = ppm.subarray(header[0].length);
      return { width: w, height: Number(header[2]), at: (x, y) => { const i = (y * w + x) * 3; return [data[i], data[i + 1], data[i + 2]]; } };
    },
    async stop() {
      if (ended === null) {
        weston.kill('SIGTERM');
        await Promise.race([failed, sleep(5000)]);
        if (ended === null) weston.kill('SIGKILL');
      }
      rmSync(folder, { recursive: true, force: true });
    },
  };
  // Up once its socket is there and the shell has drawn the desktop.
  const end = Date.now() + 60000;
  while (Date.now() < end && ended === null) {
    if (existsSync(join(runtime, socket))) {
      try {
        const shot = await desktop.screenshot();
        if (isDesktop(shot.at(0, 0)) && isDesktop(shot.at(shot.width - 1, shot.height - 1))) return { desktop };
      } catch { /* not answering yet */ }
    }
    await sleep(200);
  }
  const reason = `${backend.join(' ')}: ${ended ?? 'no desktop within 60 s'} (${log.trim().split('\n').slice(-3).join(' / ')})`;
  await desktop.stop();
  return { reason };
}

/**
 * The box of everything that is not the desktop in `shot`: the window's frame and content, without
 * its shadow. null when the desktop is all there is.
 */
export function windowBox(shot) {
  let left = shot.width, top = shot.height, right = -1, bottom = -1;
  for (let y = 0; y < shot.height; y++) {
    for (let x = 0; x < shot.width; x++) {
      if (isDesktop(shot.at(x, y))) continue;
      if (x < left) left = x;
      if (x > right) right = x;
      if (y < top) top = y;
      if (y > bottom) bottom = y;
    }
  }
  return right < 0 ? null : { left, top, width: right - left + 1, height: bottom - top + 1 };
}
