// The window, the private page origin and its policy, the channel's token, page storage and the
// vault file, checked in the real program.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, openSync, readSync, closeSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { appIdentifier, withApp, xhelper, xtype } from './lib/app.mjs';

const emptyTextHash = "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='";

test('the window: title, size, minimum size, resizable, icon', () =>
  withApp({ name: 'window' }, async (app) => {
    await app.waitForText('.statusbar', 'bloqueada');
    const shown = await app.window();
    assert.ok(shown, 'a top-level window titled Brindlex');
    assert.equal(shown.title, 'Brindlex');
    assert.deepEqual([shown.width, shown.height], [1000, 700]);
    assert.deepEqual(await app.script('return [window.innerWidth, window.innerHeight]'), [1000, 700]);

    // Asked for less than the minimum, the window stays at 950 x 650; larger sizes are taken.
    await app.driver.manage().window().setRect({ width: 500, height: 400 });
    await app.waitUntil(async () => (await app.window()).width === 950, 'the window to shrink to its minimum');
    const small = await app.window();
    assert.deepEqual([small.width, small.height], [950, 650]);
    await app.driver.manage().window().setRect({ width: 1200, height: 760 });
    await app.waitUntil(async () => (await app.window()).width === 1200, 'the window to grow');
    assert.equal((await app.window()).height, 760);

    const icons = (await xhelper(['icon', 'Brindlex'])).trim().split('\n');
    assert.ok(icons.includes('256x256'), `the window icon holds the 256 x 256 image (got ${icons.join(', ')})`);
    // Desktops find the window's desktop entry by its WM_CLASS.
    assert.deepEqual([shown.instance, shown.className], [appIdentifier, appIdentifier], 'WM_CLASS is the desktop entry\'s id');
  }));

test('under a text scale larger than the screen allows, the window fills the work area and no more', () =>
  withApp({ name: 'text-scale-small-screen', env: { GDK_DPI_SCALE: '1.5' } }, async (app) => {
    await app.waitForText('.statusbar', 'bloqueada');
    // 1000 x 700 and the minimum 950 x 650 at 1.5 exceed this 1280 x 800 screen (no window manager,
    // so the work area is the whole screen): both are cut to it.
    const shown = await app.window();
    assert.deepEqual([shown.width, shown.height], [1280, 800]);
    assert.deepEqual(await app.minimumSize(), [1280, 800], 'the minimum is the work area too');
  }));

// The menu as the shell leaves it, from its log: WebKit's menu of a field offers "Insert Emoji"
// (English), and its menu of selected text "Copy Link with Highlight", which puts the text, a
// revealed password included, on the clipboard inside a link.
test('the context menu holds only Spanish entries, none with an emoji or a link to the selection', () =>
  withApp({ name: 'context-menu', env: { BRINDLEX_LOG: 'info,brindlex-shell=debug' } }, async (app) => {
    await app.waitForText('.statusbar', 'bloqueada');
    await app.type('#masterPassword', 'Secreta-2024');
    const menus = () => app.log().split('\n').filter((line) => line.includes('context menu shown: '))
      .map((line) => line.slice(line.indexOf('context menu shown: ') + 'context menu shown: '.length).trim()
        .split(' | ').map((label) => label.replace(/_/g, '')));
    const centre = (css) => app.script((selector) => {
      const box = document.querySelector(selector).getBoundingClientRect();
      return [Math.round(box.left + box.width / 4), Math.round(box.top + box.height / 2)];
    }, css);
    const cases = [
      { where: 'in a field', at: '#masterPassword', select: false, expected: ['Cortar', 'Copiar', 'Pegar', 'Eliminar', 'Seleccionar todo'] },
      { where: 'on selected text', at: 'h1', select: true, expected: ['Copiar'] },
    ];
    for (const { where, at, select, expected } of cases) {
      const [x, y] = await centre(at);
      // A double click selects the word under it, as a user does.
      if (select) {
        await xhelper(['click', 'Brindlex', '1', '2', String(x), String(y)]);
        await app.waitUntil(() => app.script(() => getSelection().toString().length > 0), 'a word selected', { timeout: 10000 });
      }
      const before = menus().length;
      // A menu still open takes the next click to close itself: click again until a menu is shown.
      await app.waitUntil(async () => {
        await xhelper(['click', 'Brindlex', '3', '1', String(x), String(y)]);
        const end = Date.now() + 2000;
        while (Date.now() < end && menus().length === before) await sleep(100);
        return menus().length > before;
      }, `a context menu ${where}`, { timeout: 30000 });
      assert.deepEqual(menus().at(-1), expected, `the menu ${where}`);
      await xtype('\x1b'); // closes the menu
    }
  }));

test('the loading screen comes first, then the first screen with "bloqueada" in the status bar', () =>
  withApp({ name: 'loading', pageLoadStrategy: 'none' }, async (app) => {
    await app.waitForText('.statusbar', 'bloqueada');
    // Reload and get a recorder into the new document before the page has rendered anything into
    // its root element: from then on nothing it shows can be missed.
    let record = null;
    for (let attempt = 0; attempt < 25 && !record; attempt++) {
      await app.script('window.__oldDocument = true; location.reload();');
      for (let poll = 0; poll < 400 && !record; poll++) {
        const state = await app.script(function () {
          if (window.__oldDocument) return 'old';
          const root = document.getElementById('root');
          if (!root) return 'old';
          if (root.childElementCount > 0) return 'late';
          const seen = [];
          window.__screens = seen;
          const note = () => {
            const loading = !!document.querySelector('.loading-screen');
            const bar = document.querySelector('.statusbar');
            const entry = (loading ? 'loading' : '-') + '|' + (bar ? bar.textContent : '');
            if (seen[seen.length - 1] !== entry) seen.push(entry);
          };
          new MutationObserver(note).observe(document, { childList: true, subtree: true, characterData: true });
          note();
          return 'installed';
        }).catch(() => 'old');
        if (state === 'installed') record = true;
        else if (state === 'late') break;
      }
    }
    assert.ok(record, 'a recorder ran before the page rendered (25 reloads tried)');
    await app.waitForText('.statusbar', 'bloqueada');
    const seen = await app.script('return window.__screens');
    const firstLoading = seen.findIndex((entry) => entry.startsWith('loading|'));
    const firstLocked = seen.findIndex((entry) => entry.includes('bloqueada'));
    assert.ok(firstLoading >= 0, `the loading screen was shown (${JSON.stringify(seen)})`);
    assert.ok(firstLocked > firstLoading, `the status bar came after the loading screen (${JSON.stringify(seen)})`);
    assert.ok(!seen.slice(firstLocked).some((entry) => entry.startsWith('loading|')), 'no loading screen once the first screen is up');
    assert.ok(seen.slice(0, firstLocked).every((entry) => !entry.includes('bloqueada') || entry.startsWith('-')));
  }));

test('"/index.html" is answered with the policy, the script hashes in order, and the own origin', () =>
  withApp({ name: 'policy' }, async (app) => {
    await app.waitForText('.statusbar', 'bloqueada');
    const seen = await app.asyncScript(function (done) {
      (async () => {
        const headersOf = async (path) => {
          const response = await fetch(path);
          await response.arrayBuffer();
          return { status: response.status, type: response.headers.get('content-type'),
                   csp: response.headers.get('content-security-policy'),
                   origin: response.headers.get('access-control-allow-origin') };
        };
        const script = document.querySelector('script[type="module"][src]');
        const bytes = new Uint8Array(await (await fetch(script.src)).arrayBuffer());
        const fonts = [...document.querySelectorAll('link[href^="https://"]')].map((l) => new URL(l.href).origin);
        const other = await fetch('brindlex://elsewhere/index.html').then((r) => 'answered ' + r.status, () => 'refused');
        done({
          page: await headersOf('/index.html'),
          root: await headersOf('/'),
          missing: await headersOf('/no/such/page'),
          capitals: await headersOf('/INDEX.HTML'),
          script: await headersOf(script.getAttribute('src')),
          scriptPath: script.getAttribute('src'),
          scriptBytes: Array.from(bytes),
          inline: document.querySelector('script[type="module"]').textContent,
          fonts, other,
        });
      })().catch((error) => done({ error: String(error) }));
    });
    assert.equal(seen.error, undefined);
    const scriptHash = `'sha256-${createHash('sha256').update(Buffer.from(seen.scriptBytes)).digest('base64')}'`;
    const expected = [
      "default-src 'self'",
      `script-src 'self' ${scriptHash} ${emptyTextHash}`,
      "style-src 'self' 'unsafe-inline' https://fonts.googleapis.com",
      "img-src 'self' data:",
      "connect-src 'self'",
      "font-src 'self' https://fonts.gstatic.com",
      "object-src 'none'",
      "base-uri 'self'",
      "form-action 'self'",
    ].join('; ');
    assert.equal(seen.inline, '', 'the page\'s one script element has no inline text');
    assert.equal(seen.page.csp, expected);
    assert.equal(seen.page.origin, 'brindlex://localhost');
    assert.match(seen.page.type, /^text\/html/);
    // Every other address falls back to the page document, with the same policy.
    for (const answer of [seen.root, seen.missing, seen.capitals]) {
      assert.equal(answer.csp, expected);
      assert.match(answer.type, /^text\/html/);
    }
    assert.match(seen.scriptPath, /^\/assets\/.+\.js$/);
    assert.equal(seen.script.csp, null, 'only ".html" answers carry the policy');
    assert.match(seen.script.type, /^text\/javascript/);
    assert.equal(seen.script.origin, 'brindlex://localhost');
    // The page document links the web-font service with the policy's two hosts.
    assert.ok(seen.fonts.includes('https://fonts.googleapis.com'));
    assert.ok(seen.fonts.includes('https://fonts.gstatic.com'));
    assert.equal(seen.other, 'refused', 'another host of the scheme is refused');
  }));

test('the window navigates to no address outside the own origin, however like it the address looks', () =>
  withApp({ name: 'navigation' }, async (app) => {
    await app.waitForText('.statusbar', 'bloqueada');
    await app.script('window.__oldDocument = true;');
    const refusals = () => app.log().split('\n').filter((line) => line.includes('refused to navigate to ')).length;
    const hostile = [
      'brindlex://localhost.evil/',
      'brindlex://localhost:8080/',
      'brindlex://user@localhost/',
      'brindlex://evil/brindlex://localhost/',
      'https://example.com/',
    ];
    for (const address of hostile) {
      const before = refusals();
      await app.script(`location.href = ${JSON.stringify(address)};`);
      await app.waitUntil(async () => refusals() > before, `the refusal of ${address}`);
    }
    assert.equal(await app.script('return window.__oldDocument === true && location.href;'), 'brindlex://localhost/index.html');
  }));

test('inline script, inline handlers and eval are blocked by the policy', () =>
  withApp({ name: 'blocked' }, async (app) => {
    await app.waitForText('.statusbar', 'bloqueada');
    const seen = await app.asyncScript(function (done) {
      const violations = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
      const inline = document.createElement('script');
      inline.textContent = 'window.__inlineRan = true;';
      document.body.append(inline);
      const button = document.createElement('button');
      button.setAttribute('onclick', 'window.__handlerRan = true');
      document.body.append(button);
      button.click();
      const tryRun = (fn) => { try { fn(); return 'ran'; } catch (e) { return e.name; } };
      const evalResult = tryRun(() => eval('window.__evalRan = true'));
      const functionResult = tryRun(() => new Function('window.__functionRan = true')());
      setTimeout('window.__timerRan = true', 0);
      // Timers of one delay run in the order they were set, so the text timer's turn has passed when
      // this one runs; the policy's reports are events of their own, awaited (a missing one ends
      // in the script's time limit).
      const finish = () => done({
        inline: window.__inlineRan === true, handler: window.__handlerRan === true,
        evalRan: window.__evalRan === true, functionRan: window.__functionRan === true, timer: window.__timerRan === true,
        evalResult, functionResult, violations,
      });
      setTimeout(() => {
        if (violations.some((d) => d.startsWith('script-src'))) finish();
        else document.addEventListener('securitypolicyviolation', (e) => { if (e.violatedDirective.startsWith('script-src')) finish(); });
      }, 0);
    });
    assert.equal(seen.inline, false, 'inline script did not run');
    assert.equal(seen.handler, false, 'inline handler did not run');
    assert.equal(seen.evalRan, false, 'eval did not run');
    assert.equal(seen.evalResult, 'EvalError');
    assert.equal(seen.functionRan, false);
    assert.equal(seen.functionResult, 'EvalError');
    assert.equal(seen.timer, false, 'a timer given as text did not run');
    assert.ok(seen.violations.some((d) => d.startsWith('script-src')), `violations reported: ${seen.violations}`);
  }));

test('a message without the channel token runs no command; the token stays out of the page\'s reach', () =>
  withApp({ name: 'token' }, async (app) => {
    await app.waitForText('.statusbar', 'bloqueada');
    const strong = 'Clave-Maestra-2024!';
    const seen = await app.asyncScript(function (password, done) {
      const post = (text) => window.webkit.messageHandlers.ipc.postMessage(text);
      const answered = [];
      for (const id of [101, 102, 201, 202, 301, 302]) {
        Object.defineProperty(window, '_' + id, { configurable: true, value: () => answered.push(id) });
      }
      const request = (callback, error, extra) => JSON.stringify(Object.assign(
        { cmd: 'cmd_initialize_vault', callback, error, masterPassword: password }, extra));
      post(request(101, 102, {}));                                             // no token at all
      post(request(201, 202, { __APP_IPC_TOKEN__: 'AAAAAAAAAAAAAAAAAAAA' }));  // a token of another run
      post(request(301, 302, { __APP_IPC_TOKEN__: 5 }));                       // not even text
      // Messages that are not requests at all: the program must survive them.
      post('{'); post('42'); post(42); post({ cmd: 'cmd_has_vault' }); post('null'); post('[]');
      const descriptor = Object.getOwnPropertyDescriptor(window, '__APP_IPC__');
      // A page setter or toJSON on Object.prototype must not see the token.
      const leaked = [];
      Object.defineProperty(Object.prototype, '__APP_IPC_TOKEN__', {
        configurable: true, set(v) { leaked.push('setter:' + v); }, get() { leaked.push('getter'); return undefined; },
      });
      Object.prototype.toJSON = function () { if (this && Object.keys(this).includes('__APP_IPC_TOKEN__')) leaked.push('toJSON'); return this; };
      const hasVault = () => new Promise((resolve) => {
        Object.defineProperty(window, '_901', { configurable: true, value: (v) => { delete window._901; resolve(['ok', v]); } });
        Object.defineProperty(window, '_902', { configurable: true, value: (e) => { delete window._902; resolve(['error', e]); } });
        window.__APP_IPC__({ cmd: 'cmd_has_vault', callback: 901, error: 902 });
      });
      // The program answers messages in the order they came: once this reply is in, any answer to
      // the messages above would have come first.
      (async () => {
        const vault = await hasVault();
        delete Object.prototype.__APP_IPC_TOKEN__;
        delete Object.prototype.toJSON;
        let overwritten = 'kept';
        try { window.__APP_IPC__ = () => {}; } catch { overwritten = 'threw'; }
        done({
          answered, vault, leaked,
          enumerable: descriptor.enumerable, writable: descriptor.writable, configurable: descriptor.configurable,
          listed: Object.keys(window).includes('__APP_IPC__'),
          stillOurs: Object.getOwnPropertyDescriptor(window, '__APP_IPC__').value === descriptor.value,
          overwritten,
        });
      })();
    }, strong);
    assert.deepEqual(seen.answered, [], 'no reply to a message without this run\'s token');
    assert.deepEqual(seen.vault, ['ok', false], 'no vault was created by those messages');
    assert.deepEqual(seen.leaked, [], 'nothing of the page saw the token');
    assert.equal(seen.enumerable, false);
    assert.equal(seen.writable, false);
    assert.equal(seen.configurable, false);
    assert.equal(seen.listed, false);
    assert.equal(seen.stillOurs, true, '__APP_IPC__ cannot be replaced');
    assert.ok(existsSync(app.vaultPath));
  }));

test('a page reload and a restart keep "bx_theme"; the web view\'s data lives under XDG_DATA_HOME', () =>
  withApp({ name: 'theme' }, async (app) => {
    await app.waitForText('.statusbar', 'bloqueada');
    await app.script('localStorage.setItem("bx_theme", "dark"); sessionStorage.setItem("probe", "1");');
    await app.reload();
    await app.waitForText('.statusbar', 'bloqueada');
    assert.equal(await app.script('return localStorage.getItem("bx_theme")'), 'dark');
    assert.equal(await app.script('return document.documentElement.getAttribute("data-theme")'), 'dark');
    await app.restart();
    await app.waitForText('.statusbar', 'bloqueada');
    assert.equal(await app.script('return localStorage.getItem("bx_theme")'), 'dark');
    assert.equal(await app.script('return document.documentElement.getAttribute("data-theme")'), 'dark');
    assert.ok(existsSync(app.webDataFolder), `${app.webDataFolder} exists`);
    assert.ok(readdirSync(app.webDataFolder).length > 0, 'the web view keeps its storage there');
    assert.ok(!existsSync(join(app.home, '.local', 'share')), 'nothing under ~/.local/share when XDG_DATA_HOME is set');
  }));

test('vault.db is created in WAL mode in ~/.brindlex under the temporary HOME', () =>
  withApp({ name: 'vault' }, async (app) => {
    await app.waitForText('.statusbar', 'bloqueada');
    assert.equal(app.vaultPath, join(app.home, '.brindlex', 'vault.db'));
    assert.ok(existsSync(app.vaultPath), 'vault.db exists');
    const header = readHeader(app.vaultPath);
    assert.equal(header.magic, 'SQLite format 3\u0000');
    assert.deepEqual([header.writeVersion, header.readVersion], [2, 2], 'file format versions 2: WAL');
    assert.ok(existsSync(app.vaultPath + '-wal'), 'the write-ahead log sits beside it while the program runs');
  }));

function readHeader(path) {
  const fd = openSync(path, 'r');
  const bytes = Buffer.alloc(100);
  readSync(fd, bytes, 0, 100, 0);
  closeSync(fd);
  return { magic: bytes.subarray(0, 16).toString('latin1'), writeVersion: bytes[18], readVersion: bytes[19] };
}
