// How long the page is gone when its web process is killed (not a test: prints numbers).
//
//   node measure/web-process-restart.mjs [--runs 5] [--binary path]
//
// Each run starts the program on a fresh HOME, once on the set-up screen and once signed in on the
// workspace. On each screen it first reloads the page (the yardstick: the same page and start
// sequence in the same process), then kills the web process. Both are timed from the program's own
// log: to the new document starting (the channel script's first message) and to the start
// sequence's last answer (2 commands on the set-up screen, 3 when the workspace is restored), when
// the page shows its screen and takes input. Medians over the runs, and the ratio kill / reload.
import { readFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { childProcesses, logTimeUs, startApp } from '../lib/app.mjs';
import { seedVault, signIn, waitText } from '../lib/vault.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : fallback;
};
const runs = Number(option('--runs', 5));
if (option('--binary')) process.env.BRINDLEX_E2E_BINARY = option('--binary');

const commandLine = (pid) => {
  try { return readFileSync(`/proc/${pid}/cmdline`, 'utf8'); } catch { return ''; }
};

// Log records after `sinceUs` whose text includes `text`, as times in microseconds.
function times(app, text, sinceUs) {
  return app.log().split('\n').filter((line) => line.includes(text)).map(logTimeUs)
    .filter((at) => at !== null && at > sinceUs);
}

// Waits until the page has started again after `sinceUs` and answered `answers` commands; returns
// the seconds to the document start and to the last answer.
async function pageBack(app, sinceUs, answers) {
  const loaded = await app.waitUntil(() => times(app, ' brindlex-shell: page loaded:', sinceUs)[0],
    'the page loaded again', { timeout: 60000 });
  const answered = await app.waitUntil(() => times(app, 'page message answered', loaded)[answers - 1],
    'the start sequence answered', { timeout: 60000 });
  return { document: (loaded - sinceUs) / 1e6, usable: (answered - sinceUs) / 1e6 };
}

async function reloadAndKill(app, answers) {
  let at = Date.now() * 1000;
  await app.driver.navigate().refresh();
  const reload = await pageBack(app, at, answers);
  await sleep(1000);
  const program = app.programPids().find((pid) => commandLine(pid).includes('brindlex-e2e'));
  const web = childProcesses(program).filter((pid) => commandLine(pid).includes('WebKitWebProcess'));
  at = Date.now() * 1000;
  for (const pid of web) process.kill(pid, 'SIGKILL');
  const kill = await pageBack(app, at, answers);
  return { reload, kill };
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const results = { setup: [], workspace: [] };
for (let run = 0; run < runs; run++) {
  const env = { BRINDLEX_LOG: 'info,brindlex-shell=debug' };
  let app = await startApp({ name: `measure-web-process-setup-${run}`, env });
  try {
    await app.waitFor('.login-container .setup-card', { timeout: 60000, visible: true });
    results.setup.push(await reloadAndKill(app, 2));
  } finally {
    await app.close();
  }
  app = await startApp({ name: `measure-web-process-workspace-${run}`, env });
  try {
    const uri = await seedVault(app, {
      records: [{ service: 'Correo', username: 'ana', password: 'Clave#1', url: '', notes: '' }],
    });
    await signIn(app, uri);
    await waitText(app, '.vault-row', 'Correo', { timeout: 60000 });
    results.workspace.push(await reloadAndKill(app, 3));
  } finally {
    await app.close();
  }
  console.log(`run ${run + 1}: ${JSON.stringify({ setup: results.setup.at(-1), workspace: results.workspace.at(-1) })}`);
}

for (const [screen, list] of Object.entries(results)) {
  const figure = (kind, milestone) => median(list.map((r) => r[kind][milestone]));
  console.log(`${screen}: killed -> document ${figure('kill', 'document').toFixed(2)} s, usable ` +
    `${figure('kill', 'usable').toFixed(2)} s; reload -> document ${figure('reload', 'document').toFixed(2)} s, ` +
    `usable ${figure('reload', 'usable').toFixed(2)} s; kill / reload (usable) ` +
    `${(figure('kill', 'usable') / figure('reload', 'usable')).toFixed(2)} (median of ${list.length})`);
}
