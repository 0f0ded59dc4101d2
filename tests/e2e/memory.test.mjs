// After sign-out the program's own process keeps no copy of the vault's secrets: set-up and two
// sign-ins with a marker password typed as key events, a credential added through the form, then
// every readable page of the process is searched for them (UTF-8/Latin-1 and UTF-16).
//
// One kind of copy is the web view's, not ours, and is allowed: a copy inside the text of a page
// message as posted (token first) that lies outside the C heap. WebKit makes a JavaScript string of
// each message it hands to the program (a WTF::StringImpl in its own allocator's mappings, kept
// until its collector runs). Everything of ours is allocated on the main thread from the C heap
// ([heap]), so every other copy is a fault: a buffer of ours that was not wiped, or a log line.
// The other secrets also reach WebKit in the reply scripts and, for the credential's fields, the
// form's editing state, so for them only the C heap is checked.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { closeSync, openSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { withApp } from './lib/app.mjs';
import { pageMessageBefore } from './lib/memscan.mjs';
import { programPids, scanProgram, vaultRoad } from './lib/secrets-road.mjs';

const page_message_start = '{"__APP_IPC_TOKEN__":';

/** Reading another process's memory needs ptrace rights over it (kernel.yama.ptrace_scope, root). */
function readable(pid) {
  try {
    closeSync(openSync(`/proc/${pid}/mem`, 'r'));
    return true;
  } catch {
    return false;
  }
}

test('after sign-out the program keeps no copy of a secret but WebKit\'s own', { timeout: 5 * 60 * 1000 }, (t) =>
  withApp({ name: 'memory' }, async (app) => {
    if (!readable(programPids(app).native)) {
      t.skip('the program\'s memory cannot be read here (ptrace rights)');
      return;
    }
    const { markers } = await vaultRoad(app, { credentials: 1 });
    await sleep(1000);
    const { native } = programPids(app);
    const scan = scanProgram(app, markers, { context: 16 }).native;
    const brief = (hits) => hits.map(({ where, encoding, text }) => ({ where, encoding, text }));
    const master = scan.master;
    // Each copy's page message is read once, so that both checks below judge the same reading of
    // the running program's memory.
    const copies = master.samples.map((hit) => ({ hit, message: hit.encoding === 'utf8' && hit.where !== '[heap]'
      ? pageMessageBefore(native, hit.address, page_message_start) : null }));
    const ours = copies.filter(({ message }) => message === null).map(({ hit }) => hit);
    assert.deepEqual(brief(ours), []);
    // Set-up and the two sign-ins each posted the password once; WebKit keeps at most those
    // messages. Of one message it may hold two copies side by side (its string, and a buffer the
    // text went through), so the messages are counted, each by its own callback ids.
    const messages = new Set(copies.map(({ message }) => message));
    assert.ok(messages.size <= 3, `${messages.size} messages (${master.samples.length} copies)`);
    for (const name of ['secret', 'keyUri', 'password', 'username', 'notes']) {
      assert.deepEqual(brief(scan[name].samples.filter((hit) => hit.where === '[heap]')), [], name);
    }
  }));
