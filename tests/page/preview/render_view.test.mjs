// Divider share, typewriter centring, scroll-sync matching, and the preview's render timing.
import { test, mock } from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { centredOffset, dividerShare } from '../../../src/renderer/workspace/view_modes.js';
import {
  findMatchIndex,
  headOf,
  lineShare,
  offsetByFraction,
  offsetForBlock,
  probeOf,
  stripMarkdownLine,
} from '../../../src/renderer/preview/scroll_sync_match.js';
import { Preview, PREVIEW_DELAY_MS } from '../../../src/renderer/preview/preview.js';

test('divider share is clamped to 15 %-85 % of the main area', () => {
  const cases = [
    // [pointer x, main left, main width, share]
    [600, 200, 800, 0.5],
    [210, 200, 800, 0.15],
    [-50, 200, 800, 0.15],
    [990, 200, 800, 0.85],
    [5000, 200, 800, 0.85],
    [320, 200, 800, 0.15],
    [321, 200, 800, 0.15125],
  ];
  for (const [x, left, width, share] of cases) assert.equal(dividerShare(x, left, width), share, `x=${x}`);
  assert.equal(dividerShare(100, 0, 0), null);
});

test('typewriter centring never scrolls above the start', () => {
  assert.equal(centredOffset(1000, 30, 600), 715);
  assert.equal(centredOffset(100, 30, 600), 0);
});

test('source lines lose their Markdown marks', () => {
  const cases = [
    ['## Heading **two**', 'Heading two'],
    ['> quoted `code` line', 'quoted code line'],
    ['   - item with [a link](http://x) and ![img](a.png)', 'item with a link and'],
    ['12. numbered _item_', 'numbered item'],
    ['3) other', 'other'],
    ['> - quoted item', 'quoted item'],
    ['~~struck~~ text', 'struck text'],
    ['#hashtag', 'hashtag'],
    ['', ''],
  ];
  for (const [line, want] of cases) assert.equal(stripMarkdownLine(line), want, line);
  assert.equal(probeOf('# 一二三四五六七八九十一二三四五六七八'), '一二三四五六七八九十一二三四五六');
  assert.equal(headOf('😀'.repeat(20)).length, 32, 'a character outside the basic plane is not cut');
});

test('the first block whose head fits the probe is the match', () => {
  const blocks = ['Intro', '', 'Repeated line of text here', 'Other', 'Repeated line of text here'];
  const cases = [
    ['Repeated line of text here and more', 2],
    ['Intro', 0],
    ['Intro paragraph that goes on', 0], // the block's head is contained in the probe
    ['Other', 3],
    ['nothing like it', -1],
    ['', -1],
  ];
  for (const [line, index] of cases) assert.equal(findMatchIndex(probeOf(line), blocks), index, line);
  // Reading stops at the first match.
  let read = 0;
  const lazy = (function* () {
    for (const b of blocks) {
      read++;
      yield b;
    }
  })();
  findMatchIndex('Intro', lazy);
  assert.equal(read, 1);
});

test('pane offsets', () => {
  assert.equal(offsetForBlock(100, 400, 60), 432);
  assert.equal(offsetForBlock(0, 60, 60), 0);
  assert.equal(offsetByFraction(250, 1000, 2000), 500);
  assert.equal(offsetByFraction(250, 0, 2000), 0);
  assert.equal(offsetByFraction(250, 1000, -5), 0);
  // A line's place in a block of lines 10..19, as a share of its height.
  assert.deepEqual([10, 15, 19, 3, 40].map((line) => lineShare(10, 19, line)), [0, 0.5, 0.9, 0, 1]);
  assert.equal(lineShare(7, 7, 7), 0, 'a block of one line');
});

function previewPage(text = () => '# x', libraries = null) {
  const { window } = new JSDOM('<!doctype html><body><article id="preview" class="markdown-body other"></article></body>');
  const element = window.document.getElementById('preview');
  const renders = [];
  const preview = new Preview(element, {
    getText: text,
    renderBlock: (md) => {
      renders.push(md);
      const fragment = window.document.createDocumentFragment();
      const p = window.document.createElement('p');
      p.textContent = md;
      fragment.append(p);
      return { fragment, crossRefs: false, leaks: false };
    },
    renderMermaid: async () => {},
    libraries,
  });
  return { element, preview, renders };
}

test('a render that needs the code and formula libraries waits for them, once, and then renders the latest text', async () => {
  let arrive = null;
  let loads = 0;
  let ready = false;
  const libraries = {
    needed: (md) => !ready && md.includes('$'),
    load: () => {
      loads++;
      return new Promise((resolve) => {
        arrive = () => {
          ready = true;
          resolve();
        };
      });
    },
  };
  let text = 'plain';
  const { preview, renders, element } = previewPage(() => text, libraries);
  assert.equal(preview.renderNow(), true);
  assert.deepEqual(renders, ['plain'], 'a text without formulas or code renders at once');

  text = '$x$';
  preview.renderNow();
  let settled = false;
  preview.settled().then(() => (settled = true));
  text = '$x$ and more';
  preview.renderNow();
  await new Promise((r) => setTimeout(r, 0));
  assert.deepEqual([renders.length, loads, settled], [1, 1, false], 'nothing drawn, one load, not settled');
  assert.equal(element.textContent, 'plain', 'the pane keeps what it showed');
  arrive();
  await preview.settled();
  assert.equal(settled, true);
  assert.deepEqual(renders.slice(1), ['$x$ and more']);

  // Libraries that fail to load: the preview renders without them rather than never.
  const failing = previewPage(() => '$y$', { needed: () => true, load: () => Promise.reject(new Error('gone')) });
  const logged = mock.method(console, 'error', () => {});
  try {
    failing.preview.renderNow();
    await failing.preview.settled();
  } finally {
    logged.mock.restore();
  }
  assert.deepEqual(failing.renders, ['$y$']);
});

test('typing re-renders once after a 90 ms pause', () => {
  mock.timers.enable({ apis: ['setTimeout'] });
  try {
    const { preview, renders, element } = previewPage();
    for (let i = 0; i < 10; i++) {
      preview.schedule();
      mock.timers.tick(60);
    }
    assert.equal(renders.length, 0);
    mock.timers.tick(30);
    assert.equal(renders.length, 1);
    assert.equal(element.className, 'markdown-body');
    mock.timers.tick(1000);
    assert.equal(renders.length, 1);
  } finally {
    mock.timers.reset();
  }
});

test('composition holds rendering back until it ends', () => {
  mock.timers.enable({ apis: ['setTimeout'] });
  try {
    let text = 'a';
    const { preview, renders, element } = previewPage(() => text);
    const input = element.ownerDocument.createElement('div');
    let ended = 0;
    preview.listenForComposition(input, () => ended++);
    preview.schedule();
    input.dispatchEvent(new element.ownerDocument.defaultView.Event('compositionstart'));
    text = '中';
    preview.schedule();
    assert.equal(preview.renderNow(), false);
    mock.timers.tick(500);
    assert.equal(renders.length, 0, 'a timer started before the composition does not fire during it');
    input.dispatchEvent(new element.ownerDocument.defaultView.Event('compositionend'));
    assert.equal(ended, 1);
    mock.timers.tick(90);
    assert.deepEqual(renders, ['中']);
  } finally {
    mock.timers.reset();
  }
});

test('a failing render keeps the last preview', () => {
  const { window } = new JSDOM('<!doctype html><body><article id="p"></article></body>');
  const element = window.document.getElementById('p');
  element.innerHTML = '<p>kept</p>';
  const errors = mock.method(console, 'error', () => {});
  try {
    const preview = new Preview(element, {
      getText: () => 'x',
      renderBlock: () => {
        throw new Error('boom');
      },
    });
    assert.equal(preview.renderNow(), false);
    assert.equal(element.innerHTML, '<p>kept</p>');
    assert.equal(errors.mock.callCount(), 1);
  } finally {
    errors.mock.restore();
  }
});

test('a hidden preview renders nothing until it is shown again, then at once', async () => {
  mock.timers.enable({ apis: ['setTimeout'] });
  try {
    let text = '# one';
    const { preview, renders, element } = previewPage(() => text);
    const body = element.ownerDocument.body;
    let pauses = 0;
    preview.onRendered = () => pauses++;
    body.setAttribute('data-mode', 'edit');
    preview.schedule();
    mock.timers.tick(90);
    text = '# two';
    preview.schedule();
    mock.timers.tick(90);
    assert.deepEqual(renders, [], 'nothing is rendered while hidden');
    assert.equal(pauses, 2, 'the outline still hears of each pause');
    assert.equal(preview.renderNow(), false);
    // Shown again (the mode attribute changes): the note is rendered without waiting.
    body.setAttribute('data-mode', 'split');
    await new Promise((r) => setImmediate(r));
    assert.deepEqual(renders, ['# two']);
    // A change pending when the preview is shown is rendered at once as well.
    body.setAttribute('data-mode', 'edit');
    await new Promise((r) => setImmediate(r));
    text = '# three';
    preview.schedule();
    body.setAttribute('data-mode', 'preview');
    await new Promise((r) => setImmediate(r));
    assert.deepEqual(renders, ['# two', '# three']);
  } finally {
    mock.timers.reset();
  }
});

test('a hidden preview reads a long new note only at a quiet moment, never between keystrokes', async () => {
  const { Text } = await import('@codemirror/state');
  const long = Text.of(Array.from({ length: 4000 }, (_, i) => (i % 3 === 2 ? '' : `第 ${i} 行，松风入窗，字句生花。`)));
  const short = Text.of(['# 短', '', '一段。']);
  const cases = [
    { name: 'a long note in a short idle period waits', doc: long, deadline: 10, key: false, follows: false },
    { name: 'a long note right after a key waits', doc: long, deadline: 49, key: true, follows: false },
    { name: 'a long note in a long quiet period is read', doc: long, deadline: 49, key: false, follows: true },
    { name: 'a short note is read in any idle period', doc: short, deadline: 10, key: true, follows: true },
  ];
  for (const c of cases) {
    const { window } = new JSDOM('<!doctype html><body data-mode="edit"><article id="preview"></article></body>');
    const idles = [];
    const timers = [];
    window.requestIdleCallback = (fn) => idles.push(fn);
    window.cancelIdleCallback = () => {};
    window.setTimeout = (fn) => timers.push(fn);
    const preview = new Preview(window.document.getElementById('preview'), {
      getText: () => c.doc.toString(),
      getDoc: () => c.doc,
      renderMermaid: async () => {},
    });
    let follows = 0;
    const follow = preview.blocks.follow.bind(preview.blocks);
    preview.blocks.follow = (...args) => {
      follows++;
      return follow(...args);
    };
    preview.renderNow(); // hidden: the blocks follow later
    if (c.key) window.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'a' }));
    assert.equal(idles.length, 1, c.name);
    idles.shift()({ timeRemaining: () => c.deadline, didTimeout: false });
    assert.equal(follows, c.follows ? 1 : 0, c.name);
    // Put off, it asks again a little later.
    assert.equal(timers.length, c.follows ? 0 : 1, c.name);
    if (!c.follows) {
      timers.shift()();
      assert.equal(idles.length, 1, `${c.name}: asked again`);
    }
  }
});

test('a costly last render puts off the next render, but not the following of a hidden preview', () => {
  mock.timers.enable({ apis: ['setTimeout'] });
  try {
    let pauses = 0;
    const { preview, renders, element } = previewPage();
    preview.onRendered = () => pauses++;
    preview.lastCost = 800; // the last render took 0.8 s
    preview.schedule();
    mock.timers.tick(PREVIEW_DELAY_MS);
    assert.equal(renders.length, 0, 'shown: it waits about as long as the last render took');
    mock.timers.tick(800 - PREVIEW_DELAY_MS);
    assert.equal(renders.length, 1);
    element.ownerDocument.body.setAttribute('data-mode', 'edit');
    preview.lastCost = 800;
    const heard = pauses;
    preview.schedule();
    mock.timers.tick(PREVIEW_DELAY_MS);
    assert.equal(pauses, heard + 1, 'hidden: the pause is handled after the base delay');
  } finally {
    mock.timers.reset();
  }
});
