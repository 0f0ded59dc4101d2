// The stored theme from the first frame on: every frame X shows of the window, from its mapping
// until the first screen has settled, is in the theme "bx_theme" holds when the program starts.
// A page that paints its first frames in the base (light) set before its script sets the theme,
// or a window and view that paint GTK's grey and WebKit's white first, would show light frames at
// a dark start.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { binaries, logTimeUs, removeRoot, startApp, xhelper } from './lib/app.mjs';

// Mean luminance of a frame (0 black to 1 white): the light set paints about 0.9, the dark one
// about 0.1.
const LIGHT = 0.5;

/** A vault-less profile whose page storage holds `theme` under "bx_theme". */
async function profileWithTheme(theme) {
  const app = await startApp({ name: `first-frames-${theme}`, keep: true });
  try {
    await app.waitForText('.statusbar', 'bloqueada', { timeout: 30000 });
    await app.script((value) => localStorage.setItem('bx_theme', value), theme);
  } finally {
    await app.close();
  }
  return app;
}

/**
 * One start of the program on `profile`, its window polled from X for 25 s (its picture then is the
 * first screen, even on a machine so loaded that the start takes 8 s): the frames from the mapping on
 * as {at, luminance, flat}, the moment the page's document started and the reason the shell gives
 * for showing the window (ms from the spawn).
 */
async function startFrames(profile) {
  const out = await xhelper(['first-frame', '25000', 'Brindlex', binaries().e2e], {
    env: {
      HOME: profile.home,
      XDG_DATA_HOME: profile.dataHome,
      NO_AT_BRIDGE: '1',
      BRINDLEX_LOG: 'off,brindlex-shell=debug',
    },
  });
  const lines = out.split('\n');
  const result = JSON.parse(lines.filter((line) => line.startsWith('{')).pop());
  const at = (line) => (line ? (logTimeUs(line) - result.spawn_epoch_us) / 1000 : NaN);
  const shown = lines.find((line) => line.includes(' brindlex-shell: window shown: '));
  return {
    ...result,
    frames: result.sequence.map(([ms, luminance, flat]) => ({ at: ms, luminance, flat: flat === 1 })),
    document: at(lines.find((line) => line.includes(' brindlex-shell: page loaded:'))),
    shownBy: shown ? shown.slice(shown.indexOf('window shown: ') + 'window shown: '.length).trim() : null,
    log: lines.filter((line) => !line.startsWith('{')).join('\n'),
  };
}

const describe = (frames) => frames.map((f) => `${f.at.toFixed(0)} ms ${f.luminance.toFixed(2)}${f.flat ? ' flat' : ''}`).join(', ');

// The stored value and the set the page shows for it ("system" shows the base set, as the page's
// stylesheet has no values of its own for it).
const starts = [['dark', 'dark'], ['light', 'light'], ['system', 'light']];

for (const [stored, theme] of starts) {
  test(`a start with "${stored}" stored shows no frame of the other theme, from the mapping until settled`, { timeout: 5 * 60 * 1000 }, async () => {
    const profile = await profileWithTheme(stored);
    try {
      const wrong = (frame) => (theme === 'dark' ? frame.luminance >= LIGHT : frame.luminance < LIGHT);
      // Two starts: the second one finds WebKit's caches of the first.
      for (const round of [1, 2]) {
        const start = await startFrames(profile);
        const what = `"${stored}" start ${round}: frames ${describe(start.frames)}; mapped ${start.mapped_ms} ms, ` +
          `document ${start.document.toFixed(0)} ms, settled ${start.settled_ms} ms; window shown: ${start.shownBy}\n${start.log}`;
        assert.ok(start.settled_ms >= 0 && start.frames.length > 0, `the window settled: ${what}`);
        assert.ok(Number.isFinite(start.document), `the page's document started: ${what}`);
        const settled = start.frames.filter((frame) => frame.at <= start.settled_ms);
        assert.ok(!wrong(settled.at(-1)), `the settled screen is in the ${theme} theme: ${what}`);
        // The shell waits for the page's report of its theme and paints the window and the view in
        // it until the page's first frame. Whatever showed the window (the report, or the fallback
        // when the page is late), every frame from the mapping on is held to the stored theme: a
        // window shown before its theme is known shows the base set's frames, and at a dark start
        // those are of the other theme.
        assert.ok(start.shownBy === 'the page reported its theme' || start.shownBy === 'no report from the page in time',
          `the shell says why it showed the window: ${what}`);
        assert.deepEqual(settled.filter(wrong), [], `no frame of the other theme: ${what}`);
      }
    } finally {
      removeRoot(profile.root);
    }
  });
}
