// Start and end of the real program: start-up failures end with 101 and their message, closing the
// window ends with 0, and only the end-to-end build can be driven or inspected from outside.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, chownSync, existsSync, mkdirSync, readFileSync, readdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { Builder, Capabilities } from 'selenium-webdriver';
import { appIdentifier, binaries, childProcesses, ensureDisplay, failureReport, freePort, listWindows, removeRoot, runProgram, windowMapped, xhelper, xtype } from './lib/app.mjs';

const { shipped, e2e } = binaries();

// Each case plants something in the temporary folders, then expects exit 101, the message (with its
// cause after ": " where there is one) and the source position of the failing step.
const failures = [
  {
    name: '~/.brindlex is a file',
    prepare: ({ home }) => writeFileSync(join(home, '.brindlex'), 'not a folder'),
    message: /^No se pudo crear la carpeta del vault: .+$/m,
    where: /^start-up failed at src\/main\/setup_app\.cpp:\d+:\d+$/m,
    vaultFolder: false,
  },
  {
    name: 'vault.db is not a database',
    prepare: ({ home }) => {
      mkdirSync(join(home, '.brindlex'));
      writeFileSync(join(home, '.brindlex', 'vault.db'), 'this is not an SQLite file, only some text. '.repeat(200));
    },
    message: /^No se pudo inicializar la base de datos: SqliteError\(.+\)$/m,
    where: /^start-up failed at src\/main\/setup_app\.cpp:\d+:\d+$/m,
    vaultFolder: true,
  },
  {
    // Another account could delete or swap the vault there. Only the administrator can make a
    // folder of another account ("nobody").
    name: '~/.brindlex links to a folder of another account that others can write in',
    administrator: true,
    prepare: ({ home }) => {
      mkdirSync(join(home, 'ajena'));
      chmodSync(join(home, 'ajena'), 0o777);
      chownSync(join(home, 'ajena'), 65534, 65534);
      symlinkSync(join(home, 'ajena'), join(home, '.brindlex'));
    },
    message: /^No se pudo proteger la carpeta del vault: .+\/ajena \(modo 0777\): pertenece a otra cuenta$/m,
    where: /^start-up failed at src\/main\/setup_app\.cpp:\d+:\d+$/m,
    vaultFolder: true,
  },
  {
    // A folder name with the byte 0xFF, which no UTF-8 text holds; the environment of a Node child
    // is always UTF-8, so a shell sets HOME.
    name: 'the profile path is not valid text',
    prepare: ({ home }) => mkdirSync(Buffer.concat([Buffer.from(home + '/perfil-'), Buffer.from([0xff])])),
    wrap: true,
    message: /^Ruta de BD inválida$/m,
    where: /^start-up failed at src\/main\/setup_app\.cpp:\d+:\d+$/m,
  },
  {
    name: 'the web view\'s data folder cannot be created',
    prepare: ({ root }) => writeFileSync(join(root, 'not-a-folder'), 'x'),
    env: (root) => ({ XDG_DATA_HOME: join(root, 'not-a-folder') }),
    message: /^Error al ejecutar la aplicación: cannot create the web view's data folder .+$/m,
    where: /^start-up failed at src\/main\/app_main\.cpp:\d+:\d+$/m,
    // The set-up hook never ran, so the vault's folder was not made.
    vaultFolder: false,
  },
  {
    name: 'there is no display',
    env: () => ({ DISPLAY: '' }),
    message: /^Error al ejecutar la aplicación: cannot open the display/m,
    where: /^start-up failed at src\/main\/app_main\.cpp:\d+:\d+$/m,
    vaultFolder: false,
  },
];

for (const failure of failures) {
  const skip = failure.administrator && process.getuid() !== 0 && 'needs the administrator';
  test(`start-up failure: ${failure.name} ends with 101 and its message`, { skip }, async () => {
    let root = null;
    const result = await runProgram({
      binary: failure.wrap ? '/bin/sh' : shipped,
      args: failure.wrap ? ['-c', 'HOME="$HOME/perfil-$(printf \'\\377\')" exec "$0"', shipped] : [],
      prepare: async (paths) => { root = paths.root; if (failure.prepare) await failure.prepare(paths); },
      env: (paths) => (failure.env ? failure.env(paths.root) : {}),
      timeout: 60000,
    }).catch((error) => ({ error }));
    try {
      assert.equal(result.error, undefined, String(result.error));
      assert.equal(result.timedOut, false, 'the program ended by itself\n' + failureReport(result));
      assert.equal(result.code, 101, failureReport(result));
      assert.match(result.stderr, failure.message, failureReport(result));
      assert.match(result.stderr, failure.where, failureReport(result));
      if (failure.vaultFolder !== undefined) {
        const folder = join(result.home, '.brindlex');
        if (failure.vaultFolder) assert.ok(existsSync(folder));
        else if (failure.name !== '~/.brindlex is a file') assert.ok(!existsSync(folder), 'the set-up hook did not run');
      }
    } finally {
      removeRoot(root);
    }
  });
}

/** Waits until the program's window is shown (the program then has its signal handlers and web view). */
async function windowShown(display, what) {
  const end = Date.now() + 60000;
  while (!windowMapped(display, 'Brindlex')) {
    if (Date.now() > end) throw new Error(`no Brindlex window: ${what}`);
    await sleep(50);
  }
}

test('the program ends with 0 when its window is closed, and with 0 on SIGTERM', async () => {
  const display = await ensureDisplay();
  const closed = await runProgram({
    binary: shipped,
    timeout: 90000,
    whileRunning: async () => {
      await windowShown(display, 'to close');
      await xhelper(['close', 'Brindlex']);
    },
  });
  removeRoot(closed.root);
  assert.equal(closed.timedOut, false, 'closing the window ended the program\n' + failureReport(closed));
  assert.equal(closed.code, 0, failureReport(closed));

  // Once it is up: a signal before the program has set its handler is not what this checks.
  const stopped = await runProgram({
    binary: shipped,
    timeout: 90000,
    whileRunning: async ({ pid }) => {
      await windowShown(display, 'to stop');
      process.kill(pid, 'SIGTERM');
    },
  });
  removeRoot(stopped.root);
  assert.equal(stopped.timedOut, false, 'SIGTERM ended the program\n' + failureReport(stopped));
  assert.equal(stopped.code, 0, 'SIGTERM ends the program cleanly\n' + failureReport(stopped));
});

// Ctrl+Q, as in GNOME's and KDE's applications, ends the program as the window's close button does:
// exit 0 from inside the event loop, nothing closed on the way (the vault's side files stay).
test('Ctrl+Q ends the program as the close button does: exit 0, the same files left', async () => {
  const display = await ensureDisplay();
  const closings = [
    { how: 'the close button', close: () => xhelper(['close', 'Brindlex']) },
    // xtype gives the window the input focus first: the keys go to it, wherever the focus was.
    { how: 'Ctrl+Q', close: () => xtype('\x11') },
  ];
  const ends = [];
  for (const { how, close } of closings) {
    const result = await runProgram({
      binary: shipped,
      timeout: 90000,
      whileRunning: async () => {
        await windowShown(display, `to close with ${how}`);
        await close();
      },
    });
    const left = existsSync(join(result.home, '.brindlex')) ? readdirSync(join(result.home, '.brindlex')).sort() : [];
    removeRoot(result.root);
    assert.equal(result.timedOut, false, `${how} ended the program\n` + failureReport(result));
    assert.equal(result.code, 0, `${how}: ` + failureReport(result));
    ends.push(left);
  }
  assert.deepEqual(ends[1], ends[0], 'Ctrl+Q leaves the vault folder as the close button does');
});

// The program is not unique, so no other start reaches it; but GApplication puts its object on the
// session bus all the same, and any client there may activate it again. That changes nothing.
test('an activation over the session bus leaves the one window as it is, and the end is still 0', async () => {
  const display = await ensureDisplay();
  let seen = null;
  const result = await runProgram({
    binary: '/bin/sh',
    args: ['-c', 'exec dbus-run-session -- "$0"', shipped],
    timeout: 90000,
    whileRunning: async ({ pid }) => {
      await windowShown(display, 'to activate');
      const program = childProcesses(pid).find((child) => readFileSync(`/proc/${child}/comm`, 'utf8').trim() === 'brindlex');
      const bus = readFileSync(`/proc/${program}/environ`, 'latin1').split('\0').find((entry) => entry.startsWith('DBUS_SESSION_BUS_ADDRESS='));
      const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.slice(bus.indexOf('=') + 1) };
      // null when the call is refused (a name gone meanwhile, a connection without the application).
      const dbus = (...args) => {
        try {
          return execFileSync('gdbus', ['call', '--session', ...args], { env, stdio: ['ignore', 'pipe', 'ignore'] }).toString().trim();
        } catch {
          return null;
        }
      };
      const daemon = ['--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus', '--method'];
      const names = [...dbus(...daemon, 'org.freedesktop.DBus.ListNames').matchAll(/'(:[0-9.]+)'/g)].map((m) => m[1]);
      const own = names.filter((name) => (dbus(...daemon, 'org.freedesktop.DBus.GetConnectionUnixProcessID', name) ?? '').includes(` ${program},`));
      const activate = () => own.map((name) =>
        dbus('--dest', name, '--object-path', `/${appIdentifier.replaceAll('.', '/')}`, '--method', 'org.gtk.Application.Activate', '{}'))
        .filter((answer) => answer === '()').length;
      // The second call is answered after the first one's activation has run.
      const answered = activate() + activate();
      seen = { answered, windows: listWindows(display).filter((w) => w.title === 'Brindlex' && w.width > 100).length };
      await xhelper(['close', 'Brindlex']);
    },
  });
  removeRoot(result.root);
  assert.equal(result.timedOut, false, 'closing the window ended the program\n' + failureReport(result));
  assert.equal(result.code, 0, failureReport(result));
  assert.deepEqual(seen, { answered: 2, windows: 1 }, 'both activations answered; still one window');
});

test('the shipped program serves no remote inspector, whatever WEBKIT_INSPECTOR_* say', async () => {
  const display = await ensureDisplay();
  const port = await freePort();
  const probe = async () => {
    try {
      const response = await fetch(`http://127.0.0.1:${port}/`, { signal: AbortSignal.timeout(2000) });
      return `answered ${response.status}`;
    } catch {
      return 'refused';
    }
  };
  const inspectorEnv = { WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}`, WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${port + 1}` };
  // Both probed once the window is shown: WebKit opens the server with its first web context, before
  // any view, so a program that let the variables through serves it by then (the control shows so).
  const probeOnceShown = async (binary, args) => {
    let seen = null;
    const run = await runProgram({
      binary,
      args,
      env: inspectorEnv,
      timeout: 90000,
      whileRunning: async ({ pid }) => {
        await windowShown(display, binary);
        seen = await probe();
        process.kill(pid, 'SIGTERM');
      },
    });
    removeRoot(run.root);
    return seen;
  };
  assert.equal(await probeOnceShown(shipped, []), 'refused', 'no inspector server while the shipped program runs');
  // The same variables do open one in a build that keeps them (the end-to-end build when driven):
  // the check above would see a server if the program let the variables through.
  assert.match(await probeOnceShown(e2e, ['--automation']), /^answered/, 'the control run serves the inspector, so the probe works');
});

test('WebKitWebDriver cannot drive the shipped program', async () => {
  const display = await ensureDisplay();
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env: { ...process.env, DISPLAY: display }, stdio: 'ignore',
  });
  let outcome = 'pending';
  let session = null;
  let programs = [];
  try {
    for (let i = 0; i < 100; i++) {
      try { await fetch(`http://127.0.0.1:${port}/status`); break; } catch { await sleep(50); }
    }
    const caps = new Capabilities();
    caps.setBrowserName('Brindlex');
    caps.set('webkitgtk:browserOptions', { binary: shipped, args: ['--automation'] });
    const attempt = new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(caps).build();
    outcome = await Promise.race([
      Promise.resolve(attempt).then((s) => { session = s; return 'session'; }, () => 'refused'),
      sleep(15000).then(() => 'no session'),
    ]);
    programs = childProcesses(driver.pid);
  } finally {
    if (session) await session.quit().catch(() => {});
    driver.kill('SIGKILL');
    // The program the driver started has no session to end it.
    for (const pid of programs) { try { process.kill(pid, 'SIGTERM'); } catch { /* gone */ } }
  }
  assert.notEqual(outcome, 'session', 'no WebDriver session on the shipped program');
});
