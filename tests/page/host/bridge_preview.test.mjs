// The bridge outside the host answers from the mock notes folder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bridge, base64ToBytes } from '../../../src/renderer/host/bridge.js';
import { MOCK_ROOT, WELCOME_NOTE } from '../../../src/renderer/host/mock_notes.js';

test('the mock folder lists its fixed entries and reads its texts', async () => {
  assert.equal(bridge.inHost, false);
  assert.deepEqual(
    (await bridge.listDir(MOCK_ROOT)).map((e) => [e.name, e.path, e.is_dir]),
    [
      ['欢迎.md', 'C:\\mock\\notes\\欢迎.md', false],
      ['写作', 'C:\\mock\\notes\\写作', true],
      ['素材', 'C:\\mock\\notes\\素材', true],
    ],
  );
  assert.deepEqual(await bridge.listDir('C:\\elsewhere'), []);
  assert.equal(await bridge.readFile('C:\\mock\\notes\\写作\\第二章.md'), '# 第二章\n\n夜很长。\n');
  assert.equal(await bridge.readFile('C:\\mock\\notes\\none.md'), '');
  assert.equal(await bridge.pickFile(), 'C:\\mock\\notes\\欢迎.md');
  assert.equal(await bridge.pickFolder(), MOCK_ROOT);
  assert.equal(await bridge.pickEpub(), null);
});

test('the welcome note has its blocks in order and ends with a newline', () => {
  const lines = WELCOME_NOTE.split('\n');
  assert.equal(lines[0], '# 欢迎使用松窗手账');
  assert.ok(WELCOME_NOTE.includes('| 分屏 / 专注 | `Ctrl + 2` / `Ctrl + Shift + F` |'));
  assert.ok(WELCOME_NOTE.endsWith('\n---\n\n松窗手账 · Scrivlet\n'));
});

test('a written file reads back but never joins the fixed listing', async () => {
  const path = 'C:\\mock\\notes\\写作\\新.md';
  assert.equal(await bridge.writeFile(path, '新的'), true);
  assert.equal(await bridge.readFile(path), '新的');
  assert.deepEqual((await bridge.listDir('C:\\mock\\notes\\写作')).map((e) => e.name), ['第一章.md', '第二章.md']);
  assert.equal(await bridge.saveAs('untitled.md', 'x'), 'C:\\mock\\notes\\untitled.md');
  assert.equal(await bridge.readFile('C:\\mock\\notes\\untitled.md'), 'x');
});

test('file search matches file names only, without a limit', async () => {
  const found = await bridge.searchFiles(MOCK_ROOT, '章');
  assert.deepEqual(found.map((e) => e.name).sort(), ['第一章.md', '第二章.md']);
  assert.deepEqual(await bridge.searchFiles(MOCK_ROOT, '写作'), []);
  assert.deepEqual((await bridge.searchFiles(MOCK_ROOT, 'MD')).length, 4);
});

test('operations the browser cannot do fail with their message', async () => {
  await assert.rejects(bridge.readBinary('x'), { message: '浏览器预览模式不支持读取二进制文件' });
  await assert.rejects(bridge.fetchArticle('https://a.test/'), { message: '浏览器预览模式不支持抓取' });
});

test('base64 answers decode to their exact bytes', () => {
  const bytes = Uint8Array.from({ length: 256 }, (_, i) => i);
  assert.deepEqual(base64ToBytes(Buffer.from(bytes).toString('base64')), bytes);
});
