// The whole update in the real host: a release made by scrivlet-release and served on 127.0.0.1
// is found after start (badge), installed from the settings dialog over a copy of the program,
// and the program restarts as the new build. Unsaved work is asked about once, before the
// download, and carried across the restart: the new build reopens it unsaved. A package over the
// size limit is refused before it is written.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { HOST_BIN, startHost } from './webdriver.mjs';
import { clickAt, readDialog, sleep, startDesktop, xdotool } from './shell_desktop.mjs';

const RELEASE_TOOL = path.join(path.dirname(HOST_BIN), 'scrivlet-release');
const QUESTION = '「未命名」尚未保存。更新后松窗手账会重新启动，这些修改会保留，重启后以未保存状态恢复。\n现在更新并重启吗？';

let desk;
let host;
let server;
let work;
let origin;
const requests = [];
// Set by a test: the package address answers a huge Content-Length instead of the package.
let hugePackage = false;

before(async () => {
  work = fs.mkdtempSync(path.join(fs.realpathSync(process.env.TMPDIR || '/tmp'), 'scrivlet-update-'));
  for (const d of ['app', 'keys', 'srv']) fs.mkdirSync(path.join(work, d));
  // The installed program: a copy, so the build's own file is never replaced.
  const program = path.join(work, 'app', 'scrivlet');
  fs.copyFileSync(HOST_BIN, program);
  fs.chmodSync(program, 0o755);
  // The new build: the same program with a marker after it (an ELF file runs with trailing bytes).
  const next = path.join(work, 'next-build');
  fs.writeFileSync(next, Buffer.concat([fs.readFileSync(HOST_BIN), Buffer.from(`\nnew build ${Date.now()}\n`)]));
  const pub = path.join(work, 'keys', 'release.pub');
  const key = path.join(work, 'keys', 'release.key');
  execFileSync('minisign', ['-G', '-W', '-p', pub, '-s', key]);

  server = http.createServer((req, res) => {
    requests.push(req.url);
    if (hugePackage && req.url.startsWith('/releases/')) {
      // Announces 1 GiB and sends a little; the client must refuse it at the announcement.
      res.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': String(1 << 30) });
      res.write(Buffer.alloc(65536));
      return;
    }
    const file = req.url === '/updates/latest.json' ? 'latest.json' : req.url.replace(/^\/releases\//, '');
    const full = path.join(work, 'srv', path.basename(file));
    if (!fs.existsSync(full)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'content-type': file.endsWith('.json') ? 'application/json' : 'application/octet-stream' });
    fs.createReadStream(full).pipe(res);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  origin = `http://127.0.0.1:${server.address().port}`;
  execFileSync(RELEASE_TOOL, ['--program', next, '--secret-key', key, '--version', '1.0.4-0.1',
    '--notes', '修复了若干问题', '--base-url', `${origin}/releases`, '--out', path.join(work, 'srv')]);

  desk = await startDesktop();
  host = await startHost({
    binary: program,
    env: {
      ...desk.env,
      SCRIVLET_UPDATE_SERVER: origin,
      SCRIVLET_UPDATE_PUBLIC_KEY: fs.readFileSync(pub).toString('base64'),
    },
  });
  await host.session.waitFor('return !!(window.__test && document.title === "未命名 - 松窗手账")');
});

after(async () => {
  await host?.close();
  desk?.stop();
  server?.closeAllConnections?.();
  server?.close();
});

const page = (script, args) => host.session.execute(script, args);
const text = (id) => page(`return document.getElementById(${JSON.stringify(id)}).textContent`);

async function press(question, label) {
  const dialog = await readDialog(question, desk.env);
  const button = dialog.buttons.find((b) => b.name === label);
  assert.ok(button, `${label} among ${dialog.buttons.map((b) => b.name)}`);
  await clickAt(button.x, button.y);
}

// The scrivlet processes running the given file (not the web view's helper processes).
function programProcesses(file) {
  const pids = [];
  for (const pid of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    try {
      if (fs.readlinkSync(`/proc/${pid}/exe`) === file) pids.push(Number(pid));
    } catch {
      /* gone or not ours */
    }
  }
  return pids;
}

async function until(check, what, ms = 30000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await check();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out: ${what}`);
    await sleep(150);
  }
}

test('from the settings dialog to the restarted new build, keeping unsaved work until confirmed', async () => {
  const program = path.join(work, 'app', 'scrivlet');
  const original = fs.readFileSync(program);
  const [first] = programProcesses(program);
  assert.ok(first, 'the copy runs');

  // The silent check after start finds the release; the badge opens the settings.
  await host.session.waitFor('return document.getElementById("stat-update").textContent === "可更新 v1.0.4.0.1"', [], 30000);
  await page('document.getElementById("stat-update").click()');
  assert.equal(await page('return document.getElementById("settings-panel").hidden'), false);
  await page('document.getElementById("btn-check-update").click()');
  await host.session.waitFor('return document.getElementById("update-status").textContent === "发现新版本 v1.0.4.0.1"');
  assert.equal(await text('update-notes'), '修复了若干问题');
  assert.equal(await text('btn-do-update'), '立即更新并重启');

  // Unsaved work: the question comes before any download; cancelling downloads nothing.
  await page('window.__test.setDoc("未保存的一句话")');
  await page('document.getElementById("btn-do-update").click()');
  await press(QUESTION, '取消');
  await host.session.waitFor('return document.getElementById("update-status").textContent.startsWith("已取消更新")');
  assert.ok(!requests.some((u) => u.startsWith('/releases/')), 'nothing downloaded');

  // A package over the size limit is refused at its announced size; nothing is left beside the
  // program, and the refusal is said whole.
  hugePackage = true;
  await page('document.getElementById("btn-do-update").click()');
  await press(QUESTION, '更新并重启');
  await host.session.waitFor('return document.getElementById("update-status").textContent.startsWith("更新失败")', [], 30000);
  hugePackage = false;
  assert.equal(await text('update-status'), '更新失败：更新包超过 64 MB 上限，已拒绝');
  assert.deepEqual(fs.readdirSync(path.join(work, 'app')), ['scrivlet'], 'no package file left behind');
  assert.ok(fs.readFileSync(program).equals(original), 'the program is untouched');

  // A saved note is open beside the unsaved tab; the notes folder is open too.
  const notes = path.join(work, 'notes');
  fs.mkdirSync(notes, { recursive: true });
  fs.writeFileSync(path.join(notes, '周报.md'), '# 周报\n');
  assert.equal(await host.session.openNote(path.join(notes, '周报.md')), true);
  await page('document.querySelector("#tabs .tab").click()');
  assert.equal(await page('return document.title'), '● 未命名 - 松窗手账');
  await host.session.executeAsync('window.__test.recovery.flush().then(arguments[0])');

  // Going on: one question, then the new build starts in place of this one without another.
  await page('document.getElementById("btn-do-update").click()');
  await press(QUESTION, '更新并重启');
  const second = await until(() => {
    const now = programProcesses(program);
    return !now.includes(first) && now.length === 1 && now[0];
  }, 'the new process in place of the old one', 60000);
  const installed = fs.readFileSync(program);
  assert.ok(!installed.equals(original) && installed.toString('latin1').includes('new build'), 'the new build is installed');
  assert.equal(fs.statSync(program).mode & 0o777, 0o755);
  assert.equal(fs.readlinkSync(`/proc/${second}/exe`), program, 'it runs the installed file');
  // Its window shows the unsaved tab, reopened unsaved from the recovery journal.
  await until(() => xdotool('search', '--pid', second, '--name', '^● 未命名 - 松窗手账$').catch(() => ''), 'the unsaved tab in the new window', 60000);
  const journal = path.join(host.dirs.data, 'app.scrivlet.editor', 'recovery');
  const entries = fs.readdirSync(journal).map((f) => fs.readFileSync(path.join(journal, f), 'utf8'));
  assert.ok(entries.some((e) => e.includes('未保存的一句话')), 'the text is in the journal');
  assert.ok(entries.some((e) => e.includes('周报.md')), 'the saved tab is written down for the new build');
});
