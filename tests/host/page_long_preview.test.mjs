// A long note in the real web view's preview: only the blocks near the view are in the page, and
// yet the preview shows what the user looks at wherever the editor or the pane is scrolled, and
// follows typing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { eventually, startHost } from './webdriver.mjs';

const SECTIONS = 2000;
const section = (n) => `## 第 ${n} 节\n\n松风入窗，字句生花，第 ${n} 节的正文。$x_{${n}}$ 与 \`代码\`。\n\n- 列表 ${n}\n- 又一项\n\n| 列 | 值 |\n| --- | --- |\n| 甲 | 乙 |\n\n`;
const NOTE = Array.from({ length: SECTIONS }, (_, i) => section(i + 1)).join('') + '最后一段。\n';

let host;
before(async () => {
  host = await startHost();
  await host.session.waitFor('return !!(window.__test && document.title === "未命名 - 松窗手账")');
});
after(async () => {
  await host?.close();
});

const page = (script, args) => host.session.execute(script, args);
const settle = () => host.session.executeAsync('const d = arguments[0]; window.__test.previewSettled().then(() => requestAnimationFrame(() => requestAnimationFrame(() => d(true))));');

// The heading of the preview at the top of its pane (within `slack` px of where scroll sync puts
// it), and how many elements the preview holds.
const previewTop = () =>
  page(`
    const pane = document.getElementById('preview-pane').getBoundingClientRect();
    const preview = document.getElementById('preview');
    let top = null;
    for (const h of preview.querySelectorAll('h2')) {
      const y = h.getBoundingClientRect().top - pane.top;
      if (y > -40 && y < 60) { top = { text: h.textContent, y: Math.round(y) }; break; }
    }
    // Something of the note within a line of the middle of the pane (not a spacer's blank).
    const mid = pane.top + pane.height / 2;
    const middleInPreview = [...preview.children].some((el) => {
      const r = el.getBoundingClientRect();
      return r.top <= mid + 40 && r.bottom >= mid - 40;
    });
    return { top, elements: preview.childElementCount, middleInPreview, last: preview.lastElementChild?.textContent };
  `);

test('a long note keeps a few screens of its preview in the page, and scroll sync finds any heading', async () => {
  await page('window.__test.setMode("split"); window.__test.setDoc(arguments[0]); window.__test.jumpTo(0); window.__test.renderPreviewNow();', [NOTE]);
  await settle();
  await eventually(async () => {
    const start = await previewTop();
    assert.ok(start.elements > 0 && start.elements < SECTIONS, `${start.elements} elements in the page for ${SECTIONS} sections of four blocks each`);
    assert.equal(start.top?.text, '第 1 节');
  });

  for (const n of [1700, 123, 1999]) {
    // The editor's top line on the heading: the preview brings the same heading to the top.
    const heading = `## 第 ${n} 节`;
    await page('window.__test.jumpTo(window.__test.getDoc().indexOf(arguments[0] + "\\n"))', [heading]);
    await host.session.executeAsync('const d = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => d(true)));');
    await page(`
      const scroller = document.querySelector('.cm-scroller');
      const line = [...document.querySelectorAll('.cm-line')].find((l) => l.textContent === arguments[0]);
      scroller.scrollTop += line.getBoundingClientRect().top - scroller.getBoundingClientRect().top;
    `, [heading]);
    await settle();
    await eventually(async () => {
      const shown = await previewTop();
      assert.equal(shown.top?.text, `第 ${n} 节`, `scrolled to section ${n}: ${JSON.stringify(shown)}`);
      assert.ok(Math.abs(shown.top.y - 8) <= 4, `the heading stands 8 px below the pane's top: ${shown.top.y}`);
      assert.ok(shown.middleInPreview, 'the middle of the pane shows the note');
    });
  }
});

test('scrolling the preview itself fills the view with the note', async () => {
  await page('window.__test.setMode("preview")');
  await settle();
  for (const fraction of [0.5, 0.1, 0.95]) {
    await page('const pane = document.getElementById("preview-pane"); pane.scrollTop = (pane.scrollHeight - pane.clientHeight) * arguments[0];', [fraction]);
    await eventually(async () => {
      const shown = await previewTop();
      assert.ok(shown.middleInPreview, `at ${fraction} of the pane the note shows: ${JSON.stringify(shown)}`);
    });
  }
  await page('window.__test.setMode("split")');
});

test('typing at the end of a long note shows in its preview', async () => {
  await page('window.__test.cursorToEnd()');
  await host.session.actions([{ type: 'key', id: 'kb', actions: [{ type: 'keyDown', value: 'z' }, { type: 'keyUp', value: 'z' }] }]);
  await host.session.waitFor(`
    const last = document.getElementById('preview').lastElementChild;
    return !!last && last.textContent.trim() === '最后一段。z';
  `, [], 30000);
  assert.ok((await page('return window.__test.getDoc().endsWith("最后一段。\\nz") || window.__test.getDoc().endsWith("最后一段。z")')));
});

test('in one long paragraph of single line breaks, scroll sync follows the editor line by line', async () => {
  const lines = Array.from({ length: 3000 }, (_, i) => `第 ${i} 行，松风入窗，**字句**生花。`).join('\n');
  await page('window.__test.setMode("split"); window.__test.setDoc(arguments[0]); window.__test.jumpTo(0); window.__test.renderPreviewNow();', [lines]);
  await settle();
  for (const n of [1500, 200, 2800]) {
    await page(`
      const scroller = document.querySelector('.cm-scroller');
      window.__test.jumpTo(window.__test.getDoc().indexOf(arguments[0]));
      requestAnimationFrame(() => {
        const line = [...document.querySelectorAll('.cm-line')].find((l) => l.textContent.startsWith(arguments[0]));
        scroller.scrollTop += line.getBoundingClientRect().top - scroller.getBoundingClientRect().top;
      });
    `, [`第 ${n} 行，`]);
    // The line of the paragraph at the top of the preview pane.
    await eventually(async () => {
    const top = await page(`
      const pane = document.getElementById('preview-pane').getBoundingClientRect();
      const preview = document.getElementById('preview');
      const left = preview.getBoundingClientRect().left + parseFloat(getComputedStyle(preview).paddingLeft) + 4;
      // (Each line starts with its number.)
      const range = document.caretRangeFromPoint(left, pane.top + 30);
      const text = range?.startContainer?.textContent ?? '';
      const m = /第 (\\d+) 行/.exec(text);
      return m ? Number(m[1]) : null;
    `);
    assert.ok(top !== null && Math.abs(top - n) <= 60, `editor at line ${n}, preview at ${top}`);
    });
  }
});
