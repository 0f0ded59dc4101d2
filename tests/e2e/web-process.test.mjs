// When WebKit's web process ends under the page (a crash, the memory limit, a kill), the program
// loads the page again in a new one: the native side keeps its state, the session included, and the
// page's start sequence decides what to show, as after any reload. A process that keeps ending is
// given up after three restarts within a minute, with the start-up failure's report and exit 101.
//
// Each kill waits until the process it kills has loaded the page: WebKit itself aborts its program
// when a web process dies before it has reported to it (the first few hundred milliseconds).
// A web process's end also ends WebDriver's session (WebKit closes the automation session of a page
// whose process ended), so after a kill the page is watched and used through X alone: its pixels
// against pictures of the same run, keys typed on the X keyboard, and the vault file.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { childProcesses, removeRoot, runProgram, windowPixels, withApp, xtype } from './lib/app.mjs';
import { PASSWORD, SLOW, seedVault, signIn, waitText } from './lib/vault.mjs';

const setupCard = '.login-container .login-card.setup-card';

function commandLine(pid) {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8');
  } catch {
    return ''; // ended meanwhile
  }
}

// WebKit's web processes under the program `pid`.
function webProcesses(pid) {
  return childProcesses(pid).filter((child) => commandLine(child).includes('WebKitWebProcess'));
}

// Kills every web process of the program that the driver started; returns the program's pid.
function killWebProcesses(app) {
  const program = app.programPids().find((pid) => commandLine(pid).includes('brindlex-e2e'));
  assert.ok(program, 'the program runs');
  const killed = webProcesses(program);
  assert.ok(killed.length > 0, 'the program has a web process');
  for (const pid of killed) process.kill(pid, 'SIGKILL');
  return { program, killed };
}

// The share of pixels (0 to 1) in which two pictures of the window differ.
function difference(a, b) {
  if (a.width !== b.width || a.height !== b.height) return 1;
  let differing = 0;
  for (let i = 0; i < a.data.length; i += 3) {
    if (a.data[i] !== b.data[i] || a.data[i + 1] !== b.data[i + 1] || a.data[i + 2] !== b.data[i + 2]) differing += 1;
  }
  return differing / (a.width * a.height);
}

// Pictures count as the same screen when they differ in less than this share of pixels (a caret that
// blinks in a focused field); different screens differ in far more.
const SAME = 0.0005;

// Two screens that the check tells apart by their pictures.
function assertDistinct(a, b, what) {
  const share = difference(a, b);
  assert.ok(share > 20 * SAME, `${what} differ in only ${(share * 100).toFixed(2)} % of their pixels`);
}

// The window's picture once it has stopped changing (transitions ended), as a reference.
async function steadyPicture() {
  let last = await windowPixels();
  for (let tries = 0; tries < 100; tries++) {
    await sleep(200);
    const now = await windowPixels();
    if (difference(now, last) < SAME) return now;
    last = now;
  }
  throw new Error('the window never settles');
}

// Waits until the window shows `wanted` again; returns the seconds since `since`.
async function waitForPicture(wanted, what, since) {
  const end = Date.now() + SLOW.timeout;
  let share = 1;
  for (;;) {
    share = difference(await windowPixels(), wanted);
    if (share < SAME) return (Date.now() - since) / 1000;
    if (Date.now() > end) throw new Error(`the window does not show ${what} (${(share * 100).toFixed(2)} % of its pixels differ)`);
    await sleep(50);
  }
}

function masterRows(vaultPath) {
  try {
    return Number(execFileSync('sqlite3', [vaultPath, 'SELECT count(*) FROM master_config']).toString().trim());
  } catch {
    return 0; // no vault file yet, or the writer holds it
  }
}

test('a web process killed on the set-up screen is replaced, and the set-up goes on in the new page', { timeout: 5 * 60 * 1000 }, (t) =>
  withApp({ name: 'web-process-setup' }, async (app) => {
    await app.waitFor(setupCard, { ...SLOW, visible: true });
    await app.waitFor('#masterPassword:focus', SLOW);
    const setup = await steadyPicture();
    // The frame the dead process leaves on the screen must not pass for the new page: the screen
    // shows its message for a short password.
    await app.type('#masterPassword', 'abc');
    await app.type('#confirmPassword', 'abc');
    await app.clickButton('Crear Bóveda');
    await app.waitFor('.error-message', { visible: true });
    assertDistinct(setup, await steadyPicture(), 'the empty set-up screen and the one with its message');

    const killedAt = Date.now();
    const { program, killed } = killWebProcesses(app);
    const shown = await waitForPicture(setup, 'the empty set-up screen again', killedAt);
    t.diagnostic(`set-up screen shown again ${shown.toFixed(2)} s after the kill`);
    assert.ok(webProcesses(program).some((pid) => !killed.includes(pid)), 'a new web process shows it');
    assert.match(app.log(), /the page's web process ended \(reason 0\)/);

    // Usable: the set-up through the keyboard, with the focus where the new screen put it, creates
    // the vault through the new page's channel.
    // (The second tab passes the button that shows the password.)
    await xtype(`${PASSWORD}\t\t${PASSWORD}\n`);
    await app.waitUntil(() => masterRows(app.vaultPath) === 1, 'the vault created from the new page', SLOW);
    t.diagnostic(`vault created from the new page ${((Date.now() - killedAt) / 1000).toFixed(2)} s after the kill`);
  }));

test('a web process killed on the workspace is replaced, and the still open session is shown again', { timeout: 5 * 60 * 1000 }, (t) =>
  withApp({ name: 'web-process-workspace' }, async (app) => {
    const uri = await seedVault(app, {
      records: [{ service: 'Correo del trabajo', username: 'ana', password: 'Clave#1', url: '', notes: '' }],
    });
    await app.waitFor('#masterPassword:focus', SLOW);
    const signInScreen = await steadyPicture();
    await signIn(app, uri);
    await waitText(app, '.vault-row', 'Correo del trabajo', SLOW);
    await app.waitFor('.vault-row', { visible: true });
    const workspace = await steadyPicture();
    assertDistinct(workspace, signInScreen, 'the workspace and the sign-in screen');
    // The frame the dead process leaves must not pass for the new page: the settings page is shown.
    await app.clickButton('Configuración');
    await app.waitForText('.settings-header h1', 'Configuración');
    const settings = await steadyPicture();
    assertDistinct(workspace, settings, 'the workspace and the settings page');

    const killedAt = Date.now();
    killWebProcesses(app);
    // The session stayed open on the native side and the page session's flag in WebKit's storage,
    // so the start sequence restores the workspace with its list, as after a reload.
    const shown = await waitForPicture(workspace, 'the workspace with its list again', killedAt);
    t.diagnostic(`workspace shown again ${shown.toFixed(2)} s after the kill`);
  }));

test('a reply to a message of the dead page never reaches the page that replaces it', { timeout: 5 * 60 * 1000 }, () =>
  withApp({ name: 'web-process-reply', env: { BRINDLEX_LOG: 'info,brindlex-shell=debug' } }, async (app) => {
    await app.waitFor(setupCard, { ...SLOW, visible: true });
    const program = app.programPids().find((pid) => commandLine(pid).includes('brindlex-e2e'));
    const lines = (text) => app.log().split('\n').filter((line) => line.includes(text)).length;
    const loads = lines(' brindlex-shell: page loaded:');
    // The page's console reaches the log: the check below can see a warning.
    await app.script(() => console.warn('[Brindlex] console reaches the log'));
    await app.waitUntil(() => lines('[Brindlex] console reaches the log') > 0, 'the console in the log');
    // The page sends a command a moment later, with page functions it never defines: a reply run in
    // any live page warns in its console (which this build writes to the log).
    await app.script(() => {
      setTimeout(() => window.__APP_IPC__({ cmd: 'cmd_has_vault', callback: 1111, error: 2222 }), 500);
    });
    // The program is held while the message is posted and its page's process is killed: when it
    // goes on, it reads the message, runs the command and replies, then learns of the process's end.
    process.kill(program, 'SIGSTOP');
    const answered = lines('page message answered');
    try {
      await sleep(2000);
      killWebProcesses(app);
    } finally {
      process.kill(program, 'SIGCONT');
    }
    // The new page has loaded and run its start sequence (two commands) through the channel.
    await app.waitUntil(() => lines(' brindlex-shell: page loaded:') > loads, 'the page loaded again', SLOW);
    await app.waitUntil(() => lines('page message answered') >= answered + 3, 'the new page\'s start sequence answered', SLOW);
    // A reply that went astray would run in the new page as it starts, before its start sequence is
    // answered; the pause is slack for one that is late.
    await sleep(2000);
    const log = app.log();
    const ended = log.indexOf("the page's web process ended");
    assert.ok(log.indexOf('page message answered', log.lastIndexOf('brindlex-shell: page loaded:', ended)) < ended,
      'the message of the dead page was answered before its end was reported\n' + log);
    assert.doesNotMatch(log, /no page function _(1111|2222)/);
  }));

test('a web process that keeps ending is given up after three restarts within a minute: exit 101 and the message', { timeout: 3 * 60 * 1000 }, async () => {
  let kills = 0;
  const result = await runProgram({
    env: { BRINDLEX_LOG: 'off,brindlex-shell=debug' },
    timeout: 120000,
    whileRunning: async ({ pid, output }) => {
      const loads = () => output().split('\n').filter((line) => line.includes(' brindlex-shell: page loaded:')).length;
      for (let n = 1; n <= 4; n++) {
        // The page has loaded n times: the process that loaded it has long reported to WebKit.
        for (const end = Date.now() + SLOW.timeout; loads() < n;) {
          if (Date.now() > end) throw new Error(`the page did not load a ${n}. time:\n${output()}`);
          await new Promise((done) => setTimeout(done, 50));
        }
        const current = webProcesses(pid);
        assert.ok(current.length > 0, 'the program has a web process');
        for (const child of current) process.kill(child, 'SIGKILL');
        kills += 1;
      }
    },
  });
  removeRoot(result.root);
  const report = `exit ${result.code} (signal ${result.signal})\nstderr:\n${result.stderr}\nstdout:\n${result.stdout}`;
  assert.equal(kills, 4);
  assert.equal(result.timedOut, false, report);
  assert.equal(result.signal, null, report);
  assert.equal(result.code, 101, report);
  assert.match(result.stderr,
    /^start-up failed at src\/main\/app_main\.cpp:\d+:\d+\nError al ejecutar la aplicación: el proceso web de la página terminó 4 veces en un minuto\n$/m, report);
  assert.equal(result.stdout.split('\n').filter((line) => line.includes('loading the page again')).length, 3, report);
});
