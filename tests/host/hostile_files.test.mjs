// Files that are not what their names promise, in the real host: a FIFO named like a note is
// refused at once while the window keeps answering, and an image link to an endless /proc file
// fails with the image limit while the host's memory stays bounded.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { HOST_BIN, startHost } from './webdriver.mjs';

let host;
before(async () => {
  host = await startHost();
  await host.session.waitFor('return !!(window.__test && window.__test.localImagesSettled)');
  // The page's failure alerts are recorded instead of shown as native dialogs.
  await page('window.__alerts = []; window.alert = (m) => { window.__alerts.push(String(m)); return Promise.resolve(); };');
});
after(async () => {
  await host?.close();
});

const page = (script, args) => host.session.execute(script, args);

// The host process of this test (not its web process), found by its private config folder.
function hostPid() {
  const marker = `XDG_CONFIG_HOME=${host.dirs.config}\0`;
  for (const pid of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    try {
      if (!fs.readFileSync(`/proc/${pid}/environ`, 'latin1').includes(marker)) continue;
      if (path.basename(fs.readlinkSync(`/proc/${pid}/exe`)) === path.basename(HOST_BIN)) return Number(pid);
    } catch {
      /* gone or not ours */
    }
  }
  return null;
}

const rssKb = (pid) => Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);

test('a FIFO named like a note is refused at once and the window keeps answering', async () => {
  const dir = fs.mkdtempSync(path.join(host.dirs.tmp, 'fifo-'));
  const fifo = path.join(dir, 'pipe.md');
  execFileSync('mkfifo', [fifo]);
  // Opened the way a click in the file tree opens a note; not waited for.
  await page('window.__opened = window.__test.openFileByPath(arguments[0]).then((opened) => opened, (e) => "ERR " + e);', [fifo]);
  assert.equal(await page('return 6 * 7'), 42, 'the page answers while the FIFO is open');
  assert.equal(await host.session.executeAsync("window.__opened.then(arguments[0])"), false, "no tab was opened");
  assert.deepEqual(await page('return window.__alerts'), ['打开失败：读取失败: not a regular file']);
});

test("an image link to /proc/self/pagemap fails at the image limit with the host's memory bounded", async () => {
  const pid = hostPid();
  assert.ok(pid, 'the host process is found');
  const before = rssKb(pid);
  const dir = fs.mkdtempSync(path.join(host.dirs.tmp, 'pagemap-'));
  const note = path.join(dir, 'note.md');
  fs.writeFileSync(note, '# 无尽\n\n![](/proc/self/pagemap)\n');
  assert.equal(await host.session.openNote(note), true);
  const errors = await host.session.executeAsync(`const done = arguments[0];
    window.__test.renderPreviewNow();
    setTimeout(() => window.__test.localImagesSettled().then(() =>
      done([...document.querySelectorAll('#preview .media-wrap')].map((w) => w.getAttribute('data-error')))), 0);`);
  assert.deepEqual(errors, ['图片过大: /proc/self/pagemap (上限 32 MB)']);
  const grown = rssKb(pid) - before;
  assert.ok(grown < 256 * 1024, `the host grew by ${grown} kB`);
});
