// What the window refuses the page, checked in the real program: the permissions it asks for, and
// the log line of a message it cannot read, which names the reason and never the text. (Reading
// the clipboard asks for nothing: the view's settings let the page's own script use it.)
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

// Each request is made right after a click, as a page asks for a permission from a user's action.
// A refused location request fails with PERMISSION_DENIED (1); a granted one goes on to look for a
// position, which fails here with POSITION_UNAVAILABLE (2). A request for a camera or a microphone
// reaches the shell only where the machine has one; without, WebKit rejects it itself.
test('every permission the page asks for is refused: notifications, location, devices', () =>
  withApp({ name: 'permissions' }, async (app) => {
    await app.waitForText('.statusbar', 'bloqueada');
    await app.click('#masterPassword');
    const seen = await app.asyncScript(function (done) {
      (async () => {
        const notification = await Notification.requestPermission();
        const location = await new Promise((resolve) => navigator.geolocation.getCurrentPosition(
          () => resolve('a position'), (error) => resolve(error.code)));
        const devices = await navigator.mediaDevices.getUserMedia({ audio: true, video: true })
          .then((stream) => { stream.getTracks().forEach((track) => track.stop()); return 'a stream'; }, (error) => error.name);
        const locationState = (await navigator.permissions.query({ name: 'geolocation' })).state;
        done({ notification, location, devices, locationState });
      })().catch((error) => done({ error: String(error) }));
    });
    assert.equal(seen.error, undefined);
    assert.equal(seen.notification, 'denied');
    assert.equal(seen.location, 1, 'the location request fails as refused');
    assert.notEqual(seen.devices, 'a stream');
    assert.equal(seen.locationState, 'denied', 'the page sees the location refused');
  }));
