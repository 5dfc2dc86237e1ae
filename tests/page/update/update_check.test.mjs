import { test } from 'node:test';
import assert from 'node:assert/strict';
import { APP_VERSION, compareVersion, toFiveNumber } from '../../../src/renderer/update/version.js';
import {
  actionButtonView,
  badgeView,
  downloadRowView,
  notesView,
  percentOf,
  safeDownloadUrl,
  statusAfterCheck,
  failedText,
  updateQuestion,
} from '../../../src/renderer/update/update_texts.js';
import { Updater, httpCheck } from '../../../src/renderer/update/updater.js';

test('compareVersion reads dot-separated leading numbers', () => {
  const cases = [
    // a, b, answer
    ['1.0.3.0.10', '1.0.3.0.3', 1],
    ['1.0.3', '1.0.3.0.0', 0],
    ['1.0.3beta', '1.0.3', 0],
    ['1.0.4', '1.0.4.0.2', -1], // 1.0.4 is not newer than 1.0.4-0.2: the shell decides the same
    ['2', '1.99.99', 1],
    ['', '0', 0],
    ['x.1', '0.1', 0],
    ['1.10', '1.9', 1],
  ];
  for (const [a, b, want] of cases) {
    assert.equal(compareVersion(a, b), want, `${a} vs ${b}`);
    assert.equal(compareVersion(b, a), -want || 0, `${b} vs ${a}`);
  }
  assert.equal(toFiveNumber('1.0.3-0.3'), '1.0.3.0.3');
  assert.equal(APP_VERSION, '1.0.3.0.3');
});

test('texts after a check', () => {
  const update = { hasUpdate: true, version: '1.0.4.0.1', notes: '', mode: 'updater' };
  const http = { ...update, mode: 'http', downloadUrl: 'https://example.org/dl' };
  const failed = { hasUpdate: false, currentVersion: '1.0.3.0.3', error: 'x'.repeat(100), mode: 'updater' };
  const latest = { hasUpdate: false, currentVersion: '1.0.3.0.3', mode: 'http' };
  const cases = [
    // result, silent, status line
    [update, false, '发现新版本 v1.0.4.0.1'],
    [http, true, '发现新版本 v1.0.4.0.1（需手动下载）'],
    [failed, true, '检查失败'],
    [failed, false, `检查失败：${'x'.repeat(60)}`],
    [latest, false, '已是最新版本 (v1.0.3.0.3)'],
    // An installation the package manager owns is told of the version, and where it comes from.
    [{ ...update, blocked: '此程序由系统的软件包管理器安装，请通过它更新' }, true, '发现新版本 v1.0.4.0.1（此程序由系统的软件包管理器安装，请通过它更新）'],
  ];
  for (const [result, silent, want] of cases) assert.equal(statusAfterCheck(result, silent), want);
  assert.equal(statusAfterCheck({ ...failed, error: '更'.repeat(70) }, false), `检查失败：${'更'.repeat(60)}`);

  assert.deepEqual(badgeView(update), { text: '可更新 v1.0.4.0.1', pointer: true });
  assert.deepEqual(badgeView(null), { text: '', pointer: false });
});

test('the question before an update names the unsaved tabs and says they come back', () => {
  assert.equal(updateQuestion([]), null);
  assert.equal(
    updateQuestion(['a.md', '未命名']),
    '「a.md、未命名」尚未保存。更新后松窗手账会重新启动，这些修改会保留，重启后以未保存状态恢复。\n现在更新并重启吗？',
  );
  assert.match(updateQuestion(['a', 'b', 'c', 'd']), /^「a、b、c」 等 4 个文档尚未保存/);
});

test('action button, download row and notes', () => {
  const updater = { hasUpdate: true, version: '1.0.4.0.1', notes: '新'.repeat(500), mode: 'updater' };
  const http = { hasUpdate: true, version: '1.0.4.0.1', notes: '', mode: 'http', downloadUrl: 'https://example.org/dl' };
  const cases = [
    // pending, last percent, button
    [null, 0, { hidden: true, text: '立即更新并重启' }],
    [updater, 0, { hidden: false, text: '立即更新并重启' }],
    [updater, 42, { hidden: false, text: '更新中 42%' }],
    [updater, 100, { hidden: false, text: '立即更新并重启' }],
    [http, 0, { hidden: false, text: '前往下载新版本' }],
    [{ ...http, downloadUrl: '' }, 0, { hidden: false, text: '查看更新说明' }],
    [{ ...updater, blocked: '此版本未配置发布密钥，不能自动安装更新' }, 0, { hidden: true, text: '立即更新并重启' }],
  ];
  for (const [pending, percent, want] of cases) assert.deepEqual(actionButtonView(pending, percent), want);

  assert.deepEqual(downloadRowView(http), { hidden: false, href: 'https://example.org/dl', text: '下载 v1.0.4.0.1 安装包' });
  assert.equal(downloadRowView(updater).hidden, true);
  assert.deepEqual(notesView(updater), { hidden: false, text: '新'.repeat(300) });
  assert.equal(notesView(http).hidden, true);
  assert.equal(failedText('e'.repeat(90)), `更新失败：${'e'.repeat(80)}`);
});

test('download share and download links', () => {
  for (const [done, total, want] of [[0, 0, 0], [50, 0, 0], [1, 3, 33], [2, 3, 67], [5, 4, 100], [10, 10, 100]]) {
    assert.equal(percentOf(done, total), want, `${done}/${total}`);
  }
  for (const [url, want] of [
    ['https://example.org/a.deb', 'https://example.org/a.deb'],
    ['http://example.org/', 'http://example.org/'],
    ['javascript:alert(1)', ''],
    ['file:///etc/passwd', ''],
    ['data:text/html,x', ''],
    ['/relative', ''],
    [42, ''],
  ]) {
    assert.equal(safeDownloadUrl(url), want, String(url));
  }
});

// A fetch that answers one canned response, or never (for the timer).
const answer = (status, type, body) => async () => ({
  ok: status >= 200 && status < 300,
  status,
  headers: { get: (n) => (n.toLowerCase() === 'content-type' ? type : null) },
  json: async () => JSON.parse(body),
});

test('HTTP check of the manifest', async () => {
  const cases = [
    // status, content type, body, expected members
    [200, 'application/json', '{"version":"1.0.4-0.1","notes":"n","url":"https://x.org/d"}',
      { hasUpdate: true, version: '1.0.4.0.1', notes: 'n', downloadUrl: 'https://x.org/d', mode: 'http' }],
    [200, 'application/json', '{"latest":"1.0.3.0.4","body":"b","downloadUrl":"javascript:void 0"}',
      { hasUpdate: true, version: '1.0.3.0.4', notes: 'b', downloadUrl: '', mode: 'http' }],
    [200, 'application/json', '{"version":"1.0.3-0.3"}', { hasUpdate: false, currentVersion: '1.0.3.0.3', mode: 'http' }],
    [200, null, '{}', { hasUpdate: false, currentVersion: '1.0.3.0.3', mode: 'http' }],
    [404, 'text/html', '', { error: 'HTTP 404' }],
    [200, 'text/html; charset=utf-8', '<html>', { error: '更新清单尚未发布（服务端返回的不是 JSON）' }],
    [200, 'application/json', '[1]', { error: '更新清单内容无效' }],
    [200, 'application/json', 'null', { error: '更新清单内容无效' }],
  ];
  for (const [status, type, body, want] of cases) {
    const got = await httpCheck({ fetchImpl: answer(status, type, body) });
    for (const [k, v] of Object.entries(want)) assert.deepEqual(got[k], v, `${body}: ${k}`);
  }
  const never = (url, { signal }) =>
    new Promise((_, reject) => signal.addEventListener('abort', () => reject(new Error('aborted'))));
  const slow = await httpCheck({ fetchImpl: never, timeoutMs: 20 });
  assert.equal(slow.error, '请求超时');
  assert.equal(slow.currentVersion, '1.0.3.0.3');
});

test('download and install follows the update object', async () => {
  const reports = [];
  let relaunched = 0;
  const shell = {
    updater: {
      check: async () => ({
        version: '1.0.4-0.1',
        body: 'notes',
        async downloadAndInstall(onEvent) {
          onEvent({ event: 'Started', data: { contentLength: 200 } });
          onEvent({ event: 'Progress', data: { chunkLength: 50 } });
          onEvent({ event: 'Progress', data: { chunkLength: 150 } });
          onEvent({ event: 'Finished' });
        },
      }),
    },
    process: { relaunch: async () => relaunched++ },
  };
  const updater = new Updater({ shell: () => shell });
  await updater.downloadAndInstall((...r) => reports.push(r));
  assert.deepEqual(reports, [[0, 200, 0], [50, 200, 25], [200, 200, 100], [200, 200, 100]]);
  assert.equal(await updater.relaunchApp(), true);
  assert.equal(relaunched, 1);

  // No update: the check's answer is the failure; no shell: no relaunch.
  const none = new Updater({ shell: () => ({ updater: { check: async () => null } }) });
  await assert.rejects(none.downloadAndInstall(), /当前没有可用更新/);
  const outside = new Updater({ shell: () => null, fetchImpl: answer(200, 'application/json', '{"version":"9.0"}') });
  await assert.rejects(outside.downloadAndInstall(), /HTTP 预检模式/);
  assert.equal(await outside.relaunchApp(), false);
  const refused = new Updater({ shell: () => ({ process: { relaunch: async () => Promise.reject('cancelled') } }) });
  assert.equal(await refused.relaunchApp(), false);
});
