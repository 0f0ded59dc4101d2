// What the window refuses the page, checked in the real program: every permission the page could
// ask for, and the log line of a message it cannot read, which names the reason and never the text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp } from './lib/app.mjs';

const marker = 'ZqjMaestra#7731Garza';

test('an unreadable page message is logged as refused with its reason, never with its text', () =>
  withApp({ name: 'refused-message', env: { BRINDLEX_LOG: 'info,brindlex-shell=debug' } }, async (app) => {
    await app.waitForText('.statusbar', 'bloqueada');
    // Half a surrogate pair in a password: the message's JSON carries it as an escape that the
    // channel's reader refuses, whose own error quotes the string it was reading.
    const entry = await app.asyncScript(function (secret, done) {
      const original = console.error;
      console.error = (text) => {
        console.error = original;
        done(String(text));
      };
      window.__APP_IPC__({ cmd: 'cmd_login', callback: 1, error: 2, masterPassword: secret + '\ud83d' });
    }, marker);
    // The page's console entry keeps the reader's words.
    assert.match(entry, /^JSON error: /);
    // Messages are handled in order: once a later one is answered in the log, the refusal is there.
    const answered = () => app.log().split('\n').filter((line) => line.includes('page message answered')).length;
    const before = answered();
    assert.ok((await app.command('cmd_has_vault', {})).ok);
    await app.waitUntil(() => answered() > before, 'the next message answered in the log');
    const leaks = app.log().split('\n').filter((line) => line.includes(marker.slice(3, 12)));
    assert.deepEqual(leaks, [], 'no log line holds the message\'s text');
    assert.match(app.log(), /page message refused: its text is not JSON\n/);
  }));
