// Window control of the real host under a window manager: maximise and restore, title,
// decorations, window drags, refused operations, and the close request in all its outcomes.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { startHost } from './webdriver.mjs';
import {
  clickAt,
  focus,
  readDialog,
  sleep,
  startDesktop,
  waitForWindow,
  windowGone,
  xdotool,
} from './shell_desktop.mjs';

let desk;
before(async () => {
  desk = await startDesktop();
});
after(() => desk?.stop());

// Polls a shell read until it answers `want`.
async function until(session, call, want, timeoutMs = 5000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const got = await session.shell(...call);
    if (JSON.stringify(got.value) === JSON.stringify(want)) return got.value;
    if (Date.now() > end) assert.deepEqual(got, { ok: true, value: want }, call.join(' '));
    await sleep(100);
  }
}

// A host whose main window carries a title of its own, so that xdotool finds it.
async function titledHost(title) {
  const host = await startHost({ env: desk.env });
  assert.deepEqual(await host.session.shell('window.setTitle', title), { ok: true, value: null });
  const id = await waitForWindow(title);
  return { host, id };
}

describe('one window', () => {
  let host;
  let id;
  before(async () => {
    ({ host, id } = await titledHost('Window under test'));
  });
  after(async () => host?.close());

  test('maximise, restore and toggle change the window and its reported state', async () => {
    const s = host.session;
    const restored = (await s.shell('window.innerSize')).value;
    const steps = [
      ['window.maximize', true],
      ['window.unmaximize', false],
      ['window.toggleMaximize', true],
      ['window.toggleMaximize', false],
    ];
    for (const [call, maximised] of steps) {
      assert.deepEqual(await s.shell(call), { ok: true, value: null }, call);
      await until(s, ['window.isMaximized'], maximised);
      if (maximised) {
        // The new size may arrive a little after the maximised state.
        const end = Date.now() + 30000;
        let size = (await s.shell('window.innerSize')).value;
        while (!(size.width > restored.width && size.height > restored.height) && Date.now() < end) {
          await sleep(100);
          size = (await s.shell('window.innerSize')).value;
        }
        assert.ok(size.width > restored.width && size.height > restored.height, `${call}: ${JSON.stringify(size)}`);
      } else {
        await until(s, ['window.innerSize'], restored);
      }
    }
  });

  test('the title set by the page is the window title on the screen', async () => {
    assert.deepEqual(await host.session.shell('window.setTitle', '松窗手账 · 笔记.md'), {
      ok: true,
      value: null,
    });
    assert.equal(await xdotool('getwindowname', id), '松窗手账 · 笔记.md');
    assert.deepEqual(await host.session.shell('window.title'), { ok: true, value: '松窗手账 · 笔记.md' });
    await host.session.shell('window.setTitle', 'Window under test');
  });

  test('decorations off and on: the frame around the page goes and comes back', async () => {
    const s = host.session;
    const frameHeight = async () =>
      (await s.shell('window.outerSize')).value.height - (await s.shell('window.innerSize')).value.height;
    assert.ok((await frameHeight()) > 0, 'a decorated window has a title bar');
    await s.shell('window.setDecorations', false);
    assert.deepEqual(await s.shell('window.isDecorated'), { ok: true, value: false });
    await until(s, ['window.outerSize'], (await s.shell('window.innerSize')).value);
    await s.shell('window.setDecorations', true);
    assert.deepEqual(await s.shell('window.isDecorated'), { ok: true, value: true });
    const end = Date.now() + 30000;
    while ((await frameHeight()) <= 0 && Date.now() < end) await sleep(100);
    assert.ok((await frameHeight()) > 0, 'the title bar is back');
    assert.deepEqual(await s.shell('window.setDecorations', 'yes'), {
      ok: false,
      value: 'invalid args `decorations` for command `window.set_decorations`: invalid type: string "yes", expected a boolean',
    });
  });

  test('minimise hides the window until it is activated again', async () => {
    const s = host.session;
    await s.shell('window.minimize');
    await until(s, ['window.isMinimized'], true);
    await xdotool('windowactivate', id);
    await until(s, ['window.isMinimized'], false);
  });

  test('pressing on a marked drag region moves the window; pressing on its button does not', async () => {
    const s = host.session;
    await s.execute(`
      const bar = document.createElement('div');
      bar.id = 'test-drag-bar';
      bar.setAttribute('data-scrivlet-drag-region', '');
      bar.style.cssText = 'position:fixed;left:0;top:0;width:400px;height:60px;z-index:2147483647;background:#c33';
      const button = document.createElement('button');
      button.id = 'test-drag-button';
      button.textContent = 'x';
      button.style.cssText = 'position:absolute;right:0;top:0;width:60px;height:60px';
      bar.appendChild(button);
      document.body.appendChild(bar);`);
    await focus(id);
    const drag = async (offsetX) => {
      const at = (await s.shell('window.innerPosition')).value;
      await xdotool('mousemove', '--sync', at.x + offsetX, at.y + 30);
      await xdotool('mousedown', '1');
      for (let i = 1; i <= 10; i++) {
        await xdotool('mousemove', at.x + offsetX + 12 * i, at.y + 30 + 8 * i);
        await sleep(30);
      }
      await xdotool('mouseup', '1');
      await sleep(300);
      const after = (await s.shell('window.innerPosition')).value;
      return { dx: after.x - at.x, dy: after.y - at.y };
    };
    // The window follows the pointer (the window manager may take a few pixels to start).
    const moved = await drag(100);
    assert.ok(moved.dx >= 100 && moved.dy >= 60, JSON.stringify(moved));
    assert.deepEqual(await drag(370), { dx: 0, dy: 0 });
    // Asked for without a held button (not from a mousedown) it does nothing and says so.
    assert.deepEqual(await s.shell('window.startDragging'), {
      ok: false,
      value: 'window.start_dragging: no mouse button is held on the window',
    });
    await s.execute("document.getElementById('test-drag-bar').remove()");
  });

  test('operations the page is not granted are refused; unknown ones are not found', async () => {
    const s = host.session;
    for (const name of ['window.hide', 'window.set_fullscreen', 'window.set_always_on_top']) {
      assert.deepEqual(await s.invoke(name, {}), {
        ok: false,
        value: `${name} not allowed: the page has no permission for this operation`,
      });
    }
    assert.deepEqual(await s.shell('window.isVisible'), { ok: true, value: true });
    assert.deepEqual(await s.shell('window.isFullscreen'), { ok: true, value: false });
    for (const name of ['window.set_size', 'updater.frobnicate']) {
      assert.deepEqual(await s.invoke(name, {}), { ok: false, value: `command ${name} not found` });
    }
  });
});

describe('close requests', () => {
  // Each case: a page script that subscribes (or not), how the close is asked for, and whether
  // the window is still there afterwards.
  const cases = [
    { name: 'no listener: window.close() closes', listen: '', ask: 'page', open: false },
    { name: 'no listener: Alt+F4 closes', listen: '', ask: 'keys', open: false },
    {
      name: 'a listener that prevents keeps the window (Alt+F4)',
      listen: 'e.preventDefault();',
      ask: 'keys',
      open: true,
    },
    {
      name: 'a listener that prevents after a delay keeps the window',
      listen: 'await new Promise((r) => setTimeout(r, 1500)); e.preventDefault();',
      ask: 'page',
      open: true,
    },
    { name: 'a listener that lets it go closes', listen: 'window.__seen = true;', ask: 'page', open: false },
    { name: 'a failing listener still closes', listen: 'throw new Error("broken");', ask: 'page', open: false },
    {
      name: 'a listener that never answers cannot keep the window',
      listen: 'await new Promise(() => {});',
      ask: 'page',
      open: false,
      waitMs: 9000,
    },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const title = `Close ${cases.indexOf(c)}`;
      const { host, id } = await titledHost(title);
      try {
        if (c.listen) {
          await host.session.executeAsync(
            `const done = arguments[0];
             window.__calls = 0;
             window.scrivletShell.window.onCloseRequested(async (e) => { window.__calls++; ${c.listen} })
               .then(() => done(true), done);`,
          );
        }
        // A window that closes at once may take the call's answer with it.
        if (c.ask === 'page') await host.session.shell('window.close').catch(() => {});
        else {
          await focus(id);
          await xdotool('key', 'alt+F4');
        }
        if (c.open) {
          await sleep(3000);
          await waitForWindow(title, 1000);
          assert.equal(await host.session.execute('return window.__calls'), 1);
        } else {
          await windowGone(id);
        }
      } finally {
        await host.close();
      }
    });
  }

  test('while the page asks the user, the close waits for the answer', async () => {
    const { host, id } = await titledHost('Close asking');
    try {
      await host.session.executeAsync(`
        const done = arguments[0];
        window.scrivletShell.window.onCloseRequested(async (e) => {
          const quit = await window.scrivletShell.dialog.ask('有未保存的文档', { okLabel: '仍要退出', cancelLabel: '取消' });
          if (!quit) e.preventDefault();
        }).then((unlisten) => { window.__unlisten = unlisten; done(true); }, done);`);
      await host.session.shell('window.close');
      let dialog = await readDialog('有未保存的文档', desk.env);
      await sleep(6500); // longer than the page is given to answer
      await waitForWindow('Close asking', 1000);
      const cancel = dialog.buttons.find((b) => b.name === '取消');
      await clickAt(cancel.x, cancel.y);
      await sleep(1000);
      await waitForWindow('Close asking', 1000);

      // Asked again, the user quits.
      await host.session.shell('window.close');
      dialog = await readDialog('有未保存的文档', desk.env);
      const quit = dialog.buttons.find((b) => b.name === '仍要退出');
      await clickAt(quit.x, quit.y);
      await windowGone(id);
    } finally {
      await host.close();
    }
  });

  test('after the last listener is removed the window closes without asking', async () => {
    const { host, id } = await titledHost('Close unlistened');
    try {
      await host.session.executeAsync(`
        const done = arguments[0];
        window.scrivletShell.window.onCloseRequested((e) => e.preventDefault())
          .then((unlisten) => { unlisten(); done(true); }, done);`);
      await sleep(200);
      await host.session.shell('window.close').catch(() => {});
      await windowGone(id);
    } finally {
      await host.close();
    }
  });
});
