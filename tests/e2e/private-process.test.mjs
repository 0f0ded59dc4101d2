// What the running program keeps to its user: every file and folder it (or WebKit under it) creates
// is private whatever mask it was started with, a crash writes no core file, and the shipped program's
// memory cannot be read by another process of the same user. The programs are started without
// WebDriver, as a desktop starts them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, chownSync, lstatSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, symlinkSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { binaries, childProcesses, ensureDisplay, failureReport, listWindows, removeRoot, runProgram } from './lib/app.mjs';

const { shipped, e2e } = binaries();

const octal = (mode) => (mode & 0o7777).toString(8).padStart(4, '0');

async function waitUntil(fn, what, timeout = 15000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = fn();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

async function waitForWindow() {
  const display = await ensureDisplay();
  await waitUntil(() => listWindows(display).some((w) => w.title === 'Brindlex' && w.width > 100), 'the window');
}

// Every entry below `root` (not following links) with its mode, as [path relative to root, mode].
function walk(root) {
  const found = [];
  const visit = (path) => {
    let stat;
    try { stat = lstatSync(path); } catch { return; } // removed meanwhile (WebKit's temporary files)
    found.push([relative(root, path) || '.', stat]);
    if (stat.isDirectory()) {
      let names = [];
      try { names = readdirSync(path); } catch { /* removed meanwhile */ }
      for (const name of names) visit(join(path, name));
    }
  };
  visit(root);
  return found;
}

// The entries of a walk that another account can reach and use, as "path mode": the entry's own
// mode lets the group or the others in, and each folder on the way down lets that same class pass.
// A socket with 0777 inside a folder of 0700 is private. The folders the test made (`made`, the
// root among them) stand for the user's own, which others may enter, whatever their modes here.
function openToOthers(entries, made) {
  const stats = new Map(entries);
  const passes = (path) => {
    if (made.includes(path)) return 0o077;
    const mode = stats.get(path).mode;
    return (mode & 0o010 ? 0o070 : 0) | (mode & 0o001 ? 0o007 : 0);
  };
  const reach = (path) => {
    let classes = passes('.');
    for (let end = path.indexOf('/'); end !== -1; end = path.indexOf('/', end + 1)) classes &= passes(path.slice(0, end));
    return classes;
  };
  return entries.filter(([path, stat]) => !made.includes(path) && !stat.isSymbolicLink() && (stat.mode & 0o077 & reach(path)) !== 0)
    .map(([path, stat]) => `${path} ${octal(stat.mode)}`);
}

test('an entry counts as open to other accounts only when every folder on the way lets them pass', async () => {
  const root = mkdtempSync(join(tmpdir(), 'brindlex-modes-'));
  const sockets = [];
  try {
    const tree = [ // path, mode (a folder ends with "/"; "bus_0" is a socket, as the accessibility bus lays it)
      ['private/', 0o700], ['private/bus_0', 0o777], ['private/inner/', 0o777], ['private/inner/notes', 0o666],
      ['shared/', 0o755], ['shared/notes', 0o644], ['shared/own', 0o600],
      ['group/', 0o710], ['group/for-group', 0o640], ['group/for-others', 0o604],
    ];
    for (const [path, mode] of tree) {
      const full = join(root, path);
      if (path.endsWith('/')) mkdirSync(full);
      else if (path.endsWith('bus_0')) await new Promise((done) => sockets.push(createServer().listen(full, done)));
      else writeFileSync(full, '');
    }
    // Deepest first, so that a folder still lets this process in while its entries get their modes.
    for (const [path, mode] of [...tree].reverse()) chmodSync(join(root, path), mode);
    assert.deepEqual(openToOthers(walk(root), ['.']).sort(),
      ['group 0710', 'group/for-group 0640', 'shared 0755', 'shared/notes 0644']);
  } finally {
    for (const socket of sockets) socket.close();
    rmSync(root, { recursive: true, force: true });
  }
});

// Without a session bus, and under one of the program's own: there (as where dbus-x11 starts one for
// GLib) the accessibility bus lays a folder of 0700 with a socket of 0777 in it into the cache folder.
for (const bus of [false, true]) {
  test(`every file and folder the shipped program creates is private under a mask of 000, a vault through a dangling link too${bus ? ', under a session bus' : ''}`, async (t) => {
    // The vault's name is a link to a file that does not exist yet, in a folder open to everyone.
    const made = ['.', 'home', 'data', 'home/.brindlex', 'home/.brindlex/vault.db', 'home/destino'];
    let seen = null;
    const result = await runProgram({
      binary: '/bin/sh',
      args: ['-c', bus ? 'umask 000; exec dbus-run-session -- "$0"' : 'umask 000; exec "$0"', shipped],
      // The accessibility bus's socket folder goes into the runtime folder, or the cache folder without one.
      env: { XDG_RUNTIME_DIR: '' },
      timeout: 30000,
      prepare: ({ home }) => {
        mkdirSync(join(home, '.brindlex'), { mode: 0o700 });
        mkdirSync(join(home, 'destino'), { mode: 0o755 });
        symlinkSync('../destino/boveda.db', join(home, '.brindlex', 'vault.db'));
      },
      whileRunning: async ({ root, home, dataHome, pid }) => {
        await waitForWindow();
        const web = join(dataHome, 'app.brindlex.Brindlex');
        // The engine's side files exist while the vault is open; WebKit writes the page's storage.
        await waitUntil(() => walk(home).some(([path]) => path === 'destino/boveda.db-shm'), 'the vault\'s side files');
        await waitUntil(() => walk(web).some(([path]) => path.startsWith('localstorage/')), 'the page\'s storage');
        if (bus) {
          await waitUntil(() => walk(root).some(([path, stat]) => path.startsWith('cache/at-spi/') && stat.isSocket()),
            'the accessibility bus\'s socket');
        }
        await sleep(1000);
        const entries = walk(root);
        const mode = (path) => {
          const entry = entries.find(([p]) => p === path);
          return entry ? octal(entry[1].mode) : 'missing';
        };
        seen = {
          target: mode('home/destino/boveda.db'),
          wal: mode('home/destino/boveda.db-wal'),
          shm: mode('home/destino/boveda.db-shm'),
          webData: mode(relative(root, web)),
          // Anything else the program or WebKit created that other accounts may read, write or enter.
          open: openToOthers(entries, made),
          created: entries.length - made.length,
        };
        // Under the bus, the program is the child of dbus-run-session, which ends with it.
        const program = bus ? childProcesses(pid).find((child) => readFileSync(`/proc/${child}/comm`, 'utf8').trim() === 'brindlex') : pid;
        process.kill(program, 'SIGTERM');
      },
    });
    removeRoot(result.root);
    t.diagnostic(JSON.stringify(seen));
    assert.equal(result.code, 0, failureReport(result));
    assert.deepEqual({ ...seen, created: undefined },
      { target: '0600', wal: '0600', shm: '0600', webData: '0700', open: [], created: undefined });
    assert.ok(seen.created > 10, `the walk saw what the program created (${seen.created} entries)`);
  });
}

// ---- memory ---------------------------------------------------------------------------------------

// Another account for the program and its reader when these tests run as the administrator, who may
// read any process's memory: "nobody".
const asAdministrator = process.getuid() === 0;
const unprivileged = asAdministrator ? ['--reuid=65534', '--regid=65534', '--clear-groups'] : null;

function asUser(binary, args) {
  return unprivileged ? { binary: 'setpriv', args: [...unprivileged, binary, ...args] } : { binary, args };
}

// "Max core file size  <soft>  <hard>  bytes" of /proc/<pid>/limits.
function coreLimit(pid) {
  const line = readFileSync(`/proc/${pid}/limits`, 'utf8').split('\n').find((l) => l.startsWith('Max core file size'));
  const [soft, hard] = line.replace('Max core file size', '').trim().split(/\s+/);
  return `${soft}/${hard}`;
}

// Run as the program's user: opens /proc/<pid>/mem and reads 16 bytes at the start of the first
// readable mapping; prints what happened.
const reader = `
const fs = require('node:fs');
const pid = process.argv[1];
let result;
try {
  const fd = fs.openSync('/proc/' + pid + '/mem', 'r');
  let start = null;
  try {
    const line = fs.readFileSync('/proc/' + pid + '/maps', 'utf8').split('\\n').find((l) => / r..p /.test(l));
    start = parseInt(line.split('-')[0], 16);
  } catch (error) { result = 'maps: ' + error.code; }
  if (start !== null) result = 'read ' + fs.readSync(fd, Buffer.alloc(16), 0, 16, start) + ' bytes';
  fs.closeSync(fd);
} catch (error) { result = 'open: ' + error.code; }
process.stdout.write(result);
`;

// Yama's ptrace_scope 1 and above refuse a reader that is not the program's parent whatever the
// program does; then only the owner of its /proc files tells.
const sameUserMayTrace = (() => {
  try { return readFileSync('/proc/sys/kernel/yama/ptrace_scope', 'utf8').trim() === '0'; } catch { return true; }
})();

function readMemoryAsTheSameUser(pid) {
  const { binary, args } = asUser(process.execPath, ['-e', reader, String(pid)]);
  const run = spawnSync(binary, args, { encoding: 'utf8', timeout: 10000 });
  return run.stdout || `reader failed: ${run.stderr}`;
}

async function watchRunning(binary) {
  let seen = null;
  const started = asUser(binary, []);
  const result = await runProgram({
    ...started,
    timeout: 30000,
    prepare: ({ root }) => {
      if (!unprivileged) return;
      for (const [path] of walk(root)) chownSync(join(root, path), 65534, 65534);
    },
    whileRunning: async ({ pid }) => {
      await waitForWindow();
      // WebKit's network and web processes.
      const children = await waitUntil(() => { const c = childProcesses(pid); return c.length >= 2 && c; }, 'WebKit\'s processes');
      seen = {
        core: coreLimit(pid),
        webkit: children.map((child) => `${readFileSync(`/proc/${child}/comm`, 'utf8').trim()} ${coreLimit(child)}`).sort(),
        memory: sameUserMayTrace ? readMemoryAsTheSameUser(pid) : 'not tried',
        // The kernel gives a process that is not dumpable /proc files of the administrator's.
        memoryOwner: String(statSync(`/proc/${pid}/mem`).uid),
        user: readFileSync(`/proc/${pid}/status`, 'utf8').match(/^Uid:\s+(\d+)/m)[1],
      };
      process.kill(pid, 'SIGTERM');
    },
  });
  removeRoot(result.root);
  assert.equal(result.code, 0, failureReport(result));
  return seen;
}

test('a crash writes no core file and the shipped program\'s memory is closed to its own user; the test build stays readable', async (t) => {
  const user = unprivileged ? '65534' : String(process.getuid());
  const webkit = ['WebKitNetworkPr 0/0', 'WebKitWebProces 0/0']; // names cut to 15 characters
  const shippedSeen = await watchRunning(shipped);
  t.diagnostic(`shipped: ${JSON.stringify(shippedSeen)}`);
  const memory = (text) => (sameUserMayTrace ? text : 'not tried');
  assert.deepEqual(shippedSeen, { core: '0/0', webkit, memory: memory('open: EACCES'), memoryOwner: '0', user });
  // The same reader gets into the end-to-end build, which its memory scan needs: the refusal above
  // is the program's doing, not the reader's.
  const testBuildSeen = await watchRunning(e2e);
  t.diagnostic(`test build: ${JSON.stringify(testBuildSeen)}`);
  assert.deepEqual(testBuildSeen, { core: '0/0', webkit, memory: memory('read 16 bytes'), memoryOwner: user, user });
});
