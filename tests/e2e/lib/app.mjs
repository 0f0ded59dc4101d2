// Drives the real program in a real window: Xvfb, WebKitWebDriver and `brindlex-e2e`, each test with
// a fresh temporary HOME and XDG_DATA_HOME.
//
//   import { test } from 'node:test';
//   import assert from 'node:assert/strict';
//   import { withApp, totp } from './lib/app.mjs';
//
//   test('first run shows the set-up screen', () =>
//     withApp({ name: 'first-run' }, async (app) => {
//       await app.waitForText('.statusbar', 'bloqueada');
//       await app.type('#master-password', 'Secreta-123456');
//       await app.clickButton('Crear Bóveda');
//       await app.screenshot('after-create');
//     }));
//
// Starting
//   startApp(options) -> App          starts Xvfb (once per test process), a WebKitWebDriver and a
//                                     session on brindlex-e2e. Options:
//                                       name     label of the output folder (screenshots, app log)
//                                       home     reuse this temporary root (see app.root) instead of a
//                                                fresh one; the same HOME and XDG_DATA_HOME
//                                       env      extra environment for the program (e.g. BRINDLEX_LOG);
//                                                a variable set to undefined is taken away
//                                       keep     leave the temporary folder on disk after close()
//                                       prepare  async (paths) => {...} run before the program starts,
//                                                with { root, home, dataHome } (e.g. to plant files)
//   withApp(options, async (app) => {...})
//                                     startApp, run the body, and always close() (also on failure,
//                                     after a screenshot named "failure").
//
// The App
//   app.driver                        the selenium-webdriver WebDriver
//   app.root, app.home, app.dataHome  temporary root, HOME (root/home), XDG_DATA_HOME (root/data)
//   app.vaultPath                     HOME/.brindlex/vault.db
//   app.webDataFolder                 XDG_DATA_HOME/app.brindlex.Brindlex
//   app.outputDir                     where screenshots and the program's log go
//   find(css, {timeout})              waits until an element matches, returns it
//   findAll(css)                      every match now (may be empty)
//   exists(css)                       true when something matches now
//   waitFor(css, {timeout, visible})  waits until an element matches (and is displayed)
//   waitGone(css, {timeout})          waits until nothing matches
//   waitForText(css, text, {timeout}) waits until an element matching css has text containing text
//   text(css), value(css)             visible text / form value of the first match
//   click(cssOrElement)               WebDriver click (counts as a user gesture)
//   clickButton(text, {timeout})      clicks the first enabled <button> whose text contains text
//   type(cssOrElement, text, {clear}) clears (unless clear: false) and types with real key events
//   press(key)                        sends one key (Key.ENTER, Key.ESCAPE, ...) to the focused element
//   script(body, ...args)             runs `body` (a function or a function body) in the page
//   asyncScript(body, ...args)        same, `body` calls arguments[arguments.length - 1] when done
//   command(name, args)               sends one command through the page's channel, as the page does;
//                                     resolves {ok: true, value} or {ok: false, error}
//   waitUntil(fn, what, {timeout})    polls async fn until it returns a truthy value, which it returns
//   screenshot(name)                  PNG of the window (from the X server) into outputDir, returns
//                                     its path; waits two animation frames first
//   pixels(name)                      screenshot(name), then the window's pixels from X:
//                                     {file, width, height, at(x, y) -> [r, g, b]}
//   window()                          the main window as X shows it: {id, title, width, height, x, y}
//   minimumSize()                     [width, height]: the least the window may take (its X size hints)
//                                     (windowPixels() reads its pixels without WebDriver)
//   reload()                          reloads the page and waits for it
//   restart()                         quits the program and starts it again on the same HOME
//   log()                             what the program wrote to stdout/stderr so far
//   programPids()                     the program's pid and those of WebKit's processes under it
//   close()                           quits the session, stops the driver and the program, removes
//                                     the temporary folder (unless keep)
//
// Other helpers
//   totp(keyUriOrSecret, {time, step, digits})  the RFC 6238 code (HMAC-SHA1) for a key URI
//                                               "otpauth://...?secret=..." or a Base32 secret
//   base32Decode(text)
//   runProgram({binary, args, root, env, timeout, prepare, whileRunning})
//                                     starts the program without WebDriver (on Xvfb), resolves
//                                     {code, signal, stdout, stderr, timedOut, root, home, dataHome}
//                                     once it ends; `env` is an object or (paths) => object;
//                                     `whileRunning` (async, given paths, pid, output() and errors(),
//                                     the program's stdout and stderr so far) runs meanwhile;
//                                     `timeout` (ms, default 20000) sends SIGTERM, after which code
//                                     is 0 for a clean stop. The caller removes `root` (removeRoot).
//   failureReport(result)             a runProgram result for a failed assertion's message
//   freePort()                        a TCP port on 127.0.0.1 that nothing listens on now
//   childProcesses(pid)               pids whose parent is pid
//   treeOf(pid)                       pid and every process below it
//   stopPids(pids, grace)             SIGTERM, then SIGKILL for those still there after grace ms
//   binaries()                        {e2e, shipped}: paths of brindlex-e2e and brindlex
//   ensureDisplay()                   the DISPLAY of this process's Xvfb
//   listWindows(display)              its top-level windows: {id, title, instance, className, width,
//                                     height, x, y} (instance and className: the two of WM_CLASS)
//   setScreenSize(width, height)      the X screen's size (default 1280 x 800), before it starts
//   windowMapped(display, title)      whether a window of that title is mapped (on the screen)
//   xtype(text, {every, clickAt})     types text on the X keyboard into the main window, a key every
//                                     `every` ms, then clicks at clickAt {x, y} (tools/xtype.c)
//   xhelper(args)                     runs tools/xhelper.c on that display ("close <title>",
//                                     "icon <title>", "click <title> <button> <count> <x> <y>",
//                                     "first-frame <ms> <title> <program>...")
//   logTimeUs(line)                   the microsecond wall-clock time of a program log record
//   toolPath(name, libraries)         tools/<name>.c built (cc, linked with libraries) on first use
//   bareWindowPath()                  tools/bare_window.c built: the plain WebKitGTK window that
//                                     start-up timings are measured against
//   plainWindowPath()                 tools/plain_window.c built: the plain GTK window that the
//                                     frame under Wayland is compared with
//   WAIT                              the default bound of every wait above (ms)
//   By, Key, until                    re-exported from selenium-webdriver
//
// Environment: BRINDLEX_E2E_BINARY (default build/default/brindlex-e2e), BRINDLEX_BINARY (default:
// brindlex beside it), BRINDLEX_E2E_OUTPUT (default build/e2e-output).

import { spawn, execFileSync } from 'node:child_process';
import { createHmac } from 'node:crypto';
import { createWriteStream, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, renameSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { Builder, By, Capabilities, Key, until } from 'selenium-webdriver';

export { By, Key, until };

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, '../../..');
export const appIdentifier = 'app.brindlex.Brindlex';

export function binaries() {
  const e2e = process.env.BRINDLEX_E2E_BINARY || join(repoRoot, 'build/default/brindlex-e2e');
  const shipped = process.env.BRINDLEX_BINARY || join(dirname(e2e), 'brindlex');
  return { e2e, shipped };
}

function outputRoot() {
  return process.env.BRINDLEX_E2E_OUTPUT || join(repoRoot, 'build/e2e-output');
}

function safeName(text) {
  return String(text).replace(/[^A-Za-z0-9._-]+/g, '-').replace(/^-+|-+$/g, '').slice(0, 80) || 'app';
}

// ---- Xvfb: one per test process, stopped when the process ends --------------------------------

let xvfb = null;
let screenSize = '1280x800';

// The size of the X screen this test process starts (before its first window): a check that needs
// a larger screen than the default 1280 x 800 sets it first.
export function setScreenSize(width, height) {
  if (xvfb) throw new Error('the X screen has already started at ' + screenSize);
  screenSize = `${width}x${height}`;
}

function stopXvfb() {
  if (xvfb && xvfb.process.exitCode === null) {
    try { xvfb.process.kill('SIGTERM'); } catch { /* already gone */ }
  }
  xvfb = null;
}
process.on('exit', stopXvfb);
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, () => { stopXvfb(); process.exit(1); });
}

export async function ensureDisplay() {
  if (xvfb) return xvfb.display;
  // -displayfd: Xvfb picks a free display number and writes it to fd 3 once it accepts clients.
  const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${screenSize}x24`, '-nolisten', 'tcp', '-noreset'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const display = await new Promise((resolveDisplay, reject) => {
    let text = '';
    // Bounds for a loaded machine: they end a start that went wrong, and cost nothing otherwise.
    const timer = setTimeout(() => reject(new Error('Xvfb did not start: ' + stderr)), 60000);
    child.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) { clearTimeout(timer); resolveDisplay(':' + text.trim()); }
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`Xvfb ended (${code}): ${stderr}`)); });
  });
  child.removeAllListeners('exit');
  // Nothing more is read: let the test process end while Xvfb still runs (the exit hook stops it).
  child.stdio[3].destroy();
  child.stderr.destroy();
  child.unref();
  xvfb = { process: child, display };
  return display;
}

// ---- X windows ---------------------------------------------------------------------------------

// Top-level windows of the display: { id, title, instance, className (WM_CLASS), width, height, x, y }.
export function listWindows(display) {
  const text = execFileSync('xwininfo', ['-root', '-children'], { env: { ...process.env, DISPLAY: display } }).toString();
  const windows = [];
  for (const line of text.split('\n')) {
    const match = line.match(/^\s+(0x[0-9a-f]+) "(.*)": \("([^"]*)" "([^"]*)"\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)/);
    if (match) {
      windows.push({ id: match[1], title: match[2], instance: match[3], className: match[4], width: Number(match[5]),
                     height: Number(match[6]), x: Number(match[7]), y: Number(match[8]) });
    }
  }
  return windows;
}

// Whether a top-level window of that title (wider than 100 px) is mapped. GTK names and sizes a
// window before it maps it, so a listed window may not be on the screen yet; closing it as a window
// manager does (xhelper close) needs it shown.
export function windowMapped(display, title) {
  const env = { ...process.env, DISPLAY: display };
  return listWindows(display).some((w) => {
    if (w.title !== title || w.width <= 100) return false;
    try {
      return /Map State:\s*IsViewable/.test(execFileSync('xwininfo', ['-id', w.id], { env }).toString());
    } catch {
      return false; // gone since the list
    }
  });
}

// A helper of tools/ (<name>.c), built on first use into build/e2e-tools and again when its source
// is newer; `libraries` are the linker's -l options.
export function toolPath(name, libraries) {
  const source = join(here, `../tools/${name}.c`);
  const folder = join(repoRoot, 'build/e2e-tools');
  const binary = join(folder, name);
  if (!existsSync(binary) || statSync(binary).mtimeMs < statSync(source).mtimeMs) {
    mkdirSync(folder, { recursive: true });
    const partial = `${binary}.${process.pid}`;
    execFileSync('cc', ['-O2', '-std=c11', '-o', partial, source, ...libraries], { stdio: 'inherit' });
    renameSync(partial, binary); // atomic: parallel test processes never run a half-written file
  }
  return binary;
}

// tools/xhelper.c (closing a window as a window manager does, reading its icon, mouse clicks,
// timing its first frames).
export function xhelperPath() {
  return toolPath('xhelper', ['-lX11', '-lXtst']);
}

// tools/bare_window.c: the plain GTK + WebKitGTK window that start-up timings are compared with.
export function bareWindowPath() {
  const flags = execFileSync('pkg-config', ['--cflags', '--libs', 'gtk+-3.0', 'webkit2gtk-4.1']).toString();
  return toolPath('bare_window', flags.trim().split(/\s+/));
}

// tools/plain_window.c: the plain GTK window that the frame under Wayland is compared with.
export function plainWindowPath() {
  const flags = execFileSync('pkg-config', ['--cflags', '--libs', 'gtk+-3.0']).toString();
  return toolPath('plain_window', flags.trim().split(/\s+/));
}

// Types `text` on the X keyboard into the main window, into whatever has the focus there (tools/xtype.c:
// printable ASCII, "\t" for Tab, "\n" for Return, "\x1b" for Escape, another control character 1 to 26
// as Control and its letter): one key every `every` ms (default 2), then, with `clickAt` {x, y}
// (window pixels), a click of the first button there one interval after the last key.
export async function xtype(text, { every = 2, clickAt } = {}) {
  const display = await ensureDisplay();
  const args = ['Brindlex', text, String(every)];
  if (clickAt) args.push(String(Math.round(clickAt.x)), String(Math.round(clickAt.y)));
  execFileSync(toolPath('xtype', ['-lX11', '-lXtst']), args, { env: { ...process.env, DISPLAY: display } });
}

export async function xhelper(args, { env = {} } = {}) {
  const display = await ensureDisplay();
  return execFileSync(xhelperPath(), args, { env: { ...process.env, DISPLAY: display, ...env } }).toString();
}

function findWindow(display, title) {
  const found = listWindows(display).find((w) => w.title === title && w.width > 100);
  return found ? found.id : null;
}

// The time of a record of the program's log (start-up's and the shell's debug records carry a
// wall-clock time in microseconds), in microseconds since the epoch; null for any other line.
export function logTimeUs(line) {
  const m = line.match(/^(\d{4}-\d\d-\d\d)T(\d\d:\d\d:\d\d)\.(\d{6})([+-]\d\d):?(\d\d)/);
  if (!m) return null;
  const seconds = Date.parse(`${m[1]}T${m[2]}${m[4]}:${m[5]}`) / 1000;
  return seconds * 1e6 + Number(m[3]);
}

// ---- temporary folders and the program's environment -------------------------------------------

function makeRoot(existing) {
  const root = existing || mkdtempSync(join(tmpdir(), 'brindlex-e2e-'));
  const home = join(root, 'home');
  const dataHome = join(root, 'data');
  mkdirSync(home, { recursive: true });
  mkdirSync(dataHome, { recursive: true });
  return { root, home, dataHome };
}

function programEnv(display, paths, extra = {}) {
  const env = { ...process.env };
  for (const name of Object.keys(env)) {
    if (name.startsWith('BRINDLEX_') || name.startsWith('WEBKIT_') || name === 'WAYLAND_DISPLAY') delete env[name];
  }
  const merged = {
    ...env,
    DISPLAY: display,
    HOME: paths.home,
    XDG_DATA_HOME: paths.dataHome,
    XDG_CONFIG_HOME: join(paths.root, 'config'),
    XDG_CACHE_HOME: join(paths.root, 'cache'),
    NO_AT_BRIDGE: '1',
    ...extra,
  };
  // An extra entry set to undefined takes the variable away.
  for (const [name, value] of Object.entries(merged)) if (value === undefined) delete merged[name];
  return merged;
}

/** A TCP port on 127.0.0.1 that nothing listens on now. */
export function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

function childrenOf(pid) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid) found.push(Number(entry));
    } catch { /* ended meanwhile */ }
  }
  return found;
}

// pid and every process below it.
export function treeOf(pid) {
  const all = [];
  const walk = (p) => { all.push(p); for (const child of childrenOf(p)) walk(child); };
  walk(pid);
  return all;
}

function alive(pid) {
  try { process.kill(pid, 0); return true; } catch { return false; }
}

async function stopProcess(child, grace = 3000) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((done) => child.once('exit', done));
  try { child.kill('SIGTERM'); } catch { return; }
  const timer = sleep(grace).then(() => 'late');
  if ((await Promise.race([ended, timer])) === 'late') {
    try { child.kill('SIGKILL'); } catch { /* gone */ }
    await ended;
  }
}

export async function stopPids(pids, grace = 3000) {
  for (const pid of pids) { try { process.kill(pid, 'SIGTERM'); } catch { /* gone */ } }
  const end = Date.now() + grace;
  while (pids.some(alive) && Date.now() < end) await sleep(50);
  for (const pid of pids.filter(alive)) { try { process.kill(pid, 'SIGKILL'); } catch { /* gone */ } }
}

// ---- TOTP ---------------------------------------------------------------------------------------

export function base32Decode(text) {
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';
  const clean = String(text).toUpperCase().replace(/=+$/g, '');
  let bits = 0;
  let value = 0;
  const out = [];
  for (const ch of clean) {
    const index = alphabet.indexOf(ch);
    if (index < 0) throw new Error(`not Base32: ${JSON.stringify(text)}`);
    value = (value << 5) | index;
    bits += 5;
    if (bits >= 8) {
      out.push((value >>> (bits - 8)) & 0xff);
      bits -= 8;
    }
  }
  return Buffer.from(out);
}

export function totp(keyUriOrSecret, { time = Date.now() / 1000, step = 30, digits = 6 } = {}) {
  let secret = String(keyUriOrSecret);
  if (secret.startsWith('otpauth://')) {
    secret = new URL(secret).searchParams.get('secret');
    if (!secret) throw new Error('the key URI has no secret');
  }
  const counter = Buffer.alloc(8);
  counter.writeBigUInt64BE(BigInt(Math.floor(time / step)));
  const mac = createHmac('sha1', base32Decode(secret)).update(counter).digest();
  const offset = mac[mac.length - 1] & 0x0f;
  const code = (mac.readUInt32BE(offset) & 0x7fffffff) % 10 ** digits;
  return String(code).padStart(digits, '0');
}

// ---- the App -------------------------------------------------------------------------------------

// How long a wait for a condition may take by default. A loaded machine (CI may run at a load of 10
// or more) can take several seconds for a start or a screen; the bound only ends a wait that went
// wrong, and a condition met sooner ends it at once.
export const WAIT = 60000;

class App {
  constructor(options) {
    this.options = options;
    this.name = safeName(options.name || 'app');
    const paths = makeRoot(options.home);
    this.root = paths.root;
    this.home = paths.home;
    this.dataHome = paths.dataHome;
    this.vaultPath = join(this.home, '.brindlex', 'vault.db');
    this.webDataFolder = join(this.dataHome, appIdentifier);
    this.outputDir = join(outputRoot(), this.name);
    mkdirSync(this.outputDir, { recursive: true });
    this.shots = 0;
    this.logText = '';
    this.driver = null;
    this.driverProcess = null;
    this.starts = 0;
  }

  paths() {
    return { root: this.root, home: this.home, dataHome: this.dataHome };
  }

  async start() {
    const display = await ensureDisplay();
    if (this.options.prepare && this.starts === 0) await this.options.prepare(this.paths());
    this.starts += 1;
    const port = await freePort();
    const env = programEnv(display, this.paths(), this.options.env);
    // The driver starts the program itself and hands its own environment on to it.
    const child = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    const logFile = createWriteStream(join(this.outputDir, `program-${this.starts}.log`));
    const collect = (chunk) => { this.logText += chunk; logFile.write(chunk); };
    child.stdout.on('data', collect);
    child.stderr.on('data', collect);
    child.on('exit', () => logFile.end());
    this.driverProcess = child;
    const base = `http://127.0.0.1:${port}`;
    const end = Date.now() + 60000;
    for (;;) {
      try {
        const status = await (await fetch(`${base}/status`)).json();
        if (status.value && status.value.ready) break;
      } catch { /* not listening yet */ }
      if (Date.now() > end || child.exitCode !== null) throw new Error('WebKitWebDriver did not start:\n' + this.logText);
      await sleep(25);
    }
    const caps = new Capabilities();
    // The driver matches the name the program reports for its automation session.
    caps.setBrowserName('Brindlex');
    caps.set('webkitgtk:browserOptions', { binary: binaries().e2e, args: ['--automation'] });
    if (this.options.pageLoadStrategy) caps.setPageLoadStrategy(this.options.pageLoadStrategy);
    this.driver = await new Builder().usingServer(base).withCapabilities(caps).build();
    await this.driver.manage().setTimeouts({ script: 30000 });
    return this;
  }

  async quitSession() {
    const driverProcess = this.driverProcess;
    // The program and WebKit's processes under it, so all of them are gone before the folder is.
    const programs = this.programPids();
    if (this.driver) {
      const quit = this.driver.quit().catch(() => {});
      await Promise.race([quit, sleep(10000)]);
      this.driver = null;
    }
    await stopProcess(driverProcess);
    this.driverProcess = null;
    // A program the driver left behind is stopped too; WebKit's own processes follow it.
    await stopPids(programs.filter(alive));
  }

  async close() {
    try {
      await this.quitSession();
    } finally {
      if (!this.options.keep && !this.options.home) removeRoot(this.root);
    }
  }

  async restart() {
    await this.quitSession();
    await this.start();
    return this;
  }

  log() {
    return this.logText;
  }

  // The program and WebKit's processes under it (not the driver).
  programPids() {
    return this.driverProcess && this.driverProcess.pid ? treeOf(this.driverProcess.pid).slice(1) : [];
  }

  // -- elements --

  async find(css, { timeout = WAIT } = {}) {
    return this.driver.wait(until.elementLocated(By.css(css)), timeout, `no element matches ${css}`);
  }

  async findAll(css) {
    return this.driver.findElements(By.css(css));
  }

  async exists(css) {
    return (await this.findAll(css)).length > 0;
  }

  async waitFor(css, { timeout = WAIT, visible = false } = {}) {
    const element = await this.find(css, { timeout });
    if (visible) await this.driver.wait(until.elementIsVisible(element), timeout, `${css} is not visible`);
    return element;
  }

  async waitGone(css, { timeout = WAIT } = {}) {
    await this.waitUntil(async () => !(await this.exists(css)), `${css} to disappear`, { timeout });
  }

  async waitForText(css, text, { timeout = WAIT } = {}) {
    return this.waitUntil(async () => {
      for (const element of await this.findAll(css)) {
        const shown = await element.getText().catch(() => '');
        if (shown.includes(text)) return element;
      }
      return null;
    }, `${css} with the text ${JSON.stringify(text)}`, { timeout });
  }

  async element(target) {
    return typeof target === 'string' ? this.find(target) : target;
  }

  async text(target) {
    return (await this.element(target)).getText();
  }

  async value(target) {
    return (await this.element(target)).getAttribute('value');
  }

  async click(target) {
    const element = await this.element(target);
    await element.click();
    return element;
  }

  async clickButton(text, { timeout = WAIT } = {}) {
    const button = await this.waitUntil(async () => {
      for (const candidate of await this.findAll('button')) {
        const shown = await candidate.getText().catch(() => '');
        if (shown.includes(text) && (await candidate.isEnabled().catch(() => false))) return candidate;
      }
      return null;
    }, `an enabled button with the text ${JSON.stringify(text)}`, { timeout });
    await button.click();
    return button;
  }

  async type(target, text, { clear = true } = {}) {
    const element = await this.element(target);
    if (clear) await element.clear();
    await element.sendKeys(text);
    return element;
  }

  async press(key) {
    await this.driver.actions().sendKeys(key).perform();
  }

  // -- page scripts --

  async script(body, ...args) {
    return this.driver.executeScript(body, ...args);
  }

  async asyncScript(body, ...args) {
    return this.driver.executeAsyncScript(body, ...args);
  }

  async command(name, args = {}) {
    return this.asyncScript(function (cmd, commandArgs, done) {
      const ids = new Uint32Array(2);
      crypto.getRandomValues(ids);
      const ok = '_' + ids[0];
      const bad = '_' + ids[1];
      const finish = () => { delete window[ok]; delete window[bad]; };
      Object.defineProperty(window, ok, { configurable: true, value: (value) => { finish(); done({ ok: true, value }); } });
      Object.defineProperty(window, bad, { configurable: true, value: (error) => { finish(); done({ ok: false, error }); } });
      window.__APP_IPC__(Object.assign({ cmd, callback: ids[0], error: ids[1] }, commandArgs));
    }, name, args);
  }

  async waitUntil(fn, what, { timeout = WAIT, interval = 50 } = {}) {
    const end = Date.now() + timeout;
    let lastError = null;
    for (;;) {
      try {
        const value = await fn();
        if (value) return value;
      } catch (error) {
        lastError = error;
      }
      if (Date.now() > end) {
        throw new Error(`timed out waiting for ${what}` + (lastError ? ` (last error: ${lastError.message})` : ''));
      }
      await sleep(interval);
    }
  }

  // The window as the X server shows it. WebDriver's own screenshot never answers while the web
  // view paints without GPU compositing (the program's setting), so the picture comes from X.
  async screenshot(name = 'shot') {
    this.shots += 1;
    const file = join(this.outputDir, `${String(this.shots).padStart(2, '0')}-${safeName(name)}.png`);
    // Two animation frames: the last change has been painted before the capture.
    await this.asyncScript('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));')
      .catch(() => {});
    const display = await ensureDisplay();
    const windowId = findWindow(display, 'Brindlex');
    try {
      if (!windowId) throw new Error('no Brindlex window on ' + display);
      execFileSync('import', ['-window', windowId, file], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
    } catch (error) {
      // Without X's picture, WebDriver's own, under a time limit.
      const shot = await Promise.race([this.driver.takeScreenshot(), sleep(10000).then(() => null)]);
      if (!shot) throw new Error(`no screenshot: ${error.message}; WebDriver's did not answer either`);
      writeFileSync(file, Buffer.from(shot, 'base64'));
    }
    return file;
  }

  // The same picture as screenshot(name), to read: ImageMagick's import writes binary PPM
  // ("P6 <width> <height> 255", then RGB bytes).
  async pixels(name = 'pixels') {
    const file = await this.screenshot(name);
    return { file, ...(await windowPixels()) };
  }

  // The program's main window as X reports it: { id, title, width, height, x, y }.
  async window() {
    const display = await ensureDisplay();
    return listWindows(display).find((w) => w.title === 'Brindlex' && w.width > 100) || null;
  }

  // The smallest size the program lets its main window take, from the size hints it gives X
  // (WM_NORMAL_HINTS): [width, height], or null when it gives none.
  async minimumSize() {
    const display = await ensureDisplay();
    const shown = await this.window();
    const hints = execFileSync('xprop', ['-id', shown.id, 'WM_NORMAL_HINTS'], { env: { ...process.env, DISPLAY: display } }).toString();
    const match = hints.match(/minimum size: (\d+) by (\d+)/);
    return match ? [Number(match[1]), Number(match[2])] : null;
  }

  async reload() {
    await this.driver.navigate().refresh();
  }
}

// The main window's pixels as the X server has them now, without WebDriver:
// {width, height, data (RGB bytes), at(x, y) -> [r, g, b]}.
export async function windowPixels() {
  const display = await ensureDisplay();
  const windowId = findWindow(display, 'Brindlex');
  if (!windowId) throw new Error('no Brindlex window on ' + display);
  const ppm = execFileSync('import', ['-window', windowId, '-depth', '8', 'ppm:-'],
    { env: { ...process.env, DISPLAY: display }, maxBuffer: 64 * 1024 * 1024 });
  const header = ppm.toString('latin1', 0, 64).match(/^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/);
  if (!header || header[3] !== '255') throw new Error('import gave no 8-bit PPM picture');
  const width = Number(header[1]);
  const height = Number(header[2]);
  const data = ppm.subarray(header[0].length);
  return {
    width,
    height,
    data,
    at(x, y) {
      const i = (Math.round(y) * width + Math.round(x)) * 3;
      return [data[i], data[i + 1], data[i + 2]];
    },
  };
}

export async function startApp(options = {}) {
  const app = new App(options);
  try {
    await app.start();
  } catch (error) {
    await app.close().catch(() => {});
    throw error;
  }
  return app;
}

export async function withApp(options, body) {
  if (typeof options === 'function') [options, body] = [{}, options];
  const app = await startApp(options);
  try {
    return await body(app);
  } catch (error) {
    if (app.driver) await app.screenshot('failure').catch(() => {});
    const log = app.log().trim();
    if (log) error.message += `\n--- program log (${app.outputDir}) ---\n${log.split('\n').slice(-40).join('\n')}`;
    throw error;
  } finally {
    await app.close();
  }
}

// ---- the program without WebDriver ----------------------------------------------------------------

/** A runProgram result as a failed assertion shows it: how it ended and everything it wrote. */
export function failureReport(result) {
  return `exit ${result.code} (signal ${result.signal})\nstderr:\n${result.stderr}\nstdout:\n${result.stdout}`;
}

export async function runProgram({ binary = binaries().e2e, root, env = {}, timeout = 20000, prepare, args = [], whileRunning } = {}) {
  const display = await ensureDisplay();
  const paths = makeRoot(root);
  if (prepare) await prepare(paths);
  const extra = typeof env === 'function' ? env(paths) : env;
  const child = spawn(binary, args, { env: programEnv(display, paths, extra), stdio: ['ignore', 'pipe', 'pipe'] });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (chunk) => { stdout += chunk; });
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const ended = new Promise((done) => child.on('exit', (code, signal) => done({ code, signal })));
  let timedOut = false;
  const timer = setTimeout(() => { timedOut = true; child.kill('SIGTERM'); }, timeout);
  // WebKit's processes under the program, noted while it runs (once it ends they have no parent).
  const below = new Set();
  const watch = setInterval(() => { for (const pid of treeOf(child.pid).slice(1)) below.add(pid); }, 200);
  try {
    if (whileRunning) await whileRunning({ ...paths, pid: child.pid, output: () => stdout, errors: () => stderr });
    const { code, signal } = await ended;
    return { code, signal, stdout, stderr, timedOut, ...paths, pid: child.pid };
  } finally {
    clearTimeout(timer);
    clearInterval(watch);
    await stopProcess(child, 1000);
    await stopPids([...below].filter(alive), 2000);
  }
}

// The processes whose parent is pid.
export function childProcesses(pid) {
  return childrenOf(pid);
}

// Whether a command line tool exists (for optional measurements).
export function hasTool(name) {
  try { execFileSync('which', [name], { stdio: 'ignore' }); return true; } catch { return false; }
}

// Removes a temporary root. WebKit's helper processes can still be writing into it for a moment
// after the program ended, so it retries, and a folder that will not go is left behind.
export function removeRoot(root) {
  if (!root || !existsSync(root)) return;
  try {
    rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  } catch (error) {
    process.emitWarning(`could not remove ${root}: ${error.message}`);
  }
}
