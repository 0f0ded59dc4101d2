// Start-up, round-trip and memory figures of the real program (not a test: prints numbers).
//
//   node measure/measure.mjs [--runs 9] [--calls 1000] [--credentials 1000] [--binary path]
//                            [--program label=path]... [--variant name=TUNING[|VAR=value,...]]...
//                            [--startup-only] [--memory-runs 1] [--frame-timeout 4000]
//
// --program measures several builds of the program in the same run (each start of each build and
// of the bare window taking turns), e.g. a change against the build before it; without it, the one
// --binary (default: build/default/brindlex-e2e).
//
// For each variant (the default settings, or BRINDLEX_E2E_TUNING values of the end-to-end build):
// - start-up milestones, --runs rounds of fresh starts on fresh HOMEs, each round one start of every
//   build and of the bare WebKitGTK window of tools/bare_window.c (the order turning by one from
//   round to round), medians and the ratio build / bare: main() (the program's first log record; the bare window's stamp),
//   the web process executed (a child named WebKitWebProcess), the window mapped, the page's
//   document starting (the script injected at document start posting its first message), the first
//   command answered (the program only), and the first frame that is not one flat colour ("first
//   paint") and the first such frame equal to the picture after 4 s (--frame-timeout; "settled",
//   the first screen), both from the window's pixels polled through tools/xhelper.c; then the
//   page's own time, first paint and settled less each start's own document start;
// - PSS and private memory of the process tree (program, web and network processes) after 4 s idle
//   on the first screen, and signed in to a vault of --credentials records after 4 s idle on the
//   workspace; --memory-runs rounds, medians;
// - page -> native -> page round trip of cmd_get_session_status through the real channel, --calls
//   calls one after another, timed in the page (median, p99; also in batches of 10 because the
//   page's clock has a coarse step).
import { readFileSync, readdirSync, mkdtempSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { spawn } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';
import { seedVault, signIn } from '../lib/vault.mjs';
import { bareWindowPath, binaries, ensureDisplay, removeRoot, startApp, xhelperPath } from '../lib/app.mjs';
import { median, startOnce, startupRuns, startupTable } from '../lib/startup.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : fallback;
};
const runs = Number(option('--runs', 9));
const credentialCount = Number(option('--credentials', 1000));
const startupOnly = args.includes('--startup-only');
const memoryRuns = Number(option('--memory-runs', 1));
const calls = Number(option('--calls', 1000));
// How long each start's window is polled: its picture then is the first screen it is timed to, so
// it must be well past the start-up of a loaded machine.
const frameTimeout = Number(option('--frame-timeout', 4000));
// A variant: BRINDLEX_E2E_TUNING values, and after "|" extra environment for the program.
const variants = [['default', '', {}]];
args.forEach((value, i) => {
  if (value === '--variant') {
    const [name, ...rest] = args[i + 1].split('=');
    const [tuning, envText = ''] = rest.join('=').split('|');
    const env = Object.fromEntries(envText.split(',').filter(Boolean).map((kv) => kv.split('=')));
    variants.push([name, tuning, env]);
  }
});
const programs = [];
args.forEach((value, i) => {
  if (value === '--program') {
    const [label, ...path] = args[i + 1].split('=');
    programs.push([label, path.join('=')]);
  }
});
if (!programs.length) programs.push(['Brindlex', option('--binary', binaries().e2e)]);
let binary = programs[0][1];
const extraEnv = Object.fromEntries((option('--env', '') || '').split(',').filter(Boolean).map((kv) => kv.split('=')));

const quantile = (xs, q) => { const s = [...xs].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.ceil(q * s.length) - 1)]; };

function freshRoot() {
  const root = mkdtempSync(join(tmpdir(), 'brindlex-measure-'));
  mkdirSync(join(root, 'home'));
  mkdirSync(join(root, 'data'));
  return root;
}

let variantEnv = {};
function envFor(root, tuning) {
  return { HOME: join(root, 'home'), XDG_DATA_HOME: join(root, 'data'), NO_AT_BRIDGE: '1', BRINDLEX_E2E_TUNING: tuning, ...extraEnv, ...variantEnv };
}

function tree(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch { /* gone */ }
  }
  const all = [];
  const walk = (p) => { all.push(p); for (const c of children.get(p) || []) walk(c); };
  walk(pid);
  return all;
}

function pssKiB(pid) {
  return pssOf(tree(pid));
}

// PSS shares the pages that other processes map too (libraries, WebKit's processes of other
// programs on the machine) among them, so it moves with whatever else runs; the private memory
// (USS) beside it does not.
function pssOf(pids) {
  let total = 0;
  let own = 0;
  const parts = [];
  for (const p of pids) {
    try {
      const rollup = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      const field = (name) => Number((rollup.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm')) || [0, 0])[1]);
      const kib = field('Pss');
      const name = readFileSync(`/proc/${p}/comm`, 'utf8').trim();
      total += kib;
      own += field('Private_Clean') + field('Private_Dirty');
      parts.push(`${name} ${(kib / 1024).toFixed(0)}`);
    } catch { /* gone */ }
  }
  return { total, own, parts };
}

const mib = (kib) => (kib / 1024).toFixed(0);
function memoryLine(label, what, samples) {
  return `  ${label}: ${what}: PSS median ${mib(median(samples.map((m) => m.total)))} MiB [${samples.map((m) => mib(m.total)).join(', ')}]` +
         `, private ${mib(median(samples.map((m) => m.own)))} MiB; last: ${samples.at(-1).parts.join(', ')}`;
}

// One start of a program build (`path`) or, with no path, of the bare window, on a fresh HOME.
async function startOne(path, tuning) {
  const root = freshRoot();
  try {
    return await startOnce({ path, env: envFor(root, path ? tuning : ''), frameTimeout });
  } finally {
    removeRoot(root);
  }
}

async function idlePss(tuning) {
  const display = await ensureDisplay();
  const root = freshRoot();
  const child = spawn(binary, [], { env: { ...process.env, DISPLAY: display, ...envFor(root, tuning) }, stdio: 'ignore' });
  await sleep(5000);
  const pss = pssKiB(child.pid);
  child.kill('SIGTERM');
  await new Promise((done) => child.on('exit', done));
  await sleep(500);
  removeRoot(root);
  return pss;
}

async function roundTrips(tuning) {
  const app = await startApp({ name: 'measure', env: { BRINDLEX_E2E_TUNING: tuning, BRINDLEX_LOG: 'off,brindlex-shell=debug', ...extraEnv, ...variantEnv } });
  try {
    await app.waitForText('.statusbar', 'bloqueada');
    const before = app.log().length;
    const timings = await app.asyncScript(function (count, done) {
      const call = () => new Promise((resolve) => {
        const ids = new Uint32Array(2);
        crypto.getRandomValues(ids);
        const ok = '_' + ids[0];
        const bad = '_' + ids[1];
        const end = (v) => { delete window[ok]; delete window[bad]; resolve(v); };
        Object.defineProperty(window, ok, { configurable: true, value: end });
        Object.defineProperty(window, bad, { configurable: true, value: end });
        window.__APP_IPC__({ cmd: 'cmd_get_session_status', callback: ids[0], error: ids[1] });
      });
      (async () => {
        for (let i = 0; i < 50; i++) await call();
        const single = [];
        for (let i = 0; i < count; i++) { const t = performance.now(); await call(); single.push(performance.now() - t); }
        const batches = [];
        for (let b = 0; b < count / 10; b++) { const t = performance.now(); for (let i = 0; i < 10; i++) await call(); batches.push((performance.now() - t) / 10); }
        let step = Infinity, last = performance.now();
        for (let i = 0; i < 200000 && step > 0.001; i++) { const x = performance.now(); if (x > last) { step = Math.min(step, x - last); last = x; } }
        done({ single, batches, step });
      })();
    }, calls);
    // The shell's debug line for each answered message carries a microsecond time: the gap between
    // two calls made one after the other is one whole page -> native -> page round trip.
    await sleep(500);
    const stamps = app.log().slice(before).split('\n').filter((l) => l.includes('page message answered'))
      .map((l) => { const m = l.match(/T(\d\d):(\d\d):(\d\d\.\d+)/); return (Number(m[1]) * 3600 + Number(m[2]) * 60 + Number(m[3])) * 1000; });
    const single = stamps.slice(51, 51 + calls);
    timings.native = single.slice(1).map((t, i) => t - single[i]);
    return timings;
  } finally {
    await app.close();
  }
}

// Signed in to a vault of `count` records through the sign-in screen, then idle on the workspace.
async function signedInPss(tuning, count) {
  const app = await startApp({ name: 'measure-pss', env: { BRINDLEX_E2E_TUNING: tuning, ...extraEnv, ...variantEnv } });
  try {
    const uri = await seedVault(app, {
      bulk: count,
      bulkRecord: (i) => ({ service: `Servicio ${i}`, username: `usuario${i}@example.com`, password: `Clave#${i}-Segura`, url: `https://sitio${i % 400}.example/login`, notes: i % 5 === 0 ? `nota ${i}` : '', collection: null }),
    });
    await signIn(app, uri);
    await app.waitFor('.workspace .vault-row', { timeout: 60000 });
    await sleep(4000);
    return pssOf(app.programPids());
  } finally {
    await app.close();
  }
}

xhelperPath();
bareWindowPath();
for (const [name, tuning, env] of variants) {
  variantEnv = env;
  const starts = await startupRuns([...programs, ['bare', null]], runs, (path) => startOne(path, tuning));
  console.log(`${name}${tuning ? ` (${tuning})` : ''}${Object.keys(env).length ? ` ${JSON.stringify(env)}` : ''}`);
  console.log(startupTable(starts, runs));
  if (startupOnly) continue;
  // Memory: --memory-runs rounds, the builds taking turns.
  const memory = new Map(programs.map(([label]) => [label, { idle: [], signedIn: [] }]));
  for (let r = 0; r < memoryRuns; r++) {
    for (const [label, path] of programs) {
      binary = path;
      process.env.BRINDLEX_E2E_BINARY = path; // for the WebDriver sessions
      memory.get(label).idle.push(await idlePss(tuning));
      if (credentialCount > 0) memory.get(label).signedIn.push(await signedInPss(tuning, credentialCount));
    }
  }
  for (const [label, path] of programs) {
    binary = path;
    process.env.BRINDLEX_E2E_BINARY = path;
    const rtt = await roundTrips(tuning);
    console.log(memoryLine(label, 'at idle on the first screen', memory.get(label).idle));
    if (credentialCount > 0) {
      console.log(memoryLine(label, `at idle signed in, ${credentialCount} credentials`, memory.get(label).signedIn));
    }
    console.log(`  ${label}: round trip (${calls} calls): median ${median(rtt.single).toFixed(3)} ms, p99 ${quantile(rtt.single, 0.99).toFixed(3)} ms` +
                `; batches of 10: median ${median(rtt.batches).toFixed(3)} ms, p99 ${quantile(rtt.batches, 0.99).toFixed(3)} ms` +
                `; page clock step ${rtt.step.toFixed(3)} ms`);
    if (rtt.native.length) {
      console.log(`  ${label}: round trip from the shell's microsecond stamps (${rtt.native.length} gaps): median ${median(rtt.native).toFixed(3)} ms, p99 ${quantile(rtt.native, 0.99).toFixed(3)} ms, max ${Math.max(...rtt.native).toFixed(3)} ms`);
    }
  }
}
