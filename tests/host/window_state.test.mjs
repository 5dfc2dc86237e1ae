// The main window's geometry: first start centred at 1200 x 800, never smaller than 820 x 520,
// and the size, position and maximised state of the last run restored at the next start.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { eventually, startHost } from './webdriver.mjs';
import { startDesktop } from './shell_desktop.mjs';

let desk;
before(async () => {
  desk = await startDesktop();
});
after(() => desk?.stop());

const inner = (host) =>
  host.session.execute('return [window.innerWidth, window.innerHeight]');

test('a first start is 1200 x 800, centred, and stops shrinking at 820 x 520', async () => {
  const host = await startHost({ env: desk.env });
  try {
    assert.deepEqual(await inner(host), [1200, 800]);
    const rect = await host.session.windowRect();
    const screen = await host.session.execute('return [screen.width, screen.height]');
    const centre = [rect.x + rect.width / 2, rect.y + rect.height / 2];
    assert.ok(Math.abs(centre[0] - screen[0] / 2) <= 30, `centred across: ${JSON.stringify(rect)}`);
    assert.ok(Math.abs(centre[1] - screen[1] / 2) <= 40, `centred down: ${JSON.stringify(rect)}`);

    await host.session.cmd('POST', '/window/rect', { width: 400, height: 300 });
    const [w, h] = await eventually(async () => {
      const size = await inner(host);
      assert.notDeepEqual(size, [1200, 800], 'the window took the new size');
      return size;
    });
    assert.ok(w >= 820 && h >= 520, `shrank to ${w} x ${h}`);
    assert.equal(fs.existsSync(path.join(host.dirs.config, 'app.scrivlet.editor', '.window-state.json')), false,
      'nothing is written before the window closes');
  } finally {
    await host.close();
  }
});

test('size, position and maximised state come back at the next start', async () => {
  const first = await startHost({ env: desk.env });
  const home = first.dirs.root;
  let moved;
  try {
    const start = await first.session.windowRect();
    await first.session.cmd('POST', '/window/rect', { x: 60, y: 70, width: 1000, height: 640 });
    moved = await eventually(async () => {
      const rect = await first.session.windowRect();
      assert.ok(rect.width !== start.width && rect.x !== start.x, `moved and resized: ${JSON.stringify(rect)}`);
      return rect;
    });
  } finally {
    await first.close();
  }
  const stateFile = path.join(first.dirs.config, 'app.scrivlet.editor', '.window-state.json');
  assert.ok(fs.existsSync(stateFile), 'the state is saved when the window closes');

  const second = await startHost({ env: desk.env, home });
  try {
    await eventually(async () => {
      const back = await second.session.windowRect();
      assert.deepEqual([back.x, back.y, back.width, back.height], [moved.x, moved.y, moved.width, moved.height]);
    });
    await second.session.cmd('POST', '/window/maximize', {});
    await eventually(async () => assert.equal(await second.session.shell('window.isMaximized').then((r) => r.value), true));
  } finally {
    await second.close();
  }

  const third = await startHost({ env: desk.env, home });
  try {
    await eventually(async () => assert.equal(await third.session.shell('window.isMaximized').then((r) => r.value), true));
    await third.session.shell('window.unmaximize');
    await eventually(async () => {
      const restored = await third.session.windowRect();
      assert.deepEqual([restored.width, restored.height], [moved.width, moved.height],
        'unmaximising returns to the saved size');
    });
  } finally {
    await third.close();
  }
});
