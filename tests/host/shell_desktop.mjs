// A small desktop around the real host for the shell's tests: a session bus (the accessibility
// bus and the file manager's D-Bus name live there), a window manager (maximising, decorations
// and window moves need one), and the tools a person's hands stand in for: xdotool for keys and
// the mouse, xclip for another program's clipboard, the accessibility bus for reading dialogs.
import { execFile, execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Spawns a long-running helper and answers it with the first line it prints (if asked to wait).
function startDaemon(cmd, args, env, { firstLine = false } = {}) {
  const child = spawn(cmd, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let err = '';
  child.stderr.on('data', (d) => (err += d));
  if (!firstLine) return Promise.resolve({ child, line: '' });
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const nl = out.indexOf('\n');
      if (nl >= 0) resolve({ child, line: out.slice(0, nl).trim() });
    });
    child.on('exit', (code) => reject(new Error(`${cmd} exited ${code}: ${err}`)));
  });
}

function stopChild(child) {
  if (child && child.exitCode === null) child.kill();
}

// The accessibility bus of a session is announced on the display's root window, and a session
// that has ended leaves its address there; programs would then look for it on a dead bus.
function forgetAccessibilityBus() {
  try {
    execFileSync('xprop', ['-root', '-remove', 'AT_SPI_BUS'], { stdio: 'ignore' });
  } catch {
    /* nothing announced */
  }
}

// Starts the session bus and the window manager. `env` is what the host and the tools need.
export async function startDesktop() {
  forgetAccessibilityBus();
  const base = { ...process.env };
  const bus = await startDaemon(
    'dbus-daemon',
    ['--session', '--nofork', '--print-address=1'],
    base,
    { firstLine: true },
  );
  const env = { DBUS_SESSION_BUS_ADDRESS: bus.line, NO_AT_BRIDGE: '0', GTK_A11Y: 'atspi' };
  const wm = await startDaemon('openbox', ['--sm-disable'], { ...base, ...env });
  await sleep(500);
  return {
    env,
    stop() {
      stopChild(wm.child);
      stopChild(bus.child);
      forgetAccessibilityBus();
    },
  };
}

export async function xdotool(...args) {
  const { stdout } = await run('xdotool', args.map(String));
  return stdout.trim();
}

// The X windows whose title is exactly `title` (newest last), waiting for one to appear.
export async function waitForWindow(title, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  const pattern = `^${title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`;
  for (;;) {
    const ids = await xdotool('search', '--onlyvisible', '--name', pattern).catch(() => '');
    if (ids) return ids.split('\n').at(-1);
    if (Date.now() > end) throw new Error(`no window titled ${title}`);
    await sleep(100);
  }
}

export async function windowGone(id, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  while (await isShown(id)) {
    if (Date.now() > end) throw new Error(`window ${id} is still shown`);
    await sleep(100);
  }
}

// Whether window `id` is still shown.
export async function isShown(id) {
  const visible = await xdotool('search', '--onlyvisible', '--name', '.').catch(() => '');
  return visible.split('\n').includes(id);
}

// Focuses a window and types into it as a person at the keyboard would.
export async function focus(id) {
  await xdotool('windowactivate', '--sync', id).catch(() => xdotool('windowfocus', '--sync', id));
  await sleep(150);
}

export async function typePath(id, text) {
  await focus(id);
  await xdotool('key', '--clearmodifiers', 'ctrl+l');
  await sleep(200);
  await xdotool('type', '--delay', '15', text);
  await sleep(200);
  await xdotool('key', 'Return');
}

// Answers the native file chooser `id` with `target` typed into its location box, and waits
// until it is gone. A folder is entered first and then chosen; the chooser may start in its
// recent files, where a typed folder is not entered, so it goes to the home folder first. Keys
// sent before the chooser's location box takes them are lost, so when the chooser is still
// there after a while the answer is typed once more.
export async function answerChooser(id, target, { folder = false } = {}) {
  for (let attempt = 0; ; attempt++) {
    if (folder) {
      await focus(id);
      await xdotool('key', '--clearmodifiers', 'alt+Home');
      await sleep(300);
    }
    await typePath(id, folder ? `${target.replace(/\/+$/, '')}/` : target);
    if (folder) {
      await sleep(300);
      if (await isShown(id)) await xdotool('key', 'Return');
    }
    if (attempt === 1) return windowGone(id);
    const gone = await windowGone(id, 5000).then(
      () => true,
      () => false,
    );
    if (gone) return;
  }
}

// Answers the save-mode file chooser titled `title` with `target` through the accessibility bus
// (its name box is filled and activated, whatever has the keyboard), and waits until it is gone.
export async function answerSaveChooser(title, target, env, timeoutMs = 60000) {
  const id = await waitForWindow(title, timeoutMs);
  await run('/usr/bin/python3', [path.join(here, 'shell_a11y.py'), 'save', title, target, String(timeoutMs / 1000)], {
    env: { ...process.env, ...env },
  });
  await windowGone(id, timeoutMs);
}

// The message dialog showing `text`: its buttons (name and centre on the screen) and labels.
export async function readDialog(text, env, timeoutSeconds = 30) {
  const { stdout } = await run(
    '/usr/bin/python3',
    [path.join(here, 'shell_a11y.py'), 'dialog', text, String(timeoutSeconds)],
    { env: { ...process.env, ...env } },
  );
  return JSON.parse(stdout);
}

export async function clickAt(x, y) {
  await xdotool('mousemove', '--sync', x, y);
  await sleep(100);
  await xdotool('click', '1');
}

// A desktop whose default application for web addresses, folders and Markdown files is a script
// that writes each address it is given as one line into `log`.
export function recordingOpener(root) {
  const dataHome = path.join(root, 'opener-data');
  const configHome = path.join(root, 'opener-config');
  const log = path.join(root, 'opened.log');
  const script = path.join(root, 'record-open.sh');
  fs.mkdirSync(path.join(dataHome, 'applications'), { recursive: true });
  fs.mkdirSync(configHome, { recursive: true });
  fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`, { mode: 0o755 });
  const types = ['x-scheme-handler/https', 'x-scheme-handler/http', 'x-scheme-handler/mailto',
    'inode/directory', 'text/markdown', 'text/plain'];
  fs.writeFileSync(
    path.join(dataHome, 'applications', 'record-open.desktop'),
    ['[Desktop Entry]', 'Type=Application', 'Name=Record open', `Exec=${script} %u`,
      `MimeType=${types.join(';')};`, 'NoDisplay=true', ''].join('\n'),
  );
  fs.writeFileSync(
    path.join(configHome, 'mimeapps.list'),
    ['[Default Applications]', ...types.map((t) => `${t}=record-open.desktop`), ''].join('\n'),
  );
  return {
    env: { XDG_DATA_HOME: dataHome, XDG_CONFIG_HOME: configHome },
    log,
    opened: () => (fs.existsSync(log) ? fs.readFileSync(log, 'utf8').split('\n').filter(Boolean) : []),
  };
}

export function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}
