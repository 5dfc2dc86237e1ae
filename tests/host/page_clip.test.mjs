// Web clipping and the clipboard history in the real host: an article fetched from a server on
// 127.0.0.1 through the clip dialog, and copies made by other programs, one of them secret.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startHost } from './webdriver.mjs';
import { sleep } from './shell_desktop.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const POLL_MS = 1200;

let host;
let server;
const children = [];
before(async () => {
  server = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(
      '<html><head><title>周报 - 微信公众平台</title></head><body><article>' +
        '<h2>本周</h2><p>完成了<strong>剪藏</strong>，见 <a href="https://a.example/">说明</a>。</p>' +
        '<p><a href="JavaScript:alert(1)">危险链接</a></p><p>' +
        '足够长的正文，'.repeat(10) +
        '</p></article></body></html>',
    );
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  host = await startHost({ env: { no_proxy: '127.0.0.1', NO_PROXY: '127.0.0.1' } });
  await host.session.waitFor('return !!(window.__test && window.__test.clip && document.title === "未命名 - 松窗手账")');
});
after(async () => {
  for (const c of children) if (c.exitCode === null) c.kill();
  await host?.close();
  server?.close();
});

const page = (script, args) => host.session.execute(script, args);

test('an address pasted into the clip dialog opens the article as an unsaved tab', async () => {
  const s = host.session;
  const url = `http://127.0.0.1:${server.address().port}/weekly`;
  await s.click(await s.findElement('#btn-clip'));
  assert.equal(await page('return document.getElementById("clip-panel").hidden'), false);
  await s.sendKeys(await s.findElement('#clip-url'), `  ${url}  `);
  await s.click(await s.findElement('#btn-clip-go'));
  await s.waitFor('return !!document.querySelector("#tabs .tab.dirty") && document.getElementById("clip-panel").hidden', [], 30000);
  assert.equal(
    await page('return window.__test.getDoc()'),
    `# 周报\n\n> 来源：${url}\n\n## 本周\n\n完成了**剪藏**，见 [说明](https://a.example/)。\n\n${'足够长的正文，'.repeat(10)}\n`,
  );
  const tabs = await page('return window.__test.getTabs()');
  assert.deepEqual(tabs.at(-1), { name: '周报.md', dirty: true });
  assert.equal(await page('return document.getElementById("clip-progress").hidden'), true);
});

// Copies as another program makes them: xclip for plain text, a password manager's copy marked
// secret through shell_secret_copy.py.
function xclipCopy(text) {
  return new Promise((resolve, reject) => {
    const child = spawn('xclip', ['-selection', 'clipboard', '-i'], { stdio: ['pipe', 'ignore', 'ignore'] });
    child.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`xclip exited ${code}`))));
    child.stdin.end(text);
  });
}

function secretCopy(text) {
  const child = spawn('/usr/bin/python3', [path.join(here, 'shell_secret_copy.py'), text], { stdio: ['ignore', 'pipe', 'inherit'] });
  children.push(child);
  return new Promise((resolve, reject) => {
    child.stdout.on('data', (d) => String(d).includes('ready') && resolve());
    child.on('exit', (code) => reject(new Error(`secret copy exited ${code}`)));
  });
}

const history = () => page('return window.__test.clip.list().map((e) => e.text)');
const waitForTop = (text) =>
  host.session.waitFor('return window.__test.clip.list()[0]?.text === arguments[0]', [text], 30000);

test('the history records plain copies only: not a secret one, not one made while paused', async () => {
  const s = host.session;
  await page('window.__test.clip.clearHistory()');
  await xclipCopy('plain copy 1');
  await waitForTop('plain copy 1');

  await secretCopy('hunter2 secret');
  assert.deepEqual(await s.shell('clipboard.read'), { ok: true, value: { text: null, secret: true } });
  // Two polls see the secret on the clipboard.
  const seen = await page('return window.__test.clip.handledReads()');
  await s.waitFor('return window.__test.clip.handledReads() >= arguments[0] + 2', [seen], 30000);
  await xclipCopy('plain copy 2');
  await waitForTop('plain copy 2');
  assert.deepEqual(await history(), ['plain copy 2', 'plain copy 1']);

  // The pause switch in the panel stops capture and is kept in the settings.
  await page('window.__test.showSidebarTab ? window.__test.showSidebarTab("clipboard") : document.querySelector(\'[data-sbtab="clipboard"]\').click()');
  await s.click(await s.findElement('#clip-pause'));
  assert.equal(await page('return JSON.parse(localStorage.getItem("dbe-settings")).clipboardPaused'), true);
  await xclipCopy('copied while paused');
  await sleep(2 * POLL_MS);
  await s.click(await s.findElement('#clip-pause'));
  // Resuming takes the clipboard as it is first; polling starts after that.
  await s.waitFor('return window.__test.clip.capturing()', [], 30000);
  await xclipCopy('plain copy 3');
  await waitForTop('plain copy 3');
  assert.deepEqual(await history(), ['plain copy 3', 'plain copy 2', 'plain copy 1']);
  assert.equal(await page('return JSON.parse(localStorage.getItem("dbe-settings")).clipboardPaused'), false);
});
