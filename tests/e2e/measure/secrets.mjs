// Copies of a signed-out vault's secrets left in memory (not a test: prints counts).
//
//   node measure/secrets.mjs [--runs 3] [--wait 2000] [--context 60] [--json file] [--no-default]
//                            [--variant name=VAR=value,...]...
//
// Each run drives the real program through a fresh set-up with marker secrets (master password,
// three credentials with their own user names, passwords and notes; the one-time-password secret is
// the one the set-up screen shows), signs in, adds the credentials through the form, opens one and
// reveals its password, signs out, signs in again (the list then comes back in the sign-in reply),
// opens a credential and signs out. --wait ms later (default 2000) it counts every marker in the memory of the
// native process and of each WebKit process, in UTF-8/Latin-1 and UTF-16LE; the secret class also
// counts the Base32 secret (which the key URI contains) and "secret=<Base32>" (the key URI).
// --context n prints the n bytes around each hit, to tell who holds a copy.
import { writeFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { startApp } from '../lib/app.mjs';
import { scanProgram, vaultRoad } from '../lib/secrets-road.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : fallback;
};
const runs = Number(option('--runs', 3));
const context = Number(option('--context', 0));
const jsonFile = option('--json', '');
const wait = Number(option('--wait', 2000));
const variants = args.includes('--no-default') ? [] : [['default', {}]];
args.forEach((value, i) => {
  if (value === '--variant') {
    const [name, ...rest] = args[i + 1].split('=');
    const env = Object.fromEntries(rest.join('=').split(',').filter(Boolean).map((kv) => {
      const [k, ...v] = kv.split('=');
      return [k, v.join('=')];
    }));
    variants.push([name, env]);
  }
});

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor((s.length - 1) / 2)]; };

const all = [];
for (const [variant, env] of variants) {
  for (let run = 0; run < runs; run += 1) {
    const app = await startApp({ name: `secrets-${variant}-${run}`, env });
    try {
      const road = await vaultRoad(app);
      await sleep(wait);
      const scan = scanProgram(app, road.markers, { context });
      all.push({ variant, run, scan });
      console.log(`${variant} run ${run}:`, JSON.stringify(Object.fromEntries(Object.entries(scan).map(
        ([proc, classes]) => [proc, Object.fromEntries(Object.entries(classes).map(([c, v]) => [c, `${v.utf8}+${v.utf16}`]))]))));
      if (context > 0) {
        for (const [proc, classes] of Object.entries(scan)) {
          for (const [c, v] of Object.entries(classes)) {
            for (const s of v.samples) console.log(`  ${proc} ${c} ${s.encoding} [${s.where}] ${s.text}`);
          }
        }
      }
    } finally {
      await app.close();
    }
  }
}

// The table: process × class, median of the runs (UTF-8 + UTF-16 copies), per variant.
for (const [variant] of variants) {
  const mine = all.filter((r) => r.variant === variant);
  if (mine.length === 0) continue;
  console.log(`\n${variant}: median of ${mine.length} runs, copies as utf8+utf16`);
  const procs = Object.keys(mine[0].scan);
  const classes = Object.keys(mine[0].scan[procs[0]]);
  console.log(['process', ...classes].map((t) => t.padEnd(12)).join(' '));
  for (const proc of procs) {
    const cells = classes.map((c) => {
      const u8 = median(mine.map((r) => r.scan[proc][c].utf8));
      const u16 = median(mine.map((r) => r.scan[proc][c].utf16));
      return `${u8}+${u16}`.padEnd(12);
    });
    console.log([proc.padEnd(12), ...cells].join(' '));
  }
}
if (jsonFile) writeFileSync(jsonFile, JSON.stringify(all, null, 1));
