// Memory of WebKit's web process in the real window (not a test: prints a table). The program under
// Xvfb through WebDriver, as the end-to-end checks drive it, signed in to a vault of --credentials
// records. The figure is the web process's own memory: Pss_Anon of /proc/<pid>/smaps_rollup (its
// heap and JavaScript memory, not the libraries and files it maps).
//
//   node bench/window/memory.mjs [--program label=path]... [--css label=file]...
//                                [--changes 100] [--idle 60] [--actions 1000] [--parts theme,soak]
//                                [--screens sign-in,workspace] [--tuning memory=0]
//
// Per build, each part (and each screen of the theme part) in a start of its own:
// - theme: once the screen has settled, --changes changes of an attribute of the root that no rule
//   reads (the yardstick: what a change costs that restyles nothing), then --changes changes of
//   `data-theme` between the two themes, each as soon as the page has painted the one before (as
//   quick clicks on a theme switch), then --idle seconds of idle. The figure that counts is the
//   growth from the start to the end of the idle.
// - soak: --actions ordinary actions one after the other (search letters typed and taken back,
//   rows chosen, the add form opened and left, the settings page with a change of theme, the
//   security centre), with the memory read every 100 actions: the growth per 1,000 actions.
//
// --program compares builds (default: the one build/default/brindlex-e2e); --css adds variants of
// the first build with an extra stylesheet put into the page once started (to find by
// elimination what a change keeps); --tuning is handed to every build as BRINDLEX_E2E_TUNING
// (memory=0: WebKit's own memory-pressure settings).
import { readFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { Key, binaries, startApp } from '../../tests/e2e/lib/app.mjs';
import { programProcesses } from '../../tests/e2e/lib/memscan.mjs';
import { clickNav } from '../../tests/e2e/lib/layout.mjs';
import { seedVault, signIn } from '../../tests/e2e/lib/vault.mjs';
import { buildsToRun, option } from './stats.mjs';

const changes = Number(option('--changes', 100));
const idleSeconds = Number(option('--idle', 60));
const actionCount = Number(option('--actions', 1000));
const credentialCount = Number(option('--credentials', 60));
const parts = option('--parts', 'theme,soak').split(',');
const screens = option('--screens', 'sign-in,workspace').split(',');
const tuning = option('--tuning', '');
const entrants = buildsToRun(['build', binaries().e2e]);
const SLOW = { timeout: 120000 };

function record(i) {
  return {
    service: `Servicio ${i}`,
    username: `usuario${i}@example.com`,
    password: i % 3 ? `Clave#${i}-Segura` : '1234',
    url: i % 4 ? `https://sitio${i % 7}.example/login` : '',
    notes: i % 5 === 0 ? `nota ${i}` : '',
    collection: null,
  };
}

/** The web process's own memory in MiB (its Pss_Anon). */
function webMemory(app) {
  const [pid] = programProcesses(app.driverProcess.pid).web;
  if (!pid) throw new Error('the program has no web process');
  const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  return Number(/^Pss_Anon:\s+(\d+) kB/m.exec(rollup)[1]) / 1024;
}

/** Waits until the page has painted twice more: what a change restyled is on the screen. */
function painted(app) {
  return app.asyncScript('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));');
}

/**
 * A started build on the sign-in screen of a fresh vault, or on its unlocked workspace, with the
 * variant's stylesheet.
 */
async function started({ label, path, css }, part, screen) {
  process.env.BRINDLEX_E2E_BINARY = path;
  const app = await startApp({ name: `bench-memory-${label}-${part}-${screen}`, env: tuning ? { BRINDLEX_E2E_TUNING: tuning } : {} });
  try {
    const uri = await seedVault(app, { bulk: credentialCount, bulkRecord: record });
    if (screen === 'workspace') await signIn(app, uri, { slow: SLOW });
    if (css) {
      await app.script((text) => {
        const style = document.createElement('style');
        style.textContent = text;
        document.head.appendChild(style);
      }, css);
    }
    await app.script(() => document.documentElement.setAttribute('data-theme', 'light'));
    await painted(app);
    await sleep(5000);
    return app;
  } catch (error) {
    await app.close();
    throw error;
  }
}

async function setRootAttribute(app, name, value) {
  await app.script((n, v) => document.documentElement.setAttribute(n, v), name, value);
  await painted(app);
}

async function themePart(entrant, screen) {
  const app = await started(entrant, 'theme', screen);
  try {
    const start = webMemory(app);
    for (let i = 0; i < changes; i++) await setRootAttribute(app, 'data-bench-unread', String(i % 2));
    const unread = webMemory(app);
    for (let i = 0; i < changes; i++) await setRootAttribute(app, 'data-theme', i % 2 ? 'light' : 'dark');
    const themed = webMemory(app);
    await sleep(idleSeconds * 1000);
    const idle = webMemory(app);
    return { start, unread: unread - start, themed: themed - unread, idle: idle - start };
  } finally {
    await app.close();
  }
}

/** Ordinary actions, in turn; each ends once its screen is shown. */
const SEARCH = '.search-box input';
const ACTIONS = [
  async (app) => { await app.type(SEARCH, '1', { clear: false }); await waitRows(app); },
  async (app) => { await app.type(SEARCH, Key.BACK_SPACE, { clear: false }); await waitRows(app); },
  (app) => chooseRow(app, 3),
  (app) => chooseRow(app, 8),
  async (app) => { await app.click('.content-header .primary-button'); await app.waitFor('.credential-form', { visible: true }); },
  async (app) => { await app.clickButton('Cancelar'); await waitRows(app); },
  async (app) => { await app.click('.sidebar .sidebar-bottom .nav-item'); await app.waitFor('.settings-page', { visible: true }); },
  async (app) => { await app.click('.theme-option:not(.active)'); await painted(app); },
  async (app) => { await app.click('.settings-header .icon-button'); await waitRows(app); },
  async (app) => { await clickNav(app, 'Centro de Seguridad'); await app.waitFor('.security-center', { visible: true }); },
  async (app) => { await clickNav(app, 'Todos'); await waitRows(app); },
];

function waitRows(app) {
  return app.waitFor('.workspace .vault-row', { visible: true });
}

async function chooseRow(app, index) {
  const rows = await app.findAll('.vault-row');
  await rows[Math.min(index, rows.length - 1)].click();
  await app.waitFor('.detail-panel', { visible: true });
}

async function soakPart(entrant) {
  const app = await started(entrant, 'soak', 'workspace');
  try {
    const readings = [webMemory(app)];
    const began = Date.now();
    for (let i = 0; i < actionCount; i++) {
      await ACTIONS[i % ACTIONS.length](app);
      if ((i + 1) % 100 === 0) readings.push(webMemory(app));
    }
    const minutes = (Date.now() - began) / 60000;
    await sleep(idleSeconds * 1000);
    return { readings, minutes, idle: webMemory(app) };
  } finally {
    await app.close();
  }
}

const mib = (x) => `${x >= 0 ? '+' : ''}${x.toFixed(1)}`.padStart(7);
const rows = [];
for (const entrant of entrants) {
  const row = { label: entrant.label };
  if (parts.includes('theme')) {
    row.theme = [];
    for (const screen of screens) row.theme.push([screen, await themePart(entrant, screen)]);
  }
  if (parts.includes('soak')) row.soak = await soakPart(entrant);
  rows.push(row);
}

if (parts.includes('theme')) {
  console.log(`web process memory (Pss_Anon, MiB): ${changes} changes of an unread attribute, then ${changes} of the theme, then ${idleSeconds} s idle`);
  console.log('  build        | screen    | start | unread attr | theme changes | per change | after idle');
  for (const { label, theme } of rows) {
    for (const [screen, t] of theme) {
      console.log(`  ${label.padEnd(12)} | ${screen.padEnd(9)} | ${t.start.toFixed(0).padStart(5)} | ${mib(t.unread)}     | ${mib(t.themed)}       | ${(t.themed / changes).toFixed(2).padStart(6)}     | ${mib(t.idle)}`);
    }
  }
}
if (parts.includes('soak')) {
  console.log(`web process memory (Pss_Anon, MiB) over ${actionCount} ordinary actions, every 100, then ${idleSeconds} s idle`);
  for (const { label, soak } of rows) {
    const { readings, minutes, idle } = soak;
    const growth = readings[readings.length - 1] - readings[0];
    console.log(`  ${label.padEnd(12)} | ${readings.map((r) => r.toFixed(0)).join(' ')} | ${mib(growth * 1000 / actionCount)} per 1,000 actions (${minutes.toFixed(1)} min); ${idle.toFixed(0)} after ${idleSeconds} s idle`);
  }
}
