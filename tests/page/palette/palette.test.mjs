import { test } from 'node:test';
import assert from 'node:assert/strict';
import { score, rank, withGroupHeadings, platformHint } from '../../../src/renderer/palette/palette_match.js';
import { COMMAND_TABLE, buildCommands } from '../../../src/renderer/palette/command_list.js';
import { resolveShortcut } from '../../../src/renderer/workspace/keymap.js';

const labels = (q) => rank(COMMAND_TABLE, q).map((c) => c.label);

test('score: substring beats subsequence, and both follow the ranking rule', () => {
  const cases = [
    // query, text, expected score
    ['', 'anything', 0],
    ['bold', 'bold', 1000],
    ['ol', 'bold', 1000 - 2 * 1 - 0.5 * 2],
    ['BO', 'bold', 1000 - 0.5 * 2],
    // subsequence b..d: b (10 + 8 run + 15 first) then d (10, run broken)
    ['bd', 'bold', 10 + 8 + 15 + 10 - 0.4],
    // word start after "-" earns 15; the run continues across adjacent matches
    ['ab', 'x-ab', 1000 - 2 * 2 - 0.5 * 2],
    ['xa', 'x-ab', 10 + 8 + 15 + 10 + 15 - 0.4],
    ['zyx', 'bold', -1],
    ['标题', '一级标题 格式 h1', 1000 - 2 * 2 - 0.5 * (10 - 2)],
  ];
  for (const [q, t, want] of cases) {
    assert.ok(Math.abs(score(q, t) - want) < 1e-9, `score(${q}, ${t}) = ${score(q, t)}, want ${want}`);
  }
});

test('ranking over the command list', () => {
  assert.equal(labels('').length, 57);
  assert.deepEqual(labels(''), COMMAND_TABLE.map((c) => c.label));
  assert.deepEqual(labels('bold'), ['加粗']);
  const theme = labels('主题');
  assert.deepEqual(theme.slice(0, 5), ['主题：浅色', '主题：深色', '主题：暖米色', '主题：护眼绿', '打开设置']);
  assert.deepEqual(labels('zyx'), []);
  assert.deepEqual(labels('ctrl'), [], 'hints are not searched');
  assert.deepEqual(labels('  bold  '), ['加粗'], 'the query is trimmed');
});

test('equal scores keep list order and at most 60 are shown', () => {
  const many = Array.from({ length: 80 }, (_, i) => ({ label: `cmd ${i}`, group: 'g' }));
  const shown = rank(many, 'cmd');
  assert.equal(shown.length, 60);
  // shorter labels score higher; among equal lengths, list order holds
  const singles = shown.filter((c) => c.label.length === 5).map((c) => c.label);
  assert.deepEqual(singles, ['cmd 0', 'cmd 1', 'cmd 2', 'cmd 3', 'cmd 4', 'cmd 5', 'cmd 6', 'cmd 7', 'cmd 8', 'cmd 9']);
});

test('the empty query shows the group headings in list order', () => {
  const headings = withGroupHeadings(rank(COMMAND_TABLE, ''))
    .filter((x) => x.heading !== undefined)
    .map((x) => x.heading);
  assert.deepEqual(headings, ['文件', 'EPUB', '文件', '导出', '视图', '工具', '视图', '主题', '格式', '插入', '工具', '表格', '工具']);
});

test('hints on a Mac name Cmd', () => {
  assert.equal(platformHint('Ctrl+Shift+P', true), 'Cmd+Shift+P');
  assert.equal(platformHint('Ctrl+Shift+P', false), 'Ctrl+Shift+P');
  assert.equal(platformHint(null, true), null);
});

// A hint must name the key that really runs the command: press it through the keyboard map.
function pressFor(hint) {
  const parts = hint.split('+');
  let key = parts.pop();
  if (key === '') key = '+';
  if (key === '⌫') key = 'Backspace';
  return { key, ctrlKey: parts.includes('Ctrl'), altKey: parts.includes('Alt'), shiftKey: parts.includes('Shift'), metaKey: false };
}

test('every shortcut hint is the binding of its own command', () => {
  // Ctrl+F is the editor's own search key; the palette entry toggles the palette.
  const editorKeys = { 'edit:find': 'Ctrl+F' };
  const aliases = { showPalette: 'togglePalette' };
  for (const c of COMMAND_TABLE.filter((x) => x.hint)) {
    if (editorKeys[c.action]) {
      assert.equal(c.hint, editorKeys[c.action]);
      assert.equal(resolveShortcut(pressFor(c.hint)), null, `${c.hint} must stay with the editor`);
      continue;
    }
    assert.equal(resolveShortcut(pressFor(c.hint)), aliases[c.action] || c.action, `${c.label}: ${c.hint}`);
  }
});

test('a command without its feature fails visibly; edit commands reach the edit bar', () => {
  const ran = [];
  const commands = buildCommands({ edit: (cmd) => ran.push(cmd), save: () => ran.push('save') });
  commands.find((c) => c.label === '加粗').run();
  commands.find((c) => c.label === '保存').run();
  assert.deepEqual(ran, ['bold', 'save']);
  assert.throws(() => commands.find((c) => c.label === '检查更新').run(), /命令不可用/);
});

test('running a command closes the palette first; thrown and rejected failures are caught', async () => {
  const { JSDOM } = await import('jsdom');
  const { CommandPalette } = await import('../../../src/renderer/palette/command_palette.js');
  const { window } = new JSDOM('<div id=p hidden><input id=i><div id=l></div></div>');
  const { document } = window;
  window.HTMLElement.prototype.scrollIntoView = () => {}; // no layout in jsdom
  const errors = [];
  const palette = new CommandPalette(
    { panel: document.getElementById('p'), input: document.getElementById('i'), list: document.getElementById('l') },
    { onError: (label, err) => errors.push(`${label}: ${err.message}`) },
  );
  let openWhileRunning;
  palette.commands = [
    { label: 'throws', group: 'g', run: () => { throw new Error('boom'); } },
    { label: 'rejects', group: 'g', run: () => Promise.reject(new Error('later')) },
    { label: 'sees', group: 'g', run: () => { openWhileRunning = palette.open; } },
  ];
  palette.panel.hidden = false;
  for (const label of ['throws', 'rejects', 'sees']) {
    palette.query('');
    palette.panel.hidden = false;
    assert.equal(palette.runLabel(label), true);
    assert.equal(palette.open, false);
  }
  await new Promise((r) => setTimeout(r, 0));
  assert.equal(openWhileRunning, false);
  assert.deepEqual(errors, ['throws: boom', 'rejects: later']);
  assert.equal(palette.runLabel('absent'), false);
});
