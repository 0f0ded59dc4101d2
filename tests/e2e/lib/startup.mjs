// Start-up of the real program against its yardstick, the bare WebKitGTK window of
// tools/bare_window.c (the least a GTK 3 + WebKitGTK program does to show a small local page), for
// measurements only (bench/window/startup.mjs, measure/measure.mjs): no test times anything.
//
//   startOnce({path, env, frameTimeout}) -> milestones of one start of the build at `path` (the bare
//                                           window when path is null), in ms from the spawn
//   startupRuns(entrants, runs, start)   -> Map label -> [milestones]: `runs` rounds, each starting
//                                           every entrant [label, path] once, the order turning by
//                                           one from round to round; start(path) makes one start
//   startupTable(results, runs)          -> the table of medians and of each build's ratio to the bare
//                                           window
//
// The milestones: main() (the program's first log record; the bare window's stamp), the web process
// executed (a child named WebKitWebProcess), the window mapped, the page's document starting (the
// script injected at document start reporting), the first command answered (the program only), the
// first frame that is not one flat colour ("first paint") and the first frame equal to the picture
// at `frameTimeout` ("settled": the first screen), the last two from the window's pixels polled by
// tools/xhelper.c; then the page's own share, each start's milestones less its own document start.
import { setTimeout as sleep } from 'node:timers/promises';
import { bareWindowPath, logTimeUs, xhelper } from './app.mjs';

/** The middle value; the mean of the two middle values for an even count. */
export function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  if (!s.length) return NaN;
  const mid = Math.floor(s.length / 2);
  return s.length % 2 ? s[mid] : (s[mid - 1] + s[mid]) / 2;
}

const startupLog = 'off,brindlex-e2e=debug,brindlex-shell=debug';

// xhelper writes -1 for a milestone it did not see before its timeout: no figure, not a time.
const seen = (ms) => (ms >= 0 ? ms : NaN);

// Milestones in ms from the spawn: the xhelper figures plus the program's own stamps.
function milestones(out, bare) {
  const lines = out.split('\n');
  const frame = JSON.parse(lines.filter((line) => line.startsWith('{')).pop());
  const at = (us) => (us === null || us === undefined ? NaN : (us - frame.spawn_epoch_us) / 1000);
  const stamp = (test) => { const line = lines.find(test); return line ? logTimeUs(line) : null; };
  const own = (name) => { const line = lines.find((l) => l.startsWith(`milestone ${name} `)); return line ? Number(line.split(' ')[2]) : null; };
  return {
    main: at(bare ? own('main') : stamp((l) => l.includes(' brindlex-e2e: main'))),
    web_process: seen(frame.web_process_ms),
    mapped: seen(frame.mapped_ms),
    document: at(bare ? own('document') : stamp((l) => l.includes(' brindlex-shell: page loaded:'))),
    first_answer: bare ? NaN : at(stamp((l) => l.includes(' brindlex-shell: page message answered'))),
    first_paint: seen(frame.first_paint_ms),
    settled: seen(frame.settled_ms),
  };
}

/** One start of a build (`path`) or, with no path, of the bare window, with `env` for it. */
export async function startOnce({ path, env, frameTimeout }) {
  const bare = !path;
  const programEnv = bare ? env : { ...env, BRINDLEX_LOG: startupLog };
  const out = await xhelper(['first-frame', String(frameTimeout), bare ? 'Bare' : 'Brindlex', bare ? bareWindowPath() : path],
    { env: programEnv });
  await sleep(500); // WebKit's helpers end a moment after the program
  return milestones(out, bare);
}

/** `runs` rounds of starts of every entrant [label, path], the order turning by one a round. */
export async function startupRuns(entrants, runs, start) {
  const results = new Map(entrants.map(([label]) => [label, []]));
  for (let i = 0; i < runs; i++) {
    for (let k = 0; k < entrants.length; k++) {
      const [label, path] = entrants[(i + k) % entrants.length];
      results.get(label).push(await start(path));
    }
  }
  return results;
}

const milestoneNames = [
  ['main', 'main()'],
  ['web_process', 'web process executed'],
  ['mapped', 'window mapped'],
  ['document', 'document starts'],
  ['first_answer', 'first command answered'],
  ['first_paint', 'first paint'],
  ['settled', 'first screen settled'],
];

/** Medians per milestone and entrant (the bare window labelled "bare"), and each build / bare. */
export function startupTable(results, runs) {
  const labels = [...results.keys()];
  const builds = labels.filter((label) => label !== 'bare');
  const cell = (x, digits = 0) => (Number.isFinite(x) ? x.toFixed(digits) : '-');
  const rows = [`  start-up, ms from spawn (medians of ${runs} rounds): milestone | ${labels.join(' | ')} | ${builds.map((b) => `${b}/bare`).join(' | ')}`];
  // One row: the median of `value` over each entrant's starts, and each build's ratio to the bare window.
  const row = (label, value) => {
    const medians = new Map(labels.map((l) => [l, median(results.get(l).map(value).filter(Number.isFinite))]));
    const bare = medians.get('bare');
    rows.push(`    ${label.padEnd(24)} | ${labels.map((l) => cell(medians.get(l)).padStart(5)).join(' | ')} | ${builds.map((b) => cell(medians.get(b) / bare, 2)).join(' | ')}`);
  };
  for (const [key, label] of milestoneNames) row(label, (r) => r[key]);
  // The page's own work: each start's milestone less its own document start, free of the spread of
  // everything before the document (process start-up, the machine's load at that moment).
  row('document -> first answer', (r) => r.first_answer - r.document);
  row('first answer -> settled', (r) => r.settled - r.first_answer);
  row('document -> first paint', (r) => r.first_paint - r.document);
  row('document -> settled', (r) => r.settled - r.document);
  for (const l of labels) rows.push(`    settled, ${l}: [${results.get(l).map((r) => cell(r.settled)).join(', ')}]`);
  return rows.join('\n');
}
