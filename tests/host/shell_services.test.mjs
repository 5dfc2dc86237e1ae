// The desktop around the page: the clipboard shared with another program, the opener and the
// page-wide link rule, the page staying on its own protocol, file drops from another program,
// and restarting the program.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { eventually, startHost } from './webdriver.mjs';
import {
  focus,
  recordingOpener,
  sleep,
  startDesktop,
  tempDir,
  waitForWindow,
  xdotool,
} from './shell_desktop.mjs';

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));

let desk;
let opener;
let host;
let work;
before(async () => {
  desk = await startDesktop();
  work = tempDir('scrivlet-shell-');
  opener = recordingOpener(work);
  host = await startHost({ env: { ...desk.env, ...opener.env } });
  await host.session.shell('window.setTitle', 'Services under test');
});
after(async () => {
  await host?.close();
  desk?.stop();
});

async function waitUntil(check, what, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await check();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out: ${what}`);
    await sleep(100);
  }
}

describe('clipboard', () => {
  const paste = async () => (await run('xclip', ['-o', '-selection', 'clipboard'])).stdout;
  // xclip stays behind to serve what it copied: only its exit is awaited, not its output.
  const copy = (args, input) =>
    new Promise((resolve, reject) => {
      const child = spawn('xclip', ['-selection', 'clipboard', ...args], { stdio: ['pipe', 'ignore', 'ignore'] });
      child.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`xclip exited ${code}`))));
      child.stdin.end(input ?? '');
    });

  test('text written by the page is pasted by another program, and the other way round', async () => {
    const s = host.session;
    assert.deepEqual(await s.shell('clipboard.writeText', '松窗 · 手账\nline 2'), { ok: true, value: null });
    assert.equal(await paste(), '松窗 · 手账\nline 2');
    await copy(['-i'], 'from another program ✓');
    await eventually(async () => assert.deepEqual(await s.shell('clipboard.readText'), { ok: true, value: 'from another program ✓' }));
  });

  test('a clipboard without text answers null', async () => {
    const png = path.join(work, 'pixel.png');
    execFileSync('convert', ['-size', '1x1', 'xc:red', png]);
    await copy(['-t', 'image/png', '-i', png]);
    await eventually(async () => assert.deepEqual(await host.session.shell('clipboard.readText'), { ok: true, value: null }));
    assert.deepEqual(await host.session.shell('clipboard.writeText', 5), {
      ok: false,
      value: 'invalid args `text` for command `clipboard.write_text`: invalid type: integer `5`, expected a string',
    });
  });
});

describe('opener and links', () => {
  const addLink = (attrs) =>
    host.session.execute(
      `document.getElementById('test-link')?.remove();
       const a = document.createElement('a');
       a.id = 'test-link';
       a.textContent = 'a link to click';
       for (const [k, v] of Object.entries(arguments[0])) a.setAttribute(k, v);
       a.style.cssText = 'position:fixed;left:300px;top:300px;z-index:2147483647;font-size:30px;background:#ff0';
       document.body.appendChild(a);`,
      [attrs],
    );

  // Clicks the test link with the real mouse, holding `modifier` if given.
  async function clickLink(modifier) {
    const s = host.session;
    const at = (await s.shell('window.innerPosition')).value;
    const r = await s.execute(
      "const r = document.getElementById('test-link').getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]",
    );
    await focus(await waitForWindow('Services under test'));
    await xdotool('mousemove', '--sync', Math.round(at.x + r[0]), Math.round(at.y + r[1]));
    if (modifier) await xdotool('keydown', modifier);
    await xdotool('click', '1');
    if (modifier) await xdotool('keyup', modifier);
    await sleep(800);
  }

  test('a Ctrl-click or a target="_blank" link opens in the desktop and leaves the page where it is', async () => {
    const url = await host.session.url();
    const cases = [
      [{ href: 'https://example.org/ctrl' }, 'ctrl', 'https://example.org/ctrl'],
      [{ href: 'https://example.org/shift' }, 'shift', 'https://example.org/shift'],
      [{ href: 'https://example.org/blank', target: '_blank' }, null, 'https://example.org/blank'],
    ];
    for (const [attrs, modifier, want] of cases) {
      await addLink(attrs);
      await clickLink(modifier);
      await waitUntil(() => opener.opened().includes(want), `${want} opened`);
      assert.equal(await host.session.url(), url);
    }
  });

  test('a plain click, or a link of another scheme, is left to the page and opens nothing', async () => {
    const url = await host.session.url();
    const before = opener.opened().length;
    const cases = [
      [{ href: 'https://example.org/plain' }, null],
      [{ href: 'file:///etc/hostname', target: '_blank' }, 'ctrl'],
    ];
    for (const [attrs, modifier] of cases) {
      await addLink(attrs);
      await clickLink(modifier);
    }
    await sleep(500);
    assert.equal(opener.opened().length, before);
    // The plain click was the page's; navigating away from the page protocol is not allowed.
    assert.equal(await host.session.url(), url);
  });

  test('the page cannot navigate away from its index document or open windows', async () => {
    const s = host.session;
    const url = await s.url();
    // A mark on the loaded document: it survives only if the document is never unloaded.
    await s.execute('window.__stayed = true');
    for (const away of ['https://example.org/away', 'scrivlet://localhost/other.html',
      'scrivlet://localhost/', 'scrivlet://localhost/index.html?again', 'about:blank']) {
      await s.execute('window.location.href = arguments[0]', [away]);
      await sleep(800);
      assert.equal(await s.url(), url, away);
      assert.equal(await s.execute('return window.__stayed === true'), true, away);
    }
    assert.equal(await s.execute("return window.open('https://example.org/new')"), null);
    assert.equal(await s.execute('return !!window.scrivletHost'), true);
  });

  test('openUrl opens only web, mail and phone addresses', async () => {
    const s = host.session;
    assert.deepEqual(await s.shell('opener.openUrl', 'HTTPS://example.org/upper'), { ok: true, value: null });
    await waitUntil(() => opener.opened().some((l) => /example\.org\/upper/i.test(l)), 'upper-case scheme');
    for (const url of ['file:///etc/passwd', 'javascript:alert(1)', 'scrivlet://localhost/index.html', 'no scheme']) {
      assert.deepEqual(await s.shell('opener.openUrl', url), {
        ok: false,
        value: `opener.open_url refused ${JSON.stringify(url)}: only http:, https:, mailto: and tel: addresses are opened`,
      });
    }
  });

  test('openPath opens the file with its application; revealItemInDir opens its folder', async () => {
    const s = host.session;
    const dir = fs.mkdtempSync(path.join(work, 'reveal-'));
    const note = path.join(dir, 'note.md');
    fs.writeFileSync(note, '# note\n');
    assert.deepEqual(await s.shell('opener.openPath', note), { ok: true, value: null });
    await waitUntil(() => opener.opened().some((l) => l.endsWith('/note.md')), 'note opened');
    // No file manager owns its D-Bus name here, so the folder is opened instead.
    assert.deepEqual(await s.shell('opener.revealItemInDir', note), { ok: true, value: null });
    await waitUntil(() => opener.opened().some((l) => l.replace(/^file:\/\//, '').replace(/\/$/, '') === dir), 'folder opened');
    assert.deepEqual(await s.shell('opener.openPath', path.join(dir, 'missing.md')), {
      ok: false,
      value: 'No such file or directory (os error 2)',
    });
  });
});

test('files dropped from another program reach the page as drag-drop events with their paths', async () => {
  const s = host.session;
  const files = [path.join(work, 'dropped one.md'), path.join(work, '第二.md')];
  for (const f of files) fs.writeFileSync(f, '# dropped\n');
  await s.executeAsync(`
    const done = arguments[0];
    window.__drops = [];
    window.__pageDrops = 0;
    document.addEventListener('drop', () => window.__pageDrops++, true);
    window.scrivletShell.window.onDragDropEvent((e) => window.__drops.push(e.payload)).then(() => done(true), done);`);
  const source = spawn('/usr/bin/python3', [path.join(here, 'shell_drag_source.py'), 'Drag source', ...files], {
    env: { ...process.env, ...desk.env },
    stdio: 'ignore',
  });
  try {
    const srcId = await waitForWindow('Drag source');
    const geo = Object.fromEntries(
      (await xdotool('getwindowgeometry', '--shell', srcId)).split('\n').map((l) => l.split('=')),
    );
    const from = [Number(geo.X) + 60, Number(geo.Y) + 60];
    const at = (await s.shell('window.innerPosition')).value;
    const to = [at.x + 500, at.y + 400];
    await xdotool('mousemove', '--sync', ...from);
    await xdotool('mousedown', '1');
    for (let i = 1; i <= 20; i++) {
      await xdotool('mousemove', Math.round(from[0] + ((to[0] - from[0]) * i) / 20), Math.round(from[1] + ((to[1] - from[1]) * i) / 20));
      await sleep(40);
    }
    await sleep(300);
    await xdotool('mouseup', '1');
    const drops = await waitUntil(
      async () => {
        const d = await s.execute('return window.__drops');
        return d.some((e) => e.type === 'drop') && d;
      },
      'a drop event',
    );
    const types = drops.map((e) => e.type);
    assert.equal(types[0], 'enter');
    assert.equal(types.at(-1), 'drop');
    assert.ok(types.includes('over'));
    assert.ok(!types.includes('leave'), 'a drop is not also a leave');
    const drop = drops.at(-1);
    assert.deepEqual(drop.paths, files);
    const scale = (await s.shell('window.scaleFactor')).value;
    assert.ok(Math.abs(drop.position.x - 500 * scale) <= 2 && Math.abs(drop.position.y - 400 * scale) <= 2, JSON.stringify(drop.position));
    assert.equal(await s.execute('return window.__pageDrops'), 0, "the page's own drop does not fire");
    assert.equal(await s.url(), 'scrivlet://localhost/index.html');
  } finally {
    source.kill();
  }
});

test('restart starts the program again with the same arguments', async () => {
  const marker = `--restart-marker-${process.pid}-${Date.now()}`;
  const other = await startHost({ env: desk.env, args: [marker] });
  const pids = async () =>
    (await run('pgrep', ['-f', '--', marker]).catch(() => ({ stdout: '' }))).stdout.split('\n').filter(Boolean);
  try {
    const [first] = await pids();
    assert.ok(first, 'the host runs with the marker argument');
    const cmdline = fs.readFileSync(`/proc/${first}/cmdline`, 'utf8');
    await other.session.shell('process.relaunch').catch(() => {});
    const second = await waitUntil(async () => {
      const now = await pids();
      return !now.includes(first) && now.length === 1 && now[0];
    }, 'a new process in place of the old one', 10000);
    assert.equal(fs.readFileSync(`/proc/${second}/cmdline`, 'utf8'), cmdline);
    process.kill(Number(second));
  } finally {
    await other.close();
  }
});
