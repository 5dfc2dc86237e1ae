import { test } from 'node:test';
import assert from 'node:assert/strict';
import { countLines, countChars, pageTitle, quitMessage, baseName, failureText, failureReason, failureOriginal, failureDetail } from '../../../src/renderer/common/status_text.js';

test('line and character counts', () => {
  const cases = [
    // text, lines, characters
    ['', 0, 0],
    ['\n', 2, 0],
    ['a b', 1, 2],
    ['one\ntwo\n', 3, 6],
    ['中文\u3000全角', 1, 4], // the ideographic space is white space
    ['\t \r\n', 2, 0],
    ['𝄞x', 1, 3], // outside the Basic Multilingual Plane: two UTF-16 units
    ['a\u00a0b', 1, 2],
  ];
  for (const [text, lines, chars] of cases) {
    assert.equal(countLines(text), lines, `lines of ${JSON.stringify(text)}`);
    assert.equal(countChars(text), chars, `characters of ${JSON.stringify(text)}`);
  }
});

test('page title follows the active tab', () => {
  assert.equal(pageTitle(null), '松窗手账');
  assert.equal(pageTitle({ name: '笔记.md', dirty: false }), '笔记.md - 松窗手账');
  assert.equal(pageTitle({ name: '笔记.md', dirty: true }), '● 笔记.md - 松窗手账');
  assert.equal(pageTitle({ name: '未命名', dirty: false }), '未命名 - 松窗手账');
});

test('the quit question names at most three dirty tabs', () => {
  const second = '\n确定要退出松窗手账吗？';
  assert.equal(quitMessage([]), null);
  assert.equal(quitMessage(['a']), `「a」尚未保存，退出后修改将丢失。${second}`);
  assert.equal(quitMessage(['a', 'b', 'c']), `「a、b、c」尚未保存，退出后修改将丢失。${second}`);
  assert.equal(quitMessage(['a', 'b', 'c', 'd', 'e']), `「a、b、c」 等 5 个文档尚未保存，退出后修改将丢失。${second}`);
});

test('names of paths and texts of failures', () => {
  assert.equal(baseName('C:\\mock\\notes\\欢迎.md'), '欢迎.md');
  assert.equal(baseName('/home/u/notes/a.md'), 'a.md');
  assert.equal(baseName('/notes/a\\b.md'), 'a\\b.md', 'a "\\" in a name here does not split it');
  assert.equal(failureText(new Error('浏览器预览模式不支持抓取')), '浏览器预览模式不支持抓取');
  assert.equal(failureText(null), 'null');
});

test('common failures are told in Chinese after the host\'s leading words; the original stays at hand', () => {
  const cases = [
    // [failure, shown]
    ['读取失败: No such file or directory (os error 2)', '读取失败: 文件或文件夹不存在'],
    ['写入失败: Permission denied (os error 13)', '写入失败: 没有权限'],
    ['读取失败: Is a directory (os error 21)', '读取失败: 这是一个文件夹，不是文件'],
    ['写入失败: No space left on device (os error 28)', '写入失败: 磁盘空间已满'],
    ['写入失败: File name too long (os error 36)', '写入失败: 文件名太长'],
    ['写入失败: Read-only file system (os error 30)', '写入失败: 文件系统是只读的'],
    ["Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server", '无法连接到服务器（连接被拒绝）'],
    ['抓取失败：Operation timed out after 30001 milliseconds', '抓取失败：连接超时'],
    ['Could not resolve host: nowhere.invalid', '无法解析服务器地址'],
    ['SSL certificate problem: self-signed certificate', '证书有问题，无法建立安全连接'],
    [new Error("Can't find end of central directory : is this a zip file ? If it is, see https://stuk.github.io/jszip/documentation/howto/read_zip.html"), '不是有效的 ZIP 或 EPUB 文件'],
    [new TypeError('relative URL without a base'), '网址无效'],
    // Not one of the common failures: shown as it is.
    ['写入失败: Broken pipe (os error 32)', '写入失败: Broken pipe (os error 32)'],
  ];
  const warn = console.warn;
  console.warn = () => {};
  try {
    for (const [failure, shown] of cases) {
      assert.equal(failureText(failure), shown, String(failure));
      assert.equal(failureReason(failureOriginal(failure)) === null, shown === failureOriginal(failure));
    }
    // A status text holding a shown failure gets the original back for its tooltip.
    failureText('写入失败: Permission denied (os error 13)');
    assert.equal(failureDetail('保存失败：写入失败: 没有权限'), '保存失败：写入失败: Permission denied (os error 13)');
    assert.equal(failureDetail('已保存'), null);
  } finally {
    console.warn = warn;
  }
});

test('a tab edited through the editor counts from its changes and reads as the same text', async () => {
  const { EditorState } = await import('@codemirror/state');
  const { keepTabText, setTabText, followCounts, tabCounts } = await import('../../../src/renderer/workspace/tab_text.js');
  const tab = keepTabText({ doc: '起点\n\n' });
  let state = EditorState.create({ doc: tab.doc });
  assert.deepEqual(tabCounts(tab), { lines: 3, chars: 2 });
  const inserts = ['a', '中 文', '\n', ' \t', '𝄞', '\u3000x', 'line\nbreak\n', ''];
  let seed = 5;
  const rnd = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  for (let step = 0; step < 300; step++) {
    const len = state.doc.length;
    const from = Math.floor(rnd() * (len + 1));
    const to = Math.min(len, from + (rnd() < 0.4 ? Math.floor(rnd() * 6) : 0));
    const tr = state.update({ changes: { from, to, insert: inserts[step % inserts.length] } });
    state = tr.state;
    followCounts(tr);
    setTabText(tab, state.doc);
    if (step % 7 === 0) assert.equal(tab.doc, state.doc.toString(), 'the lazy text is the document');
    const text = state.doc.toString();
    assert.deepEqual(tabCounts(tab), { lines: countLines(text), chars: countChars(text) }, `step ${step}`);
  }
  tab.doc = 'plain';
  assert.deepEqual(tabCounts(tab), { lines: 1, chars: 5 });
});

test('a tab shown in the editor keeps its own string until it is edited', async () => {
  const { EditorState } = await import('@codemirror/state');
  const { keepTabText, setTabText, showTabText, tabDocument, tabCounts, tabText } = await import('../../../src/renderer/workspace/tab_text.js');
  const tab = keepTabText({ doc: '第一行\r\n第二行\r\n' });
  assert.equal(tabDocument(tab), null, 'not shown yet');
  const state = EditorState.create({ doc: tab.doc });
  showTabText(tab, state.doc);
  assert.equal(tabDocument(tab), state.doc);
  assert.equal(tab.doc, '第一行\r\n第二行\r\n', 'the file’s own line breaks stay until an edit');
  assert.equal(tabText(tab), tab.doc);
  assert.deepEqual(tabCounts(tab), { lines: 3, chars: 6 });
  const edited = state.update({ changes: { from: 0, insert: '新' } }).state;
  setTabText(tab, edited.doc);
  assert.equal(tabText(tab), edited.doc, 'an edit is held as the document, not made a string');
  // A document given while an edit is not read yet changes nothing.
  showTabText(tab, state.doc);
  assert.equal(tabDocument(tab), edited.doc);
  assert.equal(tab.doc, '新第一行\n第二行\n');
  assert.equal(tabText(tab), '新第一行\n第二行\n', 'once read, the string is current again');
  tab.doc = '另一段';
  assert.equal(tabDocument(tab), null);
});

test('the status bar writes only the fields whose text changed', async () => {
  const { JSDOM } = await import('jsdom');
  const { EditorState } = await import('@codemirror/state');
  const { StatusBar } = await import('../../../src/renderer/workspace/statusbar.js');
  const { window } = new JSDOM(
    '<!doctype html><title>x</title><footer><span id="stat-file"></span><span id="stat-pos"></span><span id="stat-lines"></span><span id="stat-words"></span><span id="stat-save"></span></footer>',
  );
  const bar = new StatusBar(window.document);
  const tab = { name: 'a.md', path: '/n/a.md', doc: '一\n二', dirty: true };
  const state = EditorState.create({ doc: tab.doc, selection: { anchor: 3 } });
  bar.updateStats(tab);
  bar.updateCursorPos(state);
  const changed = [];
  const observer = new window.MutationObserver((records) => changed.push(...records.map((r) => r.target.id || r.target.parentNode?.id || r.target.nodeName)));
  observer.observe(window.document, { subtree: true, childList: true, characterData: true, attributes: true });
  // The same tab and cursor again: nothing is written.
  bar.updateStats(tab);
  bar.updateCursorPos(state);
  await new Promise((r) => setTimeout(r, 0));
  assert.deepEqual(changed, []);
  // One more character: only the count changes.
  tab.doc = '一\n二三';
  bar.updateStats(tab);
  await new Promise((r) => setTimeout(r, 0));
  assert.deepEqual([...new Set(changed)], ['stat-words']);
  assert.equal(window.document.getElementById('stat-words').textContent, '3 字');
  assert.equal(window.document.getElementById('stat-save').textContent, '未保存');
  assert.equal(window.document.title, pageTitle(tab));
});
