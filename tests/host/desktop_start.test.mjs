// Starts of the real program as the desktop makes them: files named on a first start open as
// tabs once the page is up and go to the desktop's recent files; --help and --version answer
// without a window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { HOST_BIN, eventually, hostPids, startHost } from './webdriver.mjs';

test('files named at a first start open as tabs, in order, and join the recent files', async () => {
  const notes = fs.mkdtempSync(path.join(os.tmpdir(), 'scrivlet-cold-'));
  const plain = path.join(notes, 'a.md');
  const spaced = path.join(notes, '周 记 一.md');
  fs.writeFileSync(plain, '# A\n');
  fs.writeFileSync(spaced, '# 周记\n');
  const host = await startHost({ args: [plain, spaced] });
  try {
    await host.session.waitFor(
      'return window.__test.recovery.tabs().filter((t) => t.path).length === 2',
      [],
      30000,
    );
    const tabs = await host.session.execute('return window.__test.recovery.tabs().filter((t) => t.path).map((t) => [t.name, t.path])');
    assert.deepEqual(tabs, [
      ['a.md', plain],
      ['周 记 一.md', spaced],
    ]);
    assert.equal(await host.session.execute('return window.__test.getDoc()'), '# 周记\n');
    // Closed at once, before GTK's own timer would write the list: the notes are in it anyway.
    // The window may be gone before the call can answer.
    await host.session.shell('window.close').catch(() => {});
    const program = (pid) => {
      try {
        return fs.realpathSync(`/proc/${pid}/exe`) === fs.realpathSync(HOST_BIN);
      } catch {
        return false;
      }
    };
    await eventually(() => assert.deepEqual(hostPids(host.dirs.config).filter(program), []));
    const xbel = fs.readFileSync(path.join(host.dirs.data, 'recently-used.xbel'), 'utf8');
    for (const note of [plain, spaced]) assert.ok(xbel.includes(`href="${pathToFileURL(note).href}"`), note);
    assert.match(xbel, /<mime:mime-type type="text\/markdown"\/>/);
  } finally {
    await host.close();
  }
});

test('--help and --version answer on the terminal and open no window', () => {
  // No display at all: a window could not open, so an answer proves none was tried.
  const env = { ...process.env, DISPLAY: '', WAYLAND_DISPLAY: '' };
  const help = execFileSync(HOST_BIN, ['--help'], { env }).toString();
  for (const part of ['Usage: scrivlet [FILE...]', '--selftest', 'SCRIVLET_UPDATE_SERVER', 'SCRIVLET_UPDATE_PUBLIC_KEY']) {
    assert.ok(help.includes(part), part);
  }
  // The version as the settings' About row shows it.
  assert.equal(execFileSync(HOST_BIN, ['--version'], { env }).toString(), 'Scrivlet (松窗手账) 1.0.3.0.3\n');
});
