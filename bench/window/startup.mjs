// Start-up of the real window against a bare WebKitGTK window (not a test: prints numbers). The
// yardstick is tools/bare_window.c: one window of the program's size and one web view with the
// program's settings showing a small page from its own URI scheme. Each round starts every build and
// the bare window once, interleaved on one Xvfb (the order turning by one from round to round), each
// on a fresh HOME; the figure that counts is "first screen settled" (spawn -> the first frame of the
// window that equals its picture at --frame-timeout) as a ratio to the bare window's.
//
//   node bench/window/startup.mjs [--runs 9] [--program label=path]... [--frame-timeout 4000]
//                                 [--screens set-up,sign-in]
//
// --screens: "set-up" starts on an empty HOME (the first run's screen), "sign-in" on a copy of a
// HOME whose vault the first build made (the screen of every later start). The table also splits
// the page's own time at its first command's answer: before it, the page's script loads and runs
// and React renders its first tree, whose commit sends the start sequence's questions; after it, the
// first screen is rendered, styled, laid out and painted, and the window shows it.
import { cpSync, mkdirSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { binaries, removeRoot, startApp } from '../../tests/e2e/lib/app.mjs';
import { startOnce, startupRuns, startupTable } from '../../tests/e2e/lib/startup.mjs';
import { seedVault } from '../../tests/e2e/lib/vault.mjs';
import { buildsToRun, option } from './stats.mjs';

const runs = Number(option('--runs', 9));
const frameTimeout = Number(option('--frame-timeout', 4000));
const screens = option('--screens', 'set-up,sign-in').split(',');
const builds = buildsToRun(['build', binaries().e2e]);

function freshRoot() {
  const root = mkdtempSync(join(tmpdir(), 'brindlex-startup-'));
  mkdirSync(join(root, 'home'));
  mkdirSync(join(root, 'data'));
  return root;
}

/** A root whose HOME holds a vault made by the first build, left on its sign-in screen. */
async function signInProfile() {
  process.env.BRINDLEX_E2E_BINARY = builds[0].path;
  const app = await startApp({ name: 'bench-startup-seed', keep: true });
  try {
    await seedVault(app);
    return app.root;
  } finally {
    await app.close();
  }
}

async function startFrom(profile, path) {
  const root = freshRoot();
  try {
    if (profile && path) cpSync(profile, root, { recursive: true });
    const env = { HOME: join(root, 'home'), XDG_DATA_HOME: join(root, 'data'), NO_AT_BRIDGE: '1' };
    return await startOnce({ path, env, frameTimeout });
  } finally {
    removeRoot(root);
  }
}

const entrants = [...builds.map((b) => [b.label, b.path]), ['bare', null]];
for (const screen of screens) {
  const profile = screen === 'sign-in' ? await signInProfile() : null;
  try {
    const results = await startupRuns(entrants, runs, (path) => startFrom(profile, path));
    console.log(`first screen: ${screen}`);
    console.log(startupTable(results, runs));
  } finally {
    if (profile) removeRoot(profile);
  }
}
