// The rendering modules as the real page wires them: typing reaches the preview after the pause,
// compositions hold it back, split-mode scroll sync, the divider, and what a theme change (or the
// stored theme at start-up) does to the diagrams and the editor's token colours.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startPageEnv } from './page_server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const rich = fs.readFileSync(path.join(here, 'fixtures/render_rich.md'), 'utf8');

let env;
before(async () => {
  env = await startPageEnv();
});
after(async () => {
  await env?.stop();
});

const previewText = (page) => page.evaluate(() => document.getElementById('preview').textContent.trim());
const frames = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

test('typing renders the document in the preview once the pause has passed', async () => {
  const page = await env.open();
  // Right after the edit the preview still shows the old (empty) text: it waits for the pause.
  const early = await page.evaluate((t) => {
    window.__test.setDoc(t);
    return document.getElementById('preview').innerHTML;
  }, rich);
  assert.equal(early, '');
  await page.waitForSelector('#preview .mermaid-box[data-rendered="1"] > svg');
  const counts = await page.evaluate(() => {
    const p = document.getElementById('preview');
    const n = (sel) => p.querySelectorAll(sel).length;
    return {
      className: p.className,
      katex: n('.katex'),
      mathBlock: n('.katex-display'),
      diagrams: n('.mermaid-box > svg'),
      table: n('table'),
      tasks: n('li > input[type="checkbox"][disabled]'),
      video: n('.media-wrap > video'),
      mark: n('mark'),
    };
  });
  assert.deepEqual(counts, { className: 'markdown-body', katex: 3, mathBlock: 1, diagrams: 1, table: 1, tasks: 2, video: 1, mark: 1 });
  // The off-screen counter agrees with what the preview shows.
  const stats = await page.evaluate((t) => window.__test.renderStats(t), rich);
  assert.deepEqual([stats.katex, stats.mermaid, stats.table, stats.mark], [3, 1, 1, 1]);
  // A new tab renders at once (empty document: the hint shows); going back renders the note again.
  await page.click('#btn-newtab');
  assert.equal(await page.evaluate(() => document.getElementById('preview').innerHTML), '');
  await page.click('#tabs .tab:first-child');
  assert.equal(await page.evaluate(() => document.querySelectorAll('#preview table').length), 1);
});

test('an input-method composition holds the preview back until it ends', async () => {
  const page = await env.open();
  await page.evaluate(() => window.__test.setDoc('起始'));
  await page.waitForFunction(() => document.getElementById('preview').textContent.trim() === '起始');
  await page.evaluate(async () => {
    const content = document.querySelector('#editor .cm-content');
    content.dispatchEvent(new CompositionEvent('compositionstart', { data: '' }));
    window.__test.setDoc('起始中文输入');
    await new Promise((r) => setTimeout(r, 300));
  });
  assert.equal(await previewText(page), '起始');
  assert.equal(await page.evaluate(() => window.__test.getDoc()), '起始中文输入', 'the editor keeps the text');
  await page.evaluate(() =>
    document.querySelector('#editor .cm-content').dispatchEvent(new CompositionEvent('compositionend', { data: '中文输入' })),
  );
  await page.waitForFunction(() => document.getElementById('preview').textContent.trim() === '起始中文输入');
});

test('in split mode the editor top line brings its heading 8 px below the preview pane top', async () => {
  const page = await env.open();
  const paras = Array.from({ length: 80 }, (_, i) => `第 ${i} 段，一些用来撑开高度的文字。`);
  paras.splice(40, 0, '## 目标标题 Target');
  const text = paras.join('\n\n');
  await page.evaluate((t) => window.__test.setDoc(t), text);
  await page.waitForFunction(() => document.querySelectorAll('#preview p').length === 80);
  // Bring the heading into the editor's drawn lines, then scroll so that it is the top line.
  await page.evaluate((at) => window.__test.jumpTo(at), text.indexOf('## 目标'));
  await page.waitForTimeout(100);
  await page.evaluate(() => {
    const scroller = document.querySelector('#editor .cm-scroller');
    const content = document.querySelector('#editor .cm-content');
    const line = [...content.querySelectorAll('.cm-line')].find((l) => l.textContent.startsWith('## 目标'));
    const padTop = parseFloat(getComputedStyle(content).paddingTop);
    const lineTop = line.getBoundingClientRect().top - content.getBoundingClientRect().top - padTop;
    scroller.scrollTop = lineTop + 1;
  });
  await page.waitForTimeout(100);
  await frames(page);
  const offset = await page.evaluate(() => {
    const pane = document.getElementById('preview-pane');
    return document.querySelector('#preview h2').getBoundingClientRect().top - pane.getBoundingClientRect().top;
  });
  assert.ok(Math.abs(offset - 8) <= 1, `heading ${offset} px below the pane top`);

  // In edit mode (and back in split, with the preview scrolled by hand) the editor's scrolling
  // moves nothing until it scrolls again.
  const moved = await page.evaluate(async () => {
    const pane = document.getElementById('preview-pane');
    const scroller = document.querySelector('#editor .cm-scroller');
    window.__test.setMode('edit');
    const before = pane.scrollTop;
    scroller.scrollTop = 0;
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const after = pane.scrollTop;
    window.__test.setMode('split');
    return after !== before;
  });
  assert.equal(moved, false);
});

test('scroll sync follows the block map: of two equal headings the one at the editor top line', async () => {
  const page = await env.open();
  const paras = Array.from({ length: 80 }, (_, i) => `第 ${i} 段，一些用来撑开高度的文字。`);
  paras.splice(60, 0, '## 重复的标题');
  paras.splice(20, 0, '## 重复的标题');
  const text = paras.join('\n\n');
  await page.evaluate((t) => window.__test.setDoc(t), text);
  await page.waitForFunction(() => document.querySelectorAll('#preview h2').length === 2);
  const second = text.lastIndexOf('## 重复的标题');
  await page.evaluate((at) => window.__test.jumpTo(at), second);
  await page.waitForTimeout(100);
  await page.evaluate(() => {
    const scroller = document.querySelector('#editor .cm-scroller');
    const content = document.querySelector('#editor .cm-content');
    const lines = [...content.querySelectorAll('.cm-line')].filter((l) => l.textContent === '## 重复的标题');
    const line = lines[lines.length - 1];
    const padTop = parseFloat(getComputedStyle(content).paddingTop);
    scroller.scrollTop = line.getBoundingClientRect().top - content.getBoundingClientRect().top - padTop + 1;
  });
  await page.waitForTimeout(100);
  await frames(page);
  const offsets = await page.evaluate(() => {
    const paneTop = document.getElementById('preview-pane').getBoundingClientRect().top;
    return [...document.querySelectorAll('#preview h2')].map((h) => h.getBoundingClientRect().top - paneTop);
  });
  assert.ok(Math.abs(offsets[1] - 8) <= 1, `the second heading is ${offsets[1]} px below the pane top`);
});

test('the divider sets the editor share and stops at 15 % and 85 %', async () => {
  const page = await env.open();
  const share = () =>
    page.evaluate(() => {
      const main = document.getElementById('main').getBoundingClientRect();
      return document.getElementById('editor-pane').getBoundingClientRect().width / main.width;
    });
  const d = await page.evaluate(() => {
    const r = document.getElementById('divider').getBoundingClientRect();
    const m = document.getElementById('main').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, left: m.left, width: m.width };
  });
  await page.mouse.move(d.x, d.y);
  await page.mouse.down();
  assert.equal(await page.evaluate(() => document.body.classList.contains('resizing')), true);
  for (const [x, want] of [
    [d.left + d.width * 0.3, 0.3],
    [0, 0.15],
    [d.left + d.width + 300, 0.85],
  ]) {
    await page.mouse.move(x, d.y);
    assert.ok(Math.abs((await share()) - want) < 0.01, `pointer at ${x}: share ${await share()}, want ${want}`);
  }
  await page.mouse.up();
  const after = await page.evaluate(() => ({
    resizing: document.body.classList.contains('resizing'),
    drag: document.getElementById('divider').classList.contains('drag'),
    stored: 'share' in JSON.parse(localStorage.getItem('dbe-settings')),
  }));
  assert.deepEqual(after, { resizing: false, drag: false, stored: false });
  // Moving the mouse after the release changes nothing.
  await page.mouse.move(d.left + d.width * 0.5, d.y);
  assert.ok(Math.abs((await share()) - 0.85) < 0.01);
});

// The first diagram's node fill and the colour of the editor's first heading mark as drawn.
const looks = (page) =>
  page.evaluate(() => {
    const shape = document.querySelector('#preview .mermaid-box svg .node rect, #preview .mermaid-box svg .node polygon');
    const heading = document.querySelector('#editor .cm-line span');
    return {
      dark: window.__test.isDarkNow(),
      fill: shape ? getComputedStyle(shape).fill : null,
      heading: heading ? getComputedStyle(heading).color : null,
    };
  });
const brightness = (rgb) => {
  const [r, g, b] = rgb.match(/\d+/g).map(Number);
  return (0.299 * r + 0.587 * g + 0.114 * b) / 255;
};
const DIAGRAM = '# 标题\n\n```mermaid\ngraph TD\n  A[一] --> B[二]\n```\n';

async function showDiagram(page) {
  await page.evaluate((t) => window.__test.setDoc(t), DIAGRAM);
  await page.waitForSelector('#preview .mermaid-box[data-rendered="1"] svg .node');
}

test('a theme change redraws diagrams and recolours the editor for the new appearance', async () => {
  const page = await env.open();
  await showDiagram(page);
  const light = await looks(page);
  assert.equal(light.dark, false);
  assert.ok(brightness(light.fill) > 0.5, `light fill ${light.fill}`);
  assert.ok(brightness(light.heading) < 0.5, `light: editor heading ${light.heading}`);
  for (const [theme, dark] of [
    ['dark', true],
    ['warm', false],
    ['green', false],
    ['dark', true],
    ['light', false],
  ]) {
    // The svg is replaced by the re-render; wait for the fresh drawing.
    await page.evaluate(async (t) => {
      document.querySelector('#preview .mermaid-box svg').dataset.old = '1';
      await window.__test.setTheme(t);
    }, theme);
    await page.waitForSelector('#preview .mermaid-box[data-rendered="1"] svg:not([data-old]) .node');
    const now = await looks(page);
    assert.equal(now.dark, dark, theme);
    assert.equal(brightness(now.fill) < 0.5, dark, `${theme}: diagram fill ${now.fill}`);
    // Headings take the theme's text colour: light on a dark look, dark on a light one.
    assert.equal(brightness(now.heading) > 0.5, dark, `${theme}: editor heading ${now.heading}`);
    assert.equal(await page.evaluate(() => document.getElementById('theme-select').value), theme);
  }
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('dbe-settings'))).theme, 'light');
});

test('the stored theme decides the look from the start, custom colours included', async () => {
  const darkCustom = { accent: '#3fbcaf', bg: '#161a24', panel: '#1e2430', text: '#e8ebf2', border: '#2c3648' };
  const cases = [
    { name: 'dark', stored: { theme: 'dark' }, dark: true, bg: '#161A24', custom: '#3fbcaf' },
    { name: 'custom without colours', stored: { theme: 'custom' }, dark: false, bg: '#faf7f2', custom: '#0d9488', keeps: true },
    { name: 'custom dark', stored: { theme: 'custom', customColors: darkCustom }, dark: true, bg: '#161a24', custom: '#3fbcaf' },
    { name: 'warm with stored colours', stored: { theme: 'warm', customColors: darkCustom }, dark: false, bg: '#FCEDDD', custom: '#3fbcaf' },
  ];
  for (const c of cases) {
    const page = await env.open({ storage: { 'dbe-settings': JSON.stringify(c.stored) } });
    await showDiagram(page);
    const now = await looks(page);
    assert.equal(now.dark, c.dark, c.name);
    assert.equal(brightness(now.fill) < 0.5, c.dark, `${c.name}: diagram fill ${now.fill}`);
    assert.equal(brightness(now.heading) > 0.5, c.dark, `${c.name}: editor heading ${now.heading}`);
    const state = await page.evaluate(() => ({
      bg: window.__test.getThemeVar('--bg'),
      customStyle: !!document.getElementById('custom-theme-style'),
      picker: document.getElementById('color-accent').value,
      stored: window.__test.getCustomColors(),
    }));
    assert.equal(state.bg, c.bg, c.name);
    assert.equal(state.customStyle, true, c.name);
    assert.equal(state.picker, c.custom, c.name);
    // Only the custom theme without colours takes a copy of the light base colours as its own.
    const expected = c.stored.customColors ?? (c.keeps ? (await page.evaluate(() => window.__test.baseColors())).light : null);
    assert.deepEqual(state.stored, expected, c.name);
  }
});

test('typography settings reach the root properties and the preview at start-up', async () => {
  const stored = { fontSize: 18, lineHeight: 2, firstLineIndent: 0, justify: true, docFont: 'serif' };
  const page = await env.open({ storage: { 'dbe-settings': JSON.stringify(stored) } });
  await page.evaluate(() => window.__test.setDoc('一段文字，用来看字号与缩进。'));
  await page.waitForSelector('#preview p');
  const got = await page.evaluate(() => {
    const root = document.documentElement.style;
    const p = getComputedStyle(document.querySelector('#preview p'));
    return {
      size: root.getPropertyValue('--doc-fontsize'),
      indent: root.getPropertyValue('--doc-indent'),
      justify: document.body.dataset.justify,
      fontSize: p.fontSize,
      textIndent: p.textIndent,
      sizeLabel: document.getElementById('set-fontsize-val').textContent,
    };
  });
  assert.deepEqual(got, { size: '18px', indent: '0em', justify: 'on', fontSize: '18px', textIndent: '0px', sizeLabel: '18px' });
});
