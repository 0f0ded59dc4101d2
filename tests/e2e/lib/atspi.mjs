// The accessibility bus as a screen reader reads it: a private session bus with the AT-SPI bus
// launcher, the program started on it, and tools/atspi_probe.py (pyatspi) recording every event.
// Nothing here depends on the machine's own session bus or desktop: each check brings its own.
//
//   const bus = await startBus();
//   await withApp({ name: 'x', env: bus.programEnv }, async (app) => {
//     await bus.wake();                                   // the page's objects exist and report
//     const from = bus.mark();
//     ...keys...
//     await bus.waitEvent((e) => e.type === 'object:state-changed:pressed', 'the pressed state', { from });
//   });
//   await bus.close();
//
//   bus.events                          every event so far: {seq, type, detail1, source, child}
//   bus.mark()                          the index of the next event, to wait for events after it
//   bus.waitEvent(test, what, {from, timeout})   the first event from `from` on that passes `test`
//   bus.lastFocus(from)                 the latest event that gave an object the focus, or null
//   bus.find({name} | {role})           the page's objects with that name or role (see the probe)
//   bus.textAfter(name)                 the text of the first object with text after the one named
//   noticeText(event)                   the words of a notice an event brings, or null
//   describe(object)                    'role "name"' for messages
//   poll(condition, what, timeout)      waits for condition() to give a truthy value

import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { WAIT, removeRoot, stopPids, treeOf } from './app.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const probePath = join(here, '../tools/atspi_probe.py');
// Debian's interpreter, where python3-pyatspi lives, whatever else comes first on PATH.
const python = existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
const launcherPath = '/usr/libexec/at-spi-bus-launcher';

// The processes of the buses still running, ended when the test process ends however it ends (a
// test cancelled on its time limit never reaches its own close()).
const running = new Set();
process.on('exit', () => {
  for (const pids of running) for (const pid of pids()) { try { process.kill(pid, 'SIGKILL'); } catch { /* gone */ } }
});

/** Waits for `condition` (sync or async) to give a truthy value, polling; fails with `what`. */
export async function poll(condition, what, timeout = WAIT) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

/** Starts a session bus of its own (dbus-daemon), resolves its address and the daemon. */
async function startSessionBus(env) {
  const daemon = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  daemon.stderr.on('data', (chunk) => { stderr += chunk; });
  const lines = createInterface({ input: daemon.stdout });
  const address = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`dbus-daemon gave no address: ${stderr}`)), 60000);
    lines.once('line', (line) => { clearTimeout(timer); resolve(line.trim()); });
    daemon.once('exit', (code) => { clearTimeout(timer); reject(new Error(`dbus-daemon ended (${code}): ${stderr}`)); });
  });
  daemon.removeAllListeners('exit');
  return { daemon, address };
}

export async function startBus() {
  // A runtime folder of its own, where the launcher puts the accessibility bus's socket (else one
  // path in the home folder serves every launcher, and two checks at once would share a bus). No
  // DISPLAY: the launcher then leaves the X server's root window alone, and the program and the
  // probe are told the accessibility bus directly.
  const runtime = mkdtempSync(join(tmpdir(), 'brindlex-a11y-'));
  const base = { ...process.env, XDG_RUNTIME_DIR: runtime };
  for (const name of ['DISPLAY', 'DBUS_SESSION_BUS_ADDRESS', 'AT_SPI_BUS_ADDRESS', 'NO_AT_BRIDGE']) delete base[name];
  const { daemon, address } = await startSessionBus(base);
  const env = { ...base, DBUS_SESSION_BUS_ADDRESS: address };
  // Started here rather than by the bus, so that it is a child of this process and stopped with
  // it; the accessibility bus's daemon is its child, and the registry (started by that bus) ends
  // with the bus.
  const launcher = spawn(launcherPath, ['--launch-immediately'], { env, stdio: 'ignore' });
  const probe = spawn(python, [probePath], { env, stdio: ['pipe', 'pipe', 'pipe'] });
  let probeErrors = '';
  probe.stderr.on('data', (chunk) => { probeErrors += chunk; });
  const events = [];
  const replies = new Map();
  let ready = null;
  createInterface({ input: probe.stdout }).on('line', (line) => {
    const message = JSON.parse(line);
    if (message.kind === 'event') events.push(message);
    else if (message.kind === 'reply') replies.set(message.id, message);
    else if (message.kind === 'ready') ready = message;
  });
  const pids = () => [probe.pid, ...treeOf(launcher.pid), ...treeOf(daemon.pid)].filter((pid) => pid !== undefined);
  running.add(pids);
  const stop = async () => {
    running.delete(pids);
    probe.stdin.end();
    await stopPids(pids(), 3000);
    removeRoot(runtime);
  };
  try {
    await poll(() => ready !== null || probe.exitCode !== null, 'the accessibility probe to start');
    if (ready === null) throw new Error(`the accessibility probe ended: ${probeErrors}`);
  } catch (error) {
    await stop();
    throw error;
  }

  let nextId = 0;
  const request = async (body, what) => {
    const id = ++nextId;
    probe.stdin.write(JSON.stringify({ id, ...body }) + '\n');
    const reply = await poll(() => replies.get(id) || (probe.exitCode !== null && { error: `the probe ended: ${probeErrors}` }), what);
    replies.delete(id);
    if (reply.error) throw new Error(`${what}: ${reply.error}`);
    return reply;
  };

  return {
    events,
    /** The program's environment: on the private buses, with its accessibility bridge on. */
    programEnv: { DBUS_SESSION_BUS_ADDRESS: address, AT_SPI_BUS_ADDRESS: ready.bus, NO_AT_BRIDGE: undefined },
    /** Until the page's document is on the bus; walking it makes WebKit report its objects. */
    wake: () => poll(async () => (await request({ op: 'wake' }, 'a walk of the tree')).document, 'the page on the accessibility bus'),
    mark: () => events.length,
    waitEvent: async (test, what, { from = 0, timeout = WAIT } = {}) => {
      let seen = from;
      try {
        return await poll(() => {
          for (; seen < events.length; seen++) if (test(events[seen])) return events[seen];
          return null;
        }, what, timeout);
      } catch {
        const recent = events.slice(from).map(summary).slice(-25).join('\n  ');
        throw new Error(`no event on the accessibility bus for ${what}; since the mark:\n  ${recent || '(none)'}`);
      }
    },
    lastFocus: (from = 0) => events.slice(from).filter(isFocusGain).at(-1) ?? null,
    find: async (query) => (await request({ op: 'find', ...query }, `the objects ${JSON.stringify(query)}`)).found,
    textAfter: async (name) => (await request({ op: 'text', after: name }, `the text after "${name}"`)).text,
    close: stop,
  };
}

/** An event that gives its source the focus. */
export const isFocusGain = (event) => event.type === 'object:state-changed:focused' && event.detail1 === 1;

/**
 * The words of a notice that an event hands to the bus: an alert (role notification) or status
 * added with its text, or an announcement; null for any other event.
 */
export function noticeText(event) {
  if (event.type === 'object:announcement') return event.data ?? null;
  if (event.type.startsWith('object:children-changed:add') && event.child
    && ['notification', 'alert', 'status bar'].includes(event.child.role)) return event.child.text;
  return null;
}

export const describe = (object) => object ? `${object.role} "${object.name}"${object.description ? ` (${object.description})` : ''}` : 'nothing';

function summary(event) {
  const child = event.child ? ` + ${describe(event.child)}${event.child.text ? ` "${event.child.text}"` : ''}` : '';
  return `${event.type} ${event.detail1} ${describe(event.source)}${child}`;
}
