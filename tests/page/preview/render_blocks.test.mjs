// The preview's block-by-block rendering: after any series of edits the preview element holds
// exactly the HTML of a full render of the note, whether the blocks were rendered at once or in
// slices; unchanged blocks keep their nodes; blocks that reach into each other (definitions,
// raw HTML left open) are read together.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Text } from '@codemirror/state';
import { readWhole } from '../../../src/renderer/markdown/markdown_syntax.js';
import { JSDOM } from 'jsdom';
import { createMarkdownRenderer, leavesElementOpen, lexInPieces, markdownParser } from '../../../src/renderer/markdown/markdown.js';
import { BlockView, changedRange, notePieces } from '../../../src/renderer/preview/block_view.js';
import { blockIndexAt as anchorIndex } from '../../../src/renderer/preview/block_window.js';
import { fullHtml, random, render, window } from './render_fixtures.mjs';

function view(options) {
  const element = window.document.createElement('article');
  return { element, blocks: new BlockView(element, render.renderBlock, options) };
}

const PROSE = `# 学习笔记

松风入窗，字句生花。**加粗**、*斜体*、\`行内代码\`、==高亮== 和 ++下划线++，
链接 [参考](https://example.org/page) 与行内公式 $a_1^2 + b^2 = c^2$。

第二段，另起一行。
还有一行。

- 列表一
- 列表二
  - 嵌套

1. 甲
2. 乙

> 引用一句话。
> 第二句。

---

结尾的段落。
`;

const CODE_AND_MATH = `## 代码

\`\`\`js
function fib(n) {
  return n < 2 ? n : fib(n - 1) + fib(n - 2);
}
\`\`\`

正文 $x$ 与 \\(y\\)。

$$
\\sum_{i=1}^{n} i = \\frac{n(n+1)}{2}
$$

| 名称 | 数值 |
| --- | --- |
| 甲 | $\\alpha$ |
| 乙 | 42 |

\`\`\`mermaid
graph TD
  A --> B
\`\`\`

图片 ![图](https://example.org/a.png) 和 [视频](https://example.org/v.mp4)。

~~~
未标语言的代码
~~~
`;

const CROSS = `引用式链接 [文档][doc] 和脚注[^1]。

中间的段落。

[doc]: https://example.org/doc "标题"

另一段引用 [文档][doc]。

[^1]: 脚注的内容。
`;

const RAW_HTML = `行内 <b>粗</b> 与 <span title="a>b">片段</span>。

未闭合的 <i>斜体

之后的段落会被卷入。

<div>
块级 HTML
</div>

尾段 <!-- 注释 --> 文本。
`;

const CORPUS = [PROSE, CODE_AND_MATH, CROSS, RAW_HTML, PROSE + CODE_AND_MATH + RAW_HTML];

const SNIPPETS = ['\n', '\n\n', 'x', '字', '<b>', '</b>', '<i>', '[^1]', '[doc]: /x\n', '`', '```\n', '$', '$$\n', '|', '- ', '# ', '> ', '*', '==', ']:', '<!--', '-->', '\\['];

// One random edit of `text`: a deletion, an insertion of a snippet or of a part of the corpus,
// or both (a replacement), as { from, to, insert }.
function randomChange(text, rnd) {
  const at = Math.floor(rnd() * (text.length + 1));
  const kind = rnd();
  if (kind < 0.35) {
    const end = Math.min(text.length, at + 1 + Math.floor(rnd() * 40));
    return { from: at, to: end, insert: '' };
  }
  let insert;
  if (kind < 0.8) {
    insert = SNIPPETS[Math.floor(rnd() * SNIPPETS.length)];
  } else {
    const source = CORPUS[Math.floor(rnd() * CORPUS.length)];
    const from = Math.floor(rnd() * source.length);
    insert = source.slice(from, from + 1 + Math.floor(rnd() * 120));
  }
  const end = kind > 0.95 ? Math.min(text.length, at + Math.floor(rnd() * 20)) : at;
  return { from: at, to: end, insert };
}

function edit(text, rnd) {
  const { from, to, insert } = randomChange(text, rnd);
  return text.slice(0, from) + insert + text.slice(to);
}

test('after random edits the preview holds the HTML of a full render', () => {
  CORPUS.forEach((note, n) => {
    const rnd = random(1000 + n);
    const { element, blocks } = view();
    let text = note;
    for (let step = 0; step < 40; step++) {
      assert.equal(blocks.update(text), true, 'a small note is rendered at once');
      assert.equal(element.innerHTML, fullHtml(text), `note ${n}, step ${step}:\n${JSON.stringify(text)}`);
      text = edit(text, rnd);
    }
  });
});

test('a note with CRLF line breaks renders block by block to the HTML of its full render', async () => {
  const rnd = random(31);
  for (const [n, note] of CORPUS.entries()) {
    let text = note.replace(/\n/g, '\r\n');
    const { element, blocks } = view();
    for (let step = 0; step < 10; step++) {
      assert.equal(blocks.update(text), true);
      assert.equal(element.innerHTML, fullHtml(text), `note ${n}, step ${step}:\n${JSON.stringify(text)}`);
      text = edit(text, rnd).replace(/\r?\n/g, '\r\n');
    }
    // Sliced, a block at a time.
    const sliced = view({ syncChars: 0, sliceMs: 0 });
    await new Promise((resolve) => sliced.blocks.update(text, { onDone: resolve }));
    assert.equal(sliced.element.innerHTML, fullHtml(text), `note ${n} in slices`);
  }
});

test('rendered in slices, the preview ends with the HTML of a full render', async () => {
  const note = Array.from({ length: 8 }, () => PROSE + CODE_AND_MATH).join('\n');
  const rnd = random(7);
  // Every block is a slice of its own.
  const { element, blocks } = view({ syncChars: 0, sliceMs: 0 });
  let text = note;
  for (let step = 0; step < 12; step++) {
    let slices = 0;
    const done = new Promise((resolve) => {
      const finished = blocks.update(text, {
        anchor: Math.floor(text.length / 2),
        onSlice: () => slices++,
        onDone: resolve,
      });
      assert.equal(finished, false, 'a sliced update finishes later');
    });
    // A newer update cancels an older one part-way: every other step starts the next at once.
    if (step % 2 === 0) await done;
    else await new Promise((r) => setTimeout(r, 0));
    if (step === 0) assert.ok(slices > 1, 'the first render was sliced');
    if (step % 2 === 0) assert.equal(element.innerHTML, fullHtml(text), `step ${step}`);
    text = edit(text, rnd);
  }
  await new Promise((resolve) => blocks.update(text, { onDone: resolve }));
  assert.equal(element.innerHTML, fullHtml(text));
});

test('a one-line change renders one block and keeps the nodes of the others', () => {
  const rendered = [];
  const counting = (src) => {
    rendered.push(src);
    return render.renderBlock(src);
  };
  const element = window.document.createElement('article');
  const blocks = new BlockView(element, counting);
  const text = PROSE + CODE_AND_MATH;
  blocks.update(text);
  const table = element.querySelector('table');
  const code = element.querySelector('pre');
  rendered.length = 0;
  const changed = text.replace('第二段，另起一行。', '第二段，改过了。');
  blocks.update(changed);
  assert.equal(rendered.length, 1);
  assert.ok(rendered[0].startsWith('第二段，改过了。\n还有一行。'), rendered[0]);
  assert.ok(rendered[0].length < changed.length / 4, 'only the changed block was rendered');
  assert.equal(element.querySelector('table'), table, 'the table is the same node');
  assert.equal(element.querySelector('pre'), code, 'the highlighted code is the same node');
  assert.equal(element.innerHTML, fullHtml(changed));
});

test('blocks that reach into others are read together', () => {
  const cases = [
    // [note, blocks expected after the update]
    ['a [x][d]\n\nb\n\n[d]: /u\n', 1],
    ['a[^1]\n\nb\n\n[^1]: note\n', 1],
    ['a <i>open\n\nb\n\nc\n', 1],
    ['a\n\nb <i>open\n\nc\n', 2],
    ['a <i>closed</i>\n\nb\n\nc\n', 3],
  ];
  for (const [note, count] of cases) {
    const { element, blocks } = view();
    blocks.update(note);
    assert.equal(blocks.blocks.length, count, JSON.stringify(note));
    assert.equal(element.innerHTML, fullHtml(note), JSON.stringify(note));
  }
});

test('raw HTML that leaves an element open is told apart', () => {
  const parser = markdownParser(() => '');
  const cases = [
    ['a <b>x</b> c', false],
    ['a <br> <img src="x.png"> c', false],
    ['a <span title="a>b">x</span>', false],
    ['a <b>x', true],
    ['a <b><i>x</b></i>', true],
    ['a </b> c', true],
    ['a <div/> c', true],
    ['> <!-- open\n', true],
    ['a <!-- open (no raw HTML: shown as text)', false],
    ['a <!-- closed --> c', false],
    ['a <textarea> c', true],
    ['`<b>` in code', false],
    ['> quote <em>x\n', true],
  ];
  for (const [md, leaks] of cases) {
    assert.equal(leavesElementOpen(lexInPieces(parser, md)), leaks, md);
  }
});

test('the changed range keeps the longest common start and end', () => {
  const blocks = (...srcs) => srcs.map((src) => ({ src, span: 1 }));
  const cases = [
    // [old blocks, new pieces, { head, tail, from, to }]
    [blocks('a', 'b', 'c'), ['a', 'B', 'c'], { head: 1, tail: 2, from: 1, to: 2 }],
    [blocks('a', 'b', 'c'), ['a', 'b', 'c'], { head: 3, tail: 3, from: 3, to: 3 }],
    [blocks('a', 'b'), ['a', 'x', 'b'], { head: 1, tail: 1, from: 1, to: 2 }],
    [blocks('a', 'a'), ['a'], { head: 1, tail: 2, from: 1, to: 1 }],
    [[{ src: 'ab', span: 2 }, { src: 'c', span: 1 }], ['a', 'b', 'C'], { head: 1, tail: 2, from: 2, to: 3 }],
    [[{ src: 'ab', span: 2 }], ['a', 'c'], { head: 0, tail: 1, from: 0, to: 2 }],
  ];
  for (const [old, pieces, want] of cases) assert.deepEqual(changedRange(old, pieces), want, JSON.stringify(pieces));
});

test('the pieces found again around a change are the pieces of the whole note', () => {
  const rnd = random(99);
  const element = window.document.createElement('article');
  const blankBlock = () => ({ fragment: window.document.createDocumentFragment(), crossRefs: false, leaks: false });
  const blocks = new BlockView(element, blankBlock);
  // The same edits made to an editor document: only the text around each change is read.
  const fromDoc = new BlockView(window.document.createElement('article'), blankBlock);
  const note = Array.from({ length: 6 }, () => PROSE + CODE_AND_MATH).join('\n');
  let text = note;
  let doc = Text.of(text.split('\n'));
  for (let step = 0; step < 300; step++) {
    // A note read whole (raw HTML, definitions) has one piece: most steps start from pieces.
    if (step % 20 === 0 && readWhole(text)) {
      text = note;
      doc = doc.replace(0, doc.length, Text.of(note.split('\n')));
    }
    blocks.update(text);
    fromDoc.updateDoc(doc);
    assert.deepEqual(blocks.blocks.map((b) => b.src), notePieces(text), `step ${step}`);
    assert.deepEqual(fromDoc.blocks.map((b) => b.src), notePieces(text), `step ${step}, from the editor document`);
    const { from, to, insert } = randomChange(text, rnd);
    text = text.slice(0, from) + insert + text.slice(to);
    doc = doc.replace(from, to, Text.of(insert.split('\n')));
  }
});

test('where long notes keep only a window of blocks, the window math holds', async () => {
  const { blockHeight, heightsFromTops, offsetOf, rangeFor, blockIndexAt, HeightScale } = await import(
    '../../../src/renderer/preview/block_window.js'
  );
  const blocks = [
    { src: 'a'.repeat(100), height: 50 },
    { src: 'b'.repeat(100), height: null }, // estimated
    { src: 'c'.repeat(10), height: 200 },
    { src: 'd'.repeat(100), height: 0 },
    { src: 'e'.repeat(100), height: 30 },
  ];
  assert.equal(blockHeight(blocks[1], 2), 200);
  assert.equal(blockHeight({ src: 'x', height: null }, 1), 24, 'an estimate is at least a line');
  assert.equal(offsetOf(blocks, 3, 2), 450);
  const cases = [
    // [top, bottom, { lo, hi }]: the blocks that reach into [top, bottom]
    [0, 10, { lo: 0, hi: 1 }],
    [49, 51, { lo: 0, hi: 2 }],
    [50, 60, { lo: 1, hi: 2 }],
    [260, 460, { lo: 2, hi: 5 }],
    [449, 460, { lo: 2, hi: 5 }],
    [2000, 3000, { lo: 4, hi: 5 }], // past the end: the last block
    [-500, -100, { lo: 0, hi: 1 }],
  ];
  for (const [top, bottom, want] of cases) assert.deepEqual(rangeFor(blocks, top, bottom, 2), want, `${top}..${bottom}`);
  assert.deepEqual(rangeFor([], 0, 10, 1), { lo: 0, hi: 0 });
  // Source offsets to blocks, and heights from the tops of their boxes (a block without a box
  // takes none; the last runs to the end of the content).
  assert.deepEqual([0, 99, 100, 209, 210, 10_000].map((o) => blockIndexAt(blocks, o)), [0, 0, 1, 2, 3, 4]);
  assert.deepEqual(heightsFromTops([10, null, 40, 100], 130), [30, 0, 60, 30]);
  const scale = new HeightScale();
  scale.add(100, 250);
  scale.add(100, 50);
  assert.equal(scale.perChar(), 1.5);
});

// A scrolling pane of fixed size at the top of the page, without layout.
const fixedPane = () => ({
  clientHeight: 400,
  scrollTop: 0,
  getBoundingClientRect: () => ({ top: 0 }),
  addEventListener() {},
  removeEventListener() {},
});

const anotherNote = (n) => Array.from({ length: 40 }, (_, i) => `## 另一篇 ${n}.${i}\n\n${PROSE}`).join('\n');

for (const given of ['text', 'editor document', 'editor document, followed while hidden']) {
  test(`a long note keeps a window of its blocks, and the whole note still renders as a full render (${given})`, async () => {
    // No layout here: a pane of fixed size at the top of the page, every block of no height, so the
    // window is what the estimates put in view.
    const element = window.document.createElement('article');
    window.document.body.append(element);
    const scroller = fixedPane();
    let renders = 0;
    const counting = (src) => {
      renders++;
      return render.renderBlock(src);
    };
    const blocks = new BlockView(element, counting, { scroller, windowChars: 2000, margin: 200 });
    const rnd = random(5);
    let text = Array.from({ length: 12 }, () => PROSE + CODE_AND_MATH.replace('```mermaid', '```js')).join('\n');
    let doc = Text.of(text.split('\n'));
    for (let step = 0; step < 30; step++) {
      // Edits made while the preview is hidden: the blocks follow the note, nothing is rendered.
      // (Every fifth step the note is replaced, as when another one is opened.)
      for (let hidden = 0; given.endsWith('hidden') && hidden < 3; hidden++) {
        const { from, to, insert } = step % 5 === 4 && hidden === 0 ? { from: 0, to: text.length, insert: anotherNote(step) } : randomChange(text, rnd);
        text = text.slice(0, from) + insert + text.slice(to);
        doc = doc.replace(from, to, Text.of(insert.split('\n')));
        const before = renders;
        blocks.follow(null, doc);
        assert.equal(renders, before, `step ${step}: nothing is rendered while hidden`);
      }
      const anchor = Math.floor(rnd() * text.length);
      await new Promise((resolve) =>
        given === 'text' ? blocks.update(text, { anchor, onDone: resolve }) : blocks.updateDoc(doc, { anchor, onDone: resolve }),
      );
      if (given.endsWith('hidden') && step % 5 === 4) {
        // A note replaced while hidden is shown from the anchor, as a new note would be.
        assert.ok(blocks.blocks[anchorIndex(blocks.blocks, anchor)].shown, `step ${step}: shown from the anchor`);
      }
      assert.ok(blocks.windowed, 'the note is long enough for a window');
      const shown = blocks.blocks.filter((b) => b.shown);
      assert.ok(shown.length > 0, `step ${step}: something is shown`);
      // (An edit may join every block into one: raw HTML left open, definitions used across blocks.)
      if (blocks.blocks.length >= 10) {
        assert.ok(shown.length < blocks.blocks.length / 2, `step ${step}: ${shown.length} of ${blocks.blocks.length} shown`);
      }
      // The element holds a run of neighbouring blocks, in order, and nothing else.
      const first = blocks.blocks.findIndex((b) => b.shown);
      const run = blocks.blocks.slice(first, first + shown.length);
      assert.ok(run.every((b) => b.shown), `step ${step}: the shown blocks are neighbours`);
      assert.deepEqual(Array.from(element.childNodes), run.flatMap((b) => b.nodes), `step ${step}`);
      assert.equal(blocks.html(), fullHtml(text), `step ${step}:\n${JSON.stringify(text)}`);
      const { from, to, insert } = randomChange(text, rnd);
      text = text.slice(0, from) + insert + text.slice(to);
      doc = doc.replace(from, to, Text.of(insert.split('\n')));
    }
    // Shorter again, the note is shown whole.
    blocks.update(PROSE);
    assert.equal(blocks.windowed, false);
    assert.equal(element.hasAttribute('data-window'), false);
    assert.equal(element.innerHTML, fullHtml(PROSE));
    blocks.destroy();
    element.remove();
  });
}

test('a window is filled even while the page paints no frames (a hidden window)', async () => {
  const { window: still } = new JSDOM('<!doctype html><html><body></body></html>');
  still.requestAnimationFrame = () => 1; // no frame ever comes
  still.cancelAnimationFrame = () => {};
  const element = still.document.createElement('article');
  still.document.body.append(element);
  const scroller = fixedPane();
  const blocks = new BlockView(element, createMarkdownRenderer(still).renderBlock, { scroller, windowChars: 2000, margin: 200, sliceMs: 0 });
  const text = Array.from({ length: 12 }, () => PROSE).join('\n');
  await new Promise((resolve) => blocks.update(text, { onDone: resolve }));
  assert.ok(blocks.windowed);
  assert.ok(blocks.blocks.filter((b) => b.shown).length > 1, 'the window was filled in several slices');
  blocks.destroy();
});

test('a window is filled a slice per frame: rendered in one task, put in after the next frame, never right after a slow frame', async () => {
  const { window: paced } = new JSDOM('<!doctype html><html><body></body></html>');
  let callbacks = [];
  paced.requestAnimationFrame = (fn) => callbacks.push(fn);
  paced.cancelAnimationFrame = () => {};
  // Frames come only when the test draws one: the wait for a frame that never comes must not run
  // out between two of them on a busy machine.
  paced.setTimeout = () => 0;
  paced.clearTimeout = () => {};
  const clock = { t: 0 };
  // One frame: its callbacks run, its layout and paint take `paintMs`, then the tasks queued
  // meanwhile run.
  const frame = async (paintMs) => {
    const due = callbacks;
    callbacks = [];
    for (const fn of due) fn(clock.t);
    clock.t += paintMs;
    await new Promise((resolve) => setTimeout(resolve, 5));
  };
  const element = paced.document.createElement('article');
  paced.document.body.append(element);
  let renders = 0;
  const renderer = createMarkdownRenderer(paced);
  const counting = (src) => {
    renders++;
    return renderer.renderBlock(src);
  };
  const blocks = new BlockView(element, counting, { scroller: fixedPane(), windowChars: 2000, margin: 200, sliceMs: 0, now: () => clock.t });
  const text = Array.from({ length: 12 }, () => PROSE).join('\n');
  let done = false;
  blocks.update(text, { onDone: () => (done = true) });
  assert.ok(blocks.windowed);
  assert.equal(renders, 0, 'a new window starts after a frame');

  // A slow frame (the pane just shown), then another: nothing is rendered after either.
  await frame(30);
  await frame(30);
  assert.equal(renders, 0, 'no slice right after a slow frame');
  // A third slow frame in a row no longer holds the slice back: it renders, puts nothing in.
  await frame(30);
  assert.equal(renders, 1);
  assert.equal(element.childElementCount, 0, 'rendered blocks wait for the next frame');
  // After a quick frame, what was rendered goes in; the slice after the next frame renders more.
  await frame(1);
  assert.equal(renders, 1);
  assert.ok(element.childElementCount > 0, 'put in after the frame');
  const shown = element.childElementCount;
  await frame(1);
  assert.equal(renders, 2);
  assert.equal(element.childElementCount, shown);
  for (let i = 0; i < 200 && !done; i++) await frame(1);
  assert.ok(done, 'the window is filled');
  assert.equal(blocks.html(), fullHtml(text));
  blocks.destroy();
});

test('bringing a far block into the window puts in a bounded amount at once, from that block', async () => {
  const { REVEAL_MS } = await import('../../../src/renderer/preview/block_view.js');
  const { window: paced } = new JSDOM('<!doctype html><html><body></body></html>');
  let callbacks = [];
  paced.requestAnimationFrame = (fn) => callbacks.push(fn);
  paced.cancelAnimationFrame = () => {};
  // Frames come only when the test draws one: the wait for a frame that never comes must not run
  // out between two of them on a busy machine.
  paced.setTimeout = () => 0;
  paced.clearTimeout = () => {};
  const frame = async () => {
    const due = callbacks;
    callbacks = [];
    for (const fn of due) fn(0);
    await new Promise((resolve) => setTimeout(resolve, 5));
  };
  const clock = { t: 0 };
  const renderer = createMarkdownRenderer(paced);
  let renders = 0;
  // Every block takes a third of the budget to render, and no block has a height here, so the
  // estimates put every block of the note in a window.
  const slow = (src) => {
    renders++;
    clock.t += REVEAL_MS / 3;
    return renderer.renderBlock(src);
  };
  const element = paced.document.createElement('article');
  paced.document.body.append(element);
  const blocks = new BlockView(element, slow, { scroller: fixedPane(), windowChars: 2000, margin: 200, sliceMs: 0, now: () => clock.t });
  const text = Array.from({ length: 30 }, () => PROSE).join('\n');
  let done = false;
  blocks.update(text, { onDone: () => (done = true) });
  for (let i = 0; i < 400 && !done; i++) await frame();
  assert.ok(done && blocks.windowed);
  // Scroll sync asks for a block near the end that is not in the window.
  const far = blocks.blocks.length - 3;
  assert.equal(blocks.blocks[far].shown, false);
  const offset = blocks.blocks.slice(0, far).reduce((n, b) => n + b.src.length, 0);
  const before = renders;
  const nodes = blocks.nodesAt(offset);
  assert.ok(nodes && nodes.length > 0, 'the block asked for is drawn at once');
  assert.ok(renders - before <= 3, `${renders - before} blocks rendered at once`);
  assert.ok(blocks.lo <= far && far < blocks.hi && blocks.hi - blocks.lo < 9, `window ${blocks.lo}..${blocks.hi}`);
  // The element holds the window's blocks, neighbours in order; the rest waits for a frame.
  assert.deepEqual(Array.from(element.childNodes), blocks.blocks.slice(blocks.lo, blocks.hi).flatMap((b) => b.nodes));
  assert.ok(callbacks.length > 0, 'the window goes on filling after the next frame');
  blocks.destroy();
});
