import { test } from 'node:test';
import assert from 'node:assert/strict';
import { undo, history } from '@codemirror/commands';
import { markdown } from '@codemirror/lang-markdown';
import { TEXT_COMMANDS, inlineRefusal, FORMAT_IN_CODE } from '../../../src/renderer/editbar/edit_commands.js';
import { createCommands } from '../../../src/renderer/editbar/edit_command_set.js';
import { stateOf, show, apply } from './cursor_notation.mjs';

// [before, command ids run in turn, after]
function runCases(cases) {
  for (const [before, cmds, after] of cases) {
    let state = stateOf(before);
    for (const id of [cmds].flat()) state = apply(state, TEXT_COMMANDS[id]);
    assert.equal(show(state), after, `${JSON.stringify(before)} ${cmds}`);
  }
}

test('wrap toggles put marks around the selection or a placeholder and take them off again', () => {
  runCases([
    ['a ‸b', 'bold', 'a **«加粗文字»**b'],
    ['a ‸b', ['bold', 'bold'], 'a «加粗文字»b'],
    ['a «word» b', 'bold', 'a **«word»** b'],
    ['a «word» b', ['bold', 'bold'], 'a «word» b'],
    // One "*" on each side of the bold span's inner text: italic takes it off, leaving italic.
    ['**«word»**', 'italic', '*«word»*'],
    ['x ‸', 'italic', 'x *«斜体文字»*'],
    ['«gone»', 'strike', '~~«gone»~~'],
    ['‸', 'underline', '++«下划线文字»++'],
    ['«hot»', 'highlight', '==«hot»=='],
    ['use «npm»', 'inlineCode', 'use `«npm»`'],
    // An empty selection between the two marks also removes them.
    ['==‸==', 'highlight', '‸'],
    // Marks cut at the document's edges are not mistaken for a match.
    ['*«a»', 'bold', '***«a»**'],
  ]);
});

test('inline commands leave white space and punctuation at the selection\'s edges outside the marks', () => {
  runCases([
    ['这很«重要。»然后继续', 'bold', '这很**«重要»**。然后继续'],
    ['他说«“你好”»然后', 'bold', '他说“**«你好»**”然后'],
    ['«“你好”»然后', 'italic', '“*«你好»*”然后'],
    ['a« 带空格 »b', 'bold', 'a **«带空格»** b'],
    ['x«\u3000全角空格。»y', 'strike', 'x\u3000~~«全角空格»~~。y'],
    ['«（注）»', 'underline', '（++«注»++）'],
    ['«【重点】»', 'highlight', '【==«重点»==】'],
    // Punctuation inside stays inside; an astral character at an edge is not cut in half.
    ['«好，很好！»', 'bold', '**«好，很好»**！'],
    ['«𠀀字。»', 'bold', '**«𠀀字»**。'],
    // The same trimmed range finds the marks again: the second press takes them off.
    ['这很«重要。»然后', ['bold', 'bold'], '这很«重要»。然后'],
    ['这很**«重要**。»然后', 'bold', '这很«重要»。然后'],
    // Nothing but punctuation selected: wrapped as it is.
    ['«。»', 'bold', '**«。»**'],
    // Code keeps its punctuation; only white space stays outside.
    ['run « f(x); »now', 'inlineCode', 'run  `«f(x);»` now'],
  ]);
});

test('inline commands refuse to format inside code and say so; the code command may unwrap', () => {
  const md = [markdown(), history()];
  const cases = [
    // [text, command, refused]
    ['```\nlet «x» = 1;\n```', 'bold', true],
    ['    indented «code»', 'italic', true],
    ['use `np«m»` here', 'highlight', true],
    ['use `«npm»` here', 'inlineCode', false],
    ['use `«npm»` here', 'bold', true],
    ['plain «text» here', 'bold', false],
    ['«text `co»de`', 'strike', true],
    // A selection that merely ends at a code span's outer edge is prose.
    ['«text `code`»', 'strike', false],
    ['```\n‸\n```', 'h1', false],
  ];
  for (const [text, id, refused] of cases) {
    assert.equal(inlineRefusal(stateOf(text, md), id), refused ? FORMAT_IN_CODE : null, `${text} ${id}`);
  }
  const flashes = [];
  const v = { state: stateOf('`«x»` and ```', md), dispatch: (t) => (v.state = v.state.update(t).state), focus() {} };
  const commands = createCommands(v, { flash: (m) => flashes.push(m) });
  assert.equal(commands.run('bold'), false);
  assert.deepEqual([v.state.doc.toString(), flashes], ['`x` and ```', [FORMAT_IN_CODE]]);
});

test('headings toggle per level over every selected line', () => {
  runCases([
    ['‸title', 'h1', '# ‸title'],
    ['# ‸title', 'h2', '## ‸title'],
    ['## ‸title', 'h2', '‸title'],
    ['###   ‸deep', 'h3', '‸deep'],
    // "###" is not level 2: H2 makes it level 2 instead of removing anything.
    ['### ‸t', 'h2', '## ‸t'],
    ['‸', 'h1', '# ‸'],
    // Two paragraphs and the blank line between them: all three lines are marked.
    ['«one\n\ntwo»', 'h1', '# «one\n# \n# two»'],
    ['«# one\ntwo»', 'h1', '# «one\n# two»'],
  ]);
});

test('line prefixes toggle and change an item of another kind instead of stacking markers', () => {
  runCases([
    ['‸plain', 'task', '- [ ] ‸plain'],
    ['‸plain', ['task', 'task'], '‸plain'],
    ['> ‸quoted', 'ul', '- ‸quoted'],
    ['‸x', 'quote', '> ‸x'],
    ['> ‸x', 'quote', '‸x'],
    ['## ‸head', 'quote', '> ‸head'],
    ['  * ‸nested', 'ul', '  - ‸nested'],
    ['3. ‸item', 'task', '- [ ] ‸item'],
    // A checked task is a task: the task toggle takes its whole marker away.
    ['- [x] ‸done', 'task', '‸done'],
    ['«- [ ] a\n- [X] b»', 'task', '«a\nb»'],
    // A task is not a bullet: the bullet toggle replaces the whole task marker.
    ['- [ ] ‸a', 'ul', '- ‸a'],
    ['- ‸a', 'task', '- [ ] ‸a'],
    ['[x] ‸a', 'task', '- [ ] ‸a'],
    ['«- a\n- b»', 'ul', '«a\nb»'],
    ['«- a\n\nb»', 'ul', '- «a\n- \n- b»'],
  ]);
});

test('numbering counts from 1 over the selected lines and comes off when all are numbered', () => {
  runCases([
    ['«- a\n- b\n- c»', 'ol', '1. «a\n2. b\n3. c»'],
    ['«7. a\n12. b»', 'ol', '«a\nb»'],
    ['  5. ‸x', 'ol', '  ‸x'],
    ['«one\n  > two»', 'ol', '1. «one\n  2. two»'],
    ['1. a\n«b\nc»', 'ol', '1. a\n1. «b\n2. c»'],
  ]);
});

test('blocks stand on their own lines, apart from neighbouring text', () => {
  const tableSelected = '| «列 1» | 列 2 | 列 3 |\n| --- | --- | --- |\n|  |  |  |';
  runCases([
    // On a line with text: above it, an empty line on each side.
    ['intro\nsome ‸text', 'table', `intro\n\n${tableSelected}\n\nsome text`],
    ['some ‸text', 'table', `${tableSelected}\n\nsome text`],
    // On a blank line under a paragraph: a rule there would make the paragraph a heading.
    ['para\n‸', 'hr', 'para\n\n---‸'],
    ['para\n‸\nnext', 'hr', 'para\n\n---‸\n\nnext'],
    ['para\n\n‸\n\nnext', 'hr', 'para\n\n---‸\n\nnext'],
    ['‸', 'table', tableSelected],
    ['‸', 'codeBlock', '```\n‸\n```'],
    ['text‸', 'codeBlock', '```\n‸\n```\n\ntext'],
    // With a selection the fences go around it, each on a line of its own.
    ['run «ls -l» now', 'codeBlock', 'run \n\n```\n«ls -l»\n```\n\n now'],
    ['«x = 1»', 'codeBlock', '```\n«x = 1»\n```'],
  ]);
});

test('link and image wrap the selection or a placeholder and select the address', () => {
  runCases([
    ['see ‸', 'link', 'see [链接文字](«https://»)'],
    ['«site»', 'link', '[site](«https://»)'],
    ['‸', 'image', '![图片描述](«路径»)'],
    ['«cat»', 'image', '![cat](«路径»)'],
  ]);
});

test('one undo reverts a whole command', () => {
  const cases = [
    ['«a\nb\nc»', 'ol'],
    ['«one\n\ntwo»', 'h1'],
    ['intro\nsome ‸text', 'table'],
    ['**«word»**', 'bold'],
  ];
  for (const [before, id] of cases) {
    const start = stateOf(before);
    let state = apply(start, TEXT_COMMANDS[id]);
    assert.notEqual(state.doc.toString(), start.doc.toString());
    undo({ state, dispatch: (tr) => (state = tr.state) });
    assert.equal(state.doc.toString(), start.doc.toString(), `${before} ${id}`);
  }
});

test('the command set runs by id, ignores unknown ids and does nothing on a read-only tab', () => {
  const fakeView = (marked) => {
    const v = {
      state: stateOf(marked),
      // A transaction (from undo) carries its state; a spec is applied here.
      dispatch(t) {
        v.state = t.state ?? v.state.update(t).state;
      },
      focus() {},
    };
    return v;
  };
  let readOnly = false;
  let printed = 0;
  const view = fakeView('«word»');
  const commands = createCommands(view, { isReadOnly: () => readOnly, print: () => printed++ });
  assert.equal(commands.run('bold'), true);
  assert.equal(show(view.state), '**«word»**');
  assert.equal(commands.run('undo'), true);
  assert.equal(show(view.state), '«word»');
  assert.equal(commands.run('nonsense'), false);
  assert.equal(commands.run('print'), true);
  assert.equal(printed, 1);
  readOnly = true;
  for (const id of ['bold', 'h1', 'table', 'print', 'undo']) assert.equal(commands.run(id), false, id);
  assert.equal(show(view.state), '«word»');
  assert.equal(printed, 1);
});
