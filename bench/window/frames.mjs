// Frame times of the real window (not a test: prints numbers). The program under Xvfb through
// WebDriver, as the end-to-end checks drive it, signed in to a vault of --credentials records; the
// times come from the page itself (requestAnimationFrame and a timer set from it, which runs once
// the frame's paint is done: WebKit paints in the same task that runs the frame's callbacks). A
// timer rather than a message port: WebKit routes every port message through its network process,
// which added 1-2 ms to an idle frame's figure and 5-8 ms to a keystroke's, and each port left open
// slowed every later frame.
//
//   node bench/window/frames.mjs [--rounds 5] [--credentials 5000] [--keys 6] [--steps 40]
//                                [--program label=path]... [--css label=file]...
//                                [--themes light,dark]
//
// Each round starts every build once on a copy of one seeded vault (the order turning by one from
// round to round) and measures, in the light and then the dark theme (--themes sets the order):
// - idle: the interval between animation frames of the workspace with nothing happening, the
//   yardstick every other figure is divided by;
// - keystroke: search letters typed one at a time, each changing the list: keydown -> the list
//   committed (the DOM changed), and committed -> the next frame done;
// - scroll: the list scrolled by arrow keys (one key press after another): the interval of every
//   frame that showed a new scroll position;
// and once per start the start-up (the program started -> its sign-in screen shown, as the driver
// that starts it sees it) and the sign-in: the click on the code step's button -> the first frame
// of the workspace with its rows done, and the page's own part of it, from the reply with the list
// (the call of the page function the reply names) to that frame.
//
// --program compares builds (default: the one build/default/brindlex-e2e); --css adds variants of
// the first build with an extra stylesheet injected into the page (to find by elimination what a
// frame costs), e.g. --css no-shell=/tmp/no-shell.css. The stylesheet goes in once signed in, so
// a variant's start-up and sign-in figures are those of the first build.
import { cpSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { Key, binaries, removeRoot, startApp } from '../../tests/e2e/lib/app.mjs';
import { PASSWORD, currentCode, seedVault, waitForSignIn, waitText } from '../../tests/e2e/lib/vault.mjs';
import { buildsToRun, median, option, quantile, spread } from './stats.mjs';

const rounds = Number(option('--rounds', 5));
const credentialCount = Number(option('--credentials', 5000));
const keyRounds = Number(option('--keys', 6));
const scrollSteps = Number(option('--steps', 40));
const entrants = buildsToRun(['build', binaries().e2e]);
const themes = option('--themes', 'light,dark').split(',');

// Letters that each change the rows shown ("Servicio 7", "Servicio 73", ...), then taken back.
const SEARCH = ['7', '3', '1', Key.BACK_SPACE, Key.BACK_SPACE, Key.BACK_SPACE];

function record(i) {
  return {
    service: `Servicio ${i}`,
    username: `usuario${i}@example.com`,
    password: `Clave#${i}-Segura`,
    url: `https://sitio${i % 400}.example/login`,
    notes: i % 5 === 0 ? `nota ${i}` : '',
    collection: null,
  };
}

/** A profile whose vault holds the records, on the sign-in screen; copied for every start. */
async function seededProfile() {
  process.env.BRINDLEX_E2E_BINARY = entrants[0].path;
  const app = await startApp({ name: 'bench-frames-seed', keep: true });
  try {
    const uri = await seedVault(app, { bulk: credentialCount, bulkRecord: record });
    return { root: app.root, uri };
  } finally {
    await app.close();
  }
}

// ---- in the page ---------------------------------------------------------------------------------

/** Animation-frame intervals of the page left alone. */
function idleIntervals(app, frames = 90) {
  return app.asyncScript(function (count, done) {
    const at = [];
    const tick = () => {
      at.push(performance.now());
      if (at.length <= count) requestAnimationFrame(tick);
      else done(at.slice(1).map((t, i) => t - at[i]));
    };
    requestAnimationFrame(tick);
  }, frames);
}

/** Watches the middle column: each keydown, the first DOM change after it, the frame that shows it. */
function watchKeystrokes(app) {
  return app.script(function () {
    window.__bench?.stop(); // the watch of an earlier theme
    const state = { records: [], pending: null };
    window.__bench = state;
    const onKey = () => { state.pending = { keydown: performance.now() }; };
    document.addEventListener('keydown', onKey, true);
    const observer = new MutationObserver(() => {
      const entry = state.pending;
      if (!entry || entry.commit !== undefined) return;
      entry.commit = performance.now();
      requestAnimationFrame(() => {
        entry.frame = performance.now();
        setTimeout(() => { entry.done = performance.now(); state.records.push(entry); }, 0);
      });
    });
    observer.observe(document.querySelector('.content-area'), { subtree: true, childList: true, characterData: true, attributes: true });
    state.stop = () => { observer.disconnect(); document.removeEventListener('keydown', onKey, true); };
  });
}

/** Starts recording every animation frame's time and the list's scroll position. */
function recordFrames(app) {
  return app.script(function () {
    const area = document.querySelector('.content-area');
    const state = { frames: [], running: true };
    window.__frames = state;
    const tick = () => {
      const frame = [performance.now(), area.scrollTop, NaN];
      state.frames.push(frame);
      // Style, layout and paint of the frame run after its callbacks, then this timer.
      setTimeout(() => { frame[2] = performance.now() - frame[0]; }, 0);
      if (state.running) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
}

function stopFrames(app) {
  return app.script(function () {
    window.__frames.running = false;
    return window.__frames.frames;
  });
}

/**
 * Every frame that painted a new scroll position: its interval (to the next frame's start) and
 * the page's own work in it (its callbacks to the end of its paint).
 */
function scrollFrames(frames) {
  const intervals = [];
  const work = [];
  for (let i = 1; i + 1 < frames.length; i++) {
    if (frames[i][1] !== frames[i - 1][1]) {
      intervals.push(frames[i + 1][0] - frames[i][0]);
      work.push(frames[i][2]);
    }
  }
  return { intervals, work };
}

// ---- one start -----------------------------------------------------------------------------------

async function signInTimed(app, uri) {
  const slow = { timeout: 120000 };
  await waitForSignIn(app, slow);
  await app.type('#masterPassword', PASSWORD);
  await app.clickButton('Ingresar');
  await app.waitFor('.otp-step', { ...slow, visible: true });
  await app.type('#otpCode', await currentCode(uri));
  await app.script(function () {
    const state = { start: null, reply: null, done: null };
    window.__signIn = state;
    // The reply calls a one-shot page function, defined for the request, with the list.
    const define = Object.defineProperty;
    Object.defineProperty = function (target, name, descriptor) {
      if (target === window && typeof name === 'string' && /^_\d+$/.test(name) && descriptor && typeof descriptor.value === 'function') {
        const fn = descriptor.value;
        descriptor = Object.assign({}, descriptor, {
          value(value) {
            if (Array.isArray(value) && state.reply === null) state.reply = performance.now();
            return fn.apply(this, arguments);
          },
        });
      }
      return define.call(Object, target, name, descriptor);
    };
    document.addEventListener('click', (event) => {
      if (state.start === null && event.target.closest('button')) state.start = performance.now();
    }, true);
    const watch = new MutationObserver(() => {
      if (state.start === null || !document.querySelector('.workspace .vault-row')) return;
      watch.disconnect();
      requestAnimationFrame(() => {
        setTimeout(() => { state.done = performance.now(); }, 0);
      });
    });
    watch.observe(document.body, { subtree: true, childList: true });
  });
  await app.clickButton('Verificar OTP');
  await app.waitUntil(() => app.script(() => window.__signIn.done !== null), 'the workspace frame', slow);
  await waitText(app, '.statusbar', 'Bóveda desbloqueada');
  return app.script(() => ({ signIn: window.__signIn.done - window.__signIn.start, reply: window.__signIn.done - window.__signIn.reply }));
}

async function injectCss(app, css) {
  if (!css) return;
  await app.script((text) => {
    const style = document.createElement('style');
    style.textContent = text;
    document.head.appendChild(style);
  }, css);
}

async function measureTheme(app) {
  // Nothing chosen, the list at its top, the search field empty and focused.
  await app.script(() => { document.querySelector('.content-area').scrollTop = 0; });
  const search = await app.find('.search-box input');
  await search.click();
  await sleep(600);
  const idle = await idleIntervals(app);

  await watchKeystrokes(app);
  for (let r = 0; r < keyRounds; r++) {
    for (const key of SEARCH) {
      await search.sendKeys(key);
      await sleep(250);
    }
  }
  await sleep(300);
  const keys = await app.script(() => window.__bench.records);

  // Arrow keys scroll the column of the focused row.
  await app.script(() => document.querySelector('.vault-row').focus());
  await sleep(300);
  await recordFrames(app);
  let actions = app.driver.actions();
  for (let i = 0; i < scrollSteps; i++) actions = actions.keyDown(Key.ARROW_DOWN).keyUp(Key.ARROW_DOWN).pause(25);
  await actions.perform();
  await sleep(800);
  const frames = await stopFrames(app);
  const { intervals: scroll, work: scrollWork } = scrollFrames(frames);
  const scrolled = frames.length ? frames.at(-1)[1] - frames[0][1] : 0;
  return {
    idle: median(idle),
    commit: keys.map((k) => k.commit - k.keydown),
    frame: keys.map((k) => k.done - k.commit),
    keyToFrame: keys.map((k) => k.done - k.keydown),
    scroll,
    scrollWork,
    scrolled,
  };
}

async function oneStart(entrant, profile, round) {
  const root = mkdtempSync(join(tmpdir(), 'brindlex-bench-'));
  cpSync(profile.root, root, { recursive: true });
  process.env.BRINDLEX_E2E_BINARY = entrant.path;
  const started = performance.now();
  const app = await startApp({ name: `bench-frames-${entrant.label}-${round}`, home: root });
  try {
    await waitForSignIn(app, { timeout: 120000 });
    const startUpMs = performance.now() - started;
    const signIn = await signInTimed(app, profile.uri);
    await injectCss(app, entrant.css);
    await app.waitFor('.vault-row', { timeout: 60000 });
    const byTheme = {};
    for (const theme of themes) {
      await app.script((t) => document.documentElement.setAttribute('data-theme', t), theme);
      await sleep(500);
      byTheme[theme] = await measureTheme(app);
    }
    return { startUp: startUpMs, signIn: signIn.signIn, reply: signIn.reply, byTheme };
  } finally {
    await app.close();
    removeRoot(root);
  }
}

// ---- the run -------------------------------------------------------------------------------------

const fmt = (x, digits = 1) => (Number.isFinite(x) ? x.toFixed(digits) : '-');

const profile = await seededProfile();
const results = new Map(entrants.map((e) => [e.label, []]));
try {
  for (let r = 0; r < rounds; r++) {
    for (let k = 0; k < entrants.length; k++) {
      const entrant = entrants[(r + k) % entrants.length];
      const result = await oneStart(entrant, profile, r);
      results.get(entrant.label).push(result);
      const t = result.byTheme;
      console.error(`round ${r + 1} ${entrant.label}: start-up ${fmt(result.startUp, 0)} ms; sign-in ${fmt(result.signIn, 0)} ms (reply -> frame ${fmt(result.reply, 0)}); ` + themes.map((th) =>
        `${th} idle ${fmt(t[th].idle)} key ${fmt(median(t[th].frame))} scroll ${fmt(median(t[th].scroll))}/${fmt(quantile(t[th].scroll, 0.95))} work ${fmt(median(t[th].scrollWork))} (${t[th].scroll.length} frames, ${t[th].scrolled} px)`).join('; '));
    }
  }
} finally {
  removeRoot(profile.root);
}

// Per start, each figure divided by that start's own idle interval in the same theme; then the
// median over the starts, with the smallest and largest beside it.
console.log(`frames of the window, ${credentialCount} credentials, ${rounds} rounds (median [min-max] over the starts; x = times the idle frame interval of the same start and theme)`);
for (const theme of themes) {
  console.log(`  ${theme}`);
  console.log(`    ${'build'.padEnd(12)} | idle ms          | keydown->commit ms | commit->frame ms | x idle           | scroll median ms | x idle           | scroll p95 ms     | x idle`);
  for (const { label } of entrants) {
    const runs = results.get(label).map((r) => r.byTheme[theme]);
    const idle = runs.map((r) => r.idle);
    const cols = [
      idle,
      runs.map((r) => median(r.commit)),
      runs.map((r) => median(r.frame)),
      runs.map((r) => median(r.frame) / r.idle),
      runs.map((r) => median(r.scroll)),
      runs.map((r) => median(r.scroll) / r.idle),
      runs.map((r) => quantile(r.scroll, 0.95)),
      runs.map((r) => quantile(r.scroll, 0.95) / r.idle),
    ];
    console.log(`    ${label.padEnd(12)} | ` + cols.map((c, i) => spread(c, i % 2 === 1 && i > 2 ? 2 : 1).padEnd(i === 1 ? 18 : 16)).join(' | '));
  }
}
const phases = [
  ['startUp', 'start-up, program started -> sign-in screen shown (as seen through the driver, which starts with it), ms'],
  ['signIn', 'sign-in, code step click -> workspace frame done, ms'],
  ['reply', 'sign-in, reply with the list -> workspace frame done (the page\'s own part), ms'],
];
for (const [key, title] of phases) {
  console.log(`  ${title} (median [min-max])`);
  for (const { label } of entrants) console.log(`    ${label.padEnd(12)} | ${spread(results.get(label).map((r) => r[key]), 0)}`);
  if (entrants.length > 1) {
    const base = entrants[0].label;
    const medians = new Map(entrants.map((e) => [e.label, median(results.get(e.label).map((r) => r[key]))]));
    for (const { label } of entrants.slice(1)) {
      console.log(`    ${label} / ${base}: ${fmt(medians.get(label) / medians.get(base), 2)}`);
    }
  }
}
