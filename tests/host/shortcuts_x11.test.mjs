// Every window shortcut the user's guide lists, pressed as real X key events (xdotool) into the
// real host with an input method running (IBus, when installed) and the web inspector allowed
// (automation turns developer extras on). Each key must reach the page and be taken by the key
// map: none may be swallowed by the input method, the inspector or the X server, and no other
// window may open for a key that isn't meant to open one.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startHost } from './webdriver.mjs';
import { focus, sleep, startDesktop, waitForWindow, xdotool } from './shell_desktop.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const hasIbus = spawnSync('sh', ['-c', 'command -v ibus-daemon'], { stdio: 'ignore' }).status === 0;

// The guide's rows for keys that work anywhere in the window.
const GLOBAL_KEYS = fs
  .readFileSync(path.join(repo, 'docs/guide.md'), 'utf8')
  .split('\n')
  .filter((l) => /^\|.*\|\s*全局\s*\|$/.test(l))
  .map((l) => l.split('|')[1].trim());

// The keys that open a window of their own: a file chooser, or the question before closing a
// tab with unsaved changes. Every such window is answered with Escape.
const OPENS_WINDOW = new Set(['Ctrl+O', 'Ctrl+S', 'Ctrl+Shift+S', 'Ctrl+E', 'Ctrl+W']);
const XKEYS = { '.': 'period', '`': 'grave', ',': 'comma', Backspace: 'BackSpace' };
const xdotoolKey = (keys) =>
  keys
    .split(/\+(?=.)/)
    .map((k) => (k.length === 1 && /[A-Z]/.test(k) ? k.toLowerCase() : XKEYS[k] ?? k.toLowerCase()))
    .join('+');

let desk;
let ibus;
let host;
let win;
before(async () => {
  desk = await startDesktop();
  const env = { ...desk.env };
  if (hasIbus) {
    ibus = spawn('ibus-daemon', ['--replace', '--panel', 'disable'], { env: { ...process.env, ...env }, stdio: 'ignore' });
    await sleep(2000);
    Object.assign(env, { GTK_IM_MODULE: 'ibus', XMODIFIERS: '@im=ibus' });
  }
  host = await startHost({ env });
  await host.session.waitFor('return !!(window.__test && document.title === "未命名 - 松窗手账")');
  // The main window by a name of its own (the native title otherwise follows the note).
  await host.session.shell('window.setTitle', 'Keys under test');
  win = await waitForWindow('Keys under test');
  // Listens after the key map (same target, later registration): a key the map took arrives
  // here with its default prevented.
  await page(`window.__keysSeen = [];
    window.addEventListener('keydown', (e) => {
      if (e.ctrlKey) window.__keysSeen.push({ key: e.key, taken: e.defaultPrevented });
    });`);
});
after(async () => {
  await host?.close();
  ibus?.kill();
  desk?.stop();
});

const page = (script, args) => host.session.execute(script, args);

let baseline = [];
async function otherWindows() {
  const ids = await xdotool('search', '--onlyvisible', '--name', '.').catch(() => '');
  return ids.split('\n').filter((id) => id && !baseline.includes(id));
}

// Back to the editor with nothing open over it; a window a key opened is cancelled.
async function settle() {
  for (let round = 0; round < 3; round++) {
    const open = await otherWindows();
    if (!open.length) break;
    for (const id of open) {
      await focus(id).catch(() => {});
      await xdotool('key', 'Escape').catch(() => {});
    }
    await sleep(400);
  }
  await page(`window.__test.paletteClose();
    for (const m of document.querySelectorAll('.modal')) m.hidden = true;
    if (!window.__test.getTabs().length) document.getElementById('btn-new').click();
    window.__test.setDoc('| a | b |\\n| --- | --- |\\n| 1 | 2 |\\n');
    window.__test.jumpTo(window.__test.getDoc().indexOf('1'));
    window.__keysSeen = [];`);
  await focus(win);
}

test('the guide lists the window shortcuts', () => {
  assert.ok(GLOBAL_KEYS.length > 30, GLOBAL_KEYS.join(' '));
});

test(`every window shortcut reaches the key map under X11${hasIbus ? ' with IBus running' : ''}`, async () => {
  const lost = [];
  baseline = (await xdotool('search', '--onlyvisible', '--name', '.')).split('\n');
  for (const keys of GLOBAL_KEYS) {
    await settle();
    await xdotool('key', '--clearmodifiers', xdotoolKey(keys));
    let seen = [];
    for (const end = Date.now() + 30000; Date.now() < end; await sleep(100)) {
      seen = await page('return window.__keysSeen');
      if (seen.some((e) => e.taken)) break;
    }
    if (!seen.some((e) => e.taken)) lost.push(`${keys}: ${JSON.stringify(seen)}`);
    if (!OPENS_WINDOW.has(keys)) {
      const opened = await otherWindows();
      const names = await Promise.all(opened.map((id) => xdotool('getwindowname', id).catch(() => id)));
      if (opened.length) lost.push(`${keys} opened ${names.join(', ')}`);
    }
  }
  await settle();
  assert.deepEqual(lost, []);
});
