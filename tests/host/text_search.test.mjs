// Full-text search in the real program: a generated notes folder searched by content from the
// files panel (folding, a skipped non-UTF-8 note, the empty and failed states), and a result
// opened at its line with the match selected.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startHost } from './webdriver.mjs';

let host;
let notes;

before(async () => {
  host = await startHost();
  notes = path.join(host.dirs.tmp, 'notes');
  const write = (rel, text) => {
    fs.mkdirSync(path.dirname(path.join(notes, rel)), { recursive: true });
    fs.writeFileSync(path.join(notes, rel), text);
  };
  const filler = Array.from({ length: 60 }, (_, i) => `第 ${i} 行正文，没有要找的词。`);
  write('日记/春天.md', ['# 春天', ...filler, '今天读了《ＳＣＲＩＶＬＥＴ 手册》😀，很有用。', ...filler].join('\n'));
  write('工作/计划.txt', 'scrivlet plan\n\nsee Scrivlet docs\n');
  write('工作/旧稿.md', Buffer.from('scrivlet caf\xe9\n', 'latin1'));
  write('.hidden/scrivlet.md', 'scrivlet');
  write('图片/scrivlet.png', 'scrivlet');
  await host.session.waitFor('return !!(window.__test && document.title === "未命名 - 松窗手账")');
  await host.session.execute('return window.__test.setNotesFolder(arguments[0])', [notes]);
});
after(async () => {
  await host?.close();
});

const page = (script, args) => host.session.execute(script, args);
const waitFor = (script, args, ms = 15000) => host.session.waitFor(script, args, ms);

// Types into the search box as a person does (the panel searches after a short pause).
async function typeQuery(text) {
  await page(
    `const box = document.getElementById('tree-search');
     box.value = arguments[0];
     box.dispatchEvent(new InputEvent('input', { bubbles: true }));`,
    [text],
  );
}

test('notes are found by content and a result opens at its match', async () => {
  const s = host.session;
  await s.click(await s.findElement('#search-fulltext'));
  assert.equal(await page("return document.getElementById('search-fulltext').getAttribute('aria-pressed')"), 'true');

  await typeQuery('Scrivlet');
  const state = await waitFor(
    "const st = window.__test.fullTextState(); return st.totals && st.query === 'Scrivlet' ? st : null",
  );
  const byName = Object.fromEntries(state.notes.map((n) => [path.relative(notes, n.path), n.lines]));
  assert.deepEqual(Object.keys(byName).sort(), ['工作/计划.txt', '日记/春天.md']);
  assert.deepEqual(
    byName['工作/计划.txt'].map((l) => [l.line, l.marked]),
    [[1, ['scrivlet']], [3, ['Scrivlet']]],
  );
  // Full-width letters fold like half-width ones.
  assert.deepEqual(byName['日记/春天.md'].map((l) => [l.line, l.marked]), [[62, ['ＳＣＲＩＶＬＥＴ']]]);
  assert.equal(state.totals.skipped_not_utf8, 1);
  assert.match(state.summary, /2 篇笔记中找到 3 处/);
  assert.match(state.summary, /已跳过 1 个非 UTF-8 文件/);
  assert.ok(!state.summary.includes('caf'), 'the non-UTF-8 note is never shown');

  // The line opens its note with the match selected.
  const line = `.ft-note[data-path="${path.join(notes, '日记/春天.md')}"] .ft-line`;
  await s.click(await s.findElement(line));
  const cursor = await waitFor(
    'const c = window.__test.getCursor(); return c.path === arguments[0] && c.selected ? c : null',
    [path.join(notes, '日记/春天.md')],
  );
  assert.equal(cursor.line, 62);
  assert.equal(cursor.selected, 'ＳＣＲＩＶＬＥＴ');
  assert.equal(cursor.column, '今天读了《'.length + 'ＳＣＲＩＶＬＥＴ'.length);

  // Options: case and whole word.
  let st = await page('return window.__test.fullTextSearch(arguments[0], arguments[1])', [
    'scrivlet',
    { case_sensitive: true },
  ]);
  assert.deepEqual(st.notes.map((n) => path.basename(n.path)), ['计划.txt']);
  assert.equal(st.totals.matches, 1);

  // Nothing found, and a pattern that does not compile: both said in the panel.
  st = await page('return window.__test.fullTextSearch(arguments[0])', ['没有这句话']);
  assert.equal(st.count, '无结果');
  assert.match(st.empty, /未找到包含「没有这句话」的笔记/);
  st = await page('return window.__test.fullTextSearch(arguments[0], arguments[1])', ['(plan', { regex: true }]);
  assert.match(st.error, /^正则表达式无效: missing \)/);
  assert.match(st.empty, /正则表达式无效/);

  // Turning the mode off shows the tree again.
  await s.click(await s.findElement('#search-fulltext'));
  assert.equal(await page("return document.getElementById('fulltext-results').hidden && !document.getElementById('filetree').hidden"), true);
});
