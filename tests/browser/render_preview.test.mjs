// The rendering modules in Chromium: a rich document in the preview, diagrams and their errors,
// input-method composition, theme switches and diagram themes, scroll sync and full-screen media.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startRenderEnv } from './fixtures/render_harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const rich = fs.readFileSync(path.join(here, 'fixtures/render_rich.md'), 'utf8');

let env;
before(async () => {
  env = await startRenderEnv();
});
after(async () => {
  await env?.close();
});

// Puts `text` in the editor, renders at once and waits for the render (after the code and formula
// libraries, on first use) and the diagrams.
async function show(page, text) {
  await page.evaluate(async (t) => {
    const r = window.__render;
    r.setDoc(t);
    r.preview.renderNow();
    await r.preview.settled();
    await r.preview.diagrams;
  }, text);
}

test('a rich document renders every part', async () => {
  const { page, errors } = await env.open();
  await show(page, rich);
  const counts = await page.evaluate(() => {
    const p = document.getElementById('preview');
    const n = (sel) => p.querySelectorAll(sel).length;
    return {
      katex: n('.katex'),
      display: n('.math-block > .katex-display'),
      diagrams: n('.mermaid-box[data-rendered="1"] > svg'),
      diagramErrors: n('.mermaid-err'),
      table: n('table'),
      rows: n('tbody tr'),
      tasks: n('li > input[type="checkbox"][disabled]'),
      checked: n('li > input[type="checkbox"][checked]'),
      video: n('.media-wrap > video[controls]'),
      image: n('.media-wrap > img'),
      fsButtons: n('.media-wrap .media-fs'),
      mark: n('mark'),
      u: n('u'),
      highlighted: n('pre code.language-js [class^="hljs-"]') > 0,
      newWindowLinks: n('a[target="_blank"][rel="noopener noreferrer"]'),
      dollarsKept: p.textContent.includes('价格 $5 和 $6 保持原样'),
    };
  });
  assert.deepEqual(counts, {
    katex: 3,
    display: 1,
    diagrams: 1,
    diagramErrors: 0,
    table: 1,
    rows: 2,
    tasks: 2,
    checked: 1,
    video: 1,
    image: 1,
    fsButtons: 2,
    mark: 1,
    u: 1,
    highlighted: true,
    newWindowLinks: 1,
    dollarsKept: true,
  });
  // The test object's off-screen counts agree.
  const stats = await page.evaluate((t) => window.__render.test.renderStats(t), rich);
  assert.deepEqual(stats, { katex: 3, mathBlock: 1, mermaid: 1, table: 1, mark: 1, u: 1 });
  assert.deepEqual(errors, []);
});

test('a diagram with a syntax error replaces only itself', async () => {
  const { page } = await env.open();
  const doc = [
    '```mermaid\ngraph LR\n  A --> B\n```',
    '```mermaid\ngraph LR\n  A -->> [[[ broken\n```',
    '```mermaid\nsequenceDiagram\n  Alice->>Bob: 你好\n```',
  ].join('\n\n');
  await show(page, doc);
  const boxes = await page.evaluate(() =>
    Array.from(document.querySelectorAll('#preview .mermaid-box'), (b) => ({
      cls: b.className,
      svg: b.querySelector('svg') !== null,
      text: b.querySelector('svg') ? '' : b.textContent,
      rendered: b.getAttribute('data-rendered'),
    })),
  );
  assert.equal(boxes.length, 3);
  assert.deepEqual(boxes.map((b) => [b.svg, b.rendered]), [[true, '1'], [false, '1'], [true, '1']]);
  assert.equal(boxes[1].cls, 'mermaid-box mermaid-err');
  assert.match(boxes[1].text, /^图表语法错误：\S/);
  // mermaid's scratch elements do not stay behind in the page.
  assert.equal(await page.evaluate(() => document.querySelectorAll('body > [id^="dmmd-"], body > svg[id^="mmd-"]').length), 0);
  // Drawing again leaves drawn diagrams alone.
  const again = await page.evaluate(async () => {
    const first = document.querySelector('#preview .mermaid-box svg');
    await window.__render.preview.drawDiagrams(document.getElementById('preview'), 'light');
    return document.querySelector('#preview .mermaid-box svg') === first;
  });
  assert.equal(again, true);
});

test('the preview waits for an input-method composition to end', async () => {
  const { page } = await env.open();
  await show(page, '起始');
  const during = await page.evaluate(async () => {
    const { view } = window.__render;
    view.contentDOM.dispatchEvent(new CompositionEvent('compositionstart', { data: '' }));
    view.dispatch({ changes: { from: view.state.doc.length, insert: '中文输入' } });
    await new Promise((r) => setTimeout(r, 300));
    return document.getElementById('preview').textContent;
  });
  assert.equal(during.trim(), '起始');
  await page.evaluate(() => {
    window.__render.view.contentDOM.dispatchEvent(new CompositionEvent('compositionend', { data: '中文输入' }));
  });
  await page.waitForFunction(() => document.getElementById('preview').textContent.trim() === '起始中文输入');
});

// The first diagram's node fill as drawn: mermaid's default theme fills nodes light lavender,
// its dark theme dark grey.
async function diagramNodeFill(page) {
  return page.evaluate(() => {
    const shape = document.querySelector('#preview .mermaid-box svg .node rect, #preview .mermaid-box svg .node polygon');
    return shape ? getComputedStyle(shape).fill : null;
  });
}
const brightness = (rgb) => {
  const [r, g, b] = rgb.match(/\d+/g).map(Number);
  return (0.299 * r + 0.587 * g + 0.114 * b) / 255;
};

test('theme switches redraw diagrams in the matching diagram theme', async () => {
  const { page } = await env.open();
  await show(page, '```mermaid\ngraph TD\n  A[一] --> B[二]\n```');
  assert.ok(brightness(await diagramNodeFill(page)) > 0.5);
  const switchTo = (theme) =>
    page.evaluate(async (t) => {
      await window.__render.test.setTheme(t);
      await window.__render.preview.diagrams;
      return { dark: window.__render.test.isDarkNow(), bg: window.__render.test.getThemeVar('--bg') };
    }, theme);
  assert.deepEqual(await switchTo('dark'), { dark: true, bg: '#161A24' });
  assert.ok(brightness(await diagramNodeFill(page)) < 0.5);
  assert.deepEqual(await switchTo('warm'), { dark: false, bg: '#FCEDDD' });
  assert.ok(brightness(await diagramNodeFill(page)) > 0.5);
  // A custom theme with a dark background counts as dark.
  await page.evaluate(() => {
    window.__render.settings.customColors = { accent: '#3fbcaf', bg: '#7f7f7f', panel: '#1e2430', text: '#e8ebf2', border: '#2c3648' };
  });
  const custom = await switchTo('custom');
  assert.deepEqual(custom, { dark: true, bg: '#7f7f7f' });
  assert.ok(brightness(await diagramNodeFill(page)) < 0.5);
});

test('split mode scroll sync brings the top line to the preview top', async () => {
  const { page } = await env.open();
  const paras = Array.from({ length: 60 }, (_, i) => `第 ${i} 段，一些用来撑开高度的文字。`);
  paras.splice(30, 0, '## 目标标题 Target');
  paras.push('', '');
  await show(page, paras.join('\n\n'));
  const offsetOf = (sel) =>
    page.evaluate(async (s) => {
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const pane = document.getElementById('preview-pane');
      return document.querySelector(s).getBoundingClientRect().top - pane.getBoundingClientRect().top;
    }, sel);
  // Scroll the editor so that the heading's line is the top line.
  await page.evaluate(() => {
    const { view, EditorView } = window.__render;
    const line = view.state.doc.line(61);
    view.dispatch({ effects: EditorView.scrollIntoView(line.from, { y: 'start', yMargin: 0 }) });
  });
  // The scroll lands after the editor's next measure, and the preview follows after that: both
  // are waited for, then checked (a wait that runs out still reports what was there).
  await page.waitForFunction(() => window.__render.scrollSync.topLineText() === '## 目标标题 Target').catch(() => {});
  assert.equal(await page.evaluate(() => window.__render.scrollSync.topLineText()), '## 目标标题 Target');
  await page
    .waitForFunction(() => {
      const pane = document.getElementById('preview-pane');
      const top = document.querySelector('#preview h2').getBoundingClientRect().top - pane.getBoundingClientRect().top;
      return Math.abs(top - 8) <= 1;
    })
    .catch(() => {});
  const offset = await offsetOf('#preview h2');
  assert.ok(Math.abs(offset - 8) <= 1, `heading ${offset} px below the pane top`);
  // In preview mode the editor's scrolling leaves the preview alone.
  const still = await page.evaluate(async () => {
    const { view, modes } = window.__render;
    modes.setMode('preview');
    const pane = document.getElementById('preview-pane');
    const before = pane.scrollTop;
    view.scrollDOM.scrollTop = 0;
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const after = pane.scrollTop;
    modes.setMode('split');
    return before === after;
  });
  assert.equal(still, true);
});

test('full-screen view of framed media', async () => {
  const { page } = await env.open();
  const pic = 'data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs=';
  await show(page, `[![图](${pic})](https://example.org/elsewhere)`);
  const pagesBefore = env.context.pages().length;
  await page.hover('#preview .media-wrap');
  await page.click('#preview .media-fs');
  const overlay = await page.evaluate(() => {
    const o = document.querySelector('body > .media-fullscreen');
    return o && o.querySelector('img')?.getAttribute('src');
  });
  assert.equal(overlay, pic);
  assert.equal(env.context.pages().length, pagesBefore, 'the enclosing link was not followed');
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.querySelector('.media-fullscreen')), null);
  await page.click('#preview .media-fs');
  await page.click('.media-fullscreen');
  assert.equal(await page.evaluate(() => document.querySelector('.media-fullscreen')), null);
});

test('each theme paints the rich document in its own colours', async () => {
  const { page, errors } = await env.open();
  await page.evaluate(() => window.__render.modes.setMode('preview'));
  await show(page, rich);
  const painted = {};
  for (const theme of ['light', 'dark', 'warm', 'green', 'custom']) {
    painted[theme] = await page.evaluate(async (t) => {
      if (t === 'custom') {
        window.__render.settings.customColors = { accent: '#b45309', bg: '#1c1917', panel: '#292524', text: '#f5f5f4', border: '#44403c' };
      }
      await window.__render.test.setTheme(t);
      await window.__render.preview.diagrams;
      const pane = document.getElementById('preview-pane');
      pane.scrollTop = 10000;
      const style = getComputedStyle(document.body);
      return `${style.backgroundColor} / ${getComputedStyle(pane.querySelector('p') || pane).color}`;
    }, theme);
  }
  assert.equal(new Set(Object.values(painted)).size, 5, JSON.stringify(painted));
  assert.match(painted.custom, /^rgb\(28, 25, 23\) \/ rgb\(245, 245, 244\)$/);
  assert.deepEqual(errors, []);
});

test('table columns keep their own alignment; left is the default', async () => {
  const { page, errors } = await env.open();
  await show(page, '| 默认 | 居中 | 靠右 | 靠左 |\n| --- | :---: | ---: | :--- |\n| 一 | 二 | 三 | 四 |\n');
  const aligns = await page.evaluate(() =>
    ['th', 'td'].map((tag) =>
      Array.from(document.querySelectorAll(`#preview ${tag}`), (cell) => getComputedStyle(cell).textAlign),
    ),
  );
  const expected = ['left', 'center', 'right', 'left'];
  assert.deepEqual(aligns, [expected, expected]);
  assert.deepEqual(errors, []);
});
