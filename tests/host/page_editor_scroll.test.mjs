// The editor in the real web view: it is exactly as tall as its pane and scrolls by itself, so
// the wheel, jumps and the gutter work in a long note and in a short one.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { eventually, startHost } from './webdriver.mjs';
import { focus, startDesktop, waitForWindow, xdotool } from './shell_desktop.mjs';

const TITLE = 'Editor scroll under test';
const LINES = 3000;
const longNote = Array.from({ length: LINES }, (_, i) => `第 ${i + 1} 行：松风入窗，字句生花。`).join('\n');

let desk;
let host;
before(async () => {
  desk = await startDesktop();
  host = await startHost({ env: desk.env });
  await host.session.waitFor('return !!window.__test');
  await host.session.execute('window.__test.setMode("edit")');
});
after(async () => {
  await host?.close();
  desk?.stop();
});

const page = (script, args) => host.session.execute(script, args);

// What the editor shows: its box against its pane's, its scroller's offset and size, and the
// text of the lines drawn at the top and the middle of the pane.
const editorState = () =>
  page(`
    const pane = document.getElementById('editor-pane').getBoundingClientRect();
    const editor = document.querySelector('#editor .cm-editor').getBoundingClientRect();
    const scroller = document.querySelector('#editor .cm-scroller');
    const gutter = document.querySelector('#editor .cm-gutters')?.getBoundingClientRect();
    const lineAt = (y) => {
      const el = document.elementFromPoint(pane.left + pane.width / 2, y);
      return el?.closest('.cm-line')?.textContent ?? null;
    };
    return {
      pane: [Math.round(pane.top), Math.round(pane.height)],
      editor: [Math.round(editor.top), Math.round(editor.height)],
      gutterHeight: gutter ? Math.round(gutter.height) : null,
      scrollTop: scroller.scrollTop,
      scrollable: scroller.scrollHeight > scroller.clientHeight,
      top: lineAt(pane.top + 30),
      middle: lineAt(pane.top + pane.height / 2),
    };`);

const lineNumber = (text) => Number(/^第 (\d+) 行/.exec(text ?? '')?.[1] ?? NaN);

test('a long note: the editor fits its pane, and the wheel scrolls it', async () => {
  await page('window.__test.setDoc(arguments[0])', [longNote]);
  const start = await eventually(async () => {
    const state = await editorState();
    assert.deepEqual(state.editor, state.pane, 'the editor is exactly as tall as its pane');
    assert.ok(state.scrollable, 'the editor scrolls by itself');
    assert.equal(lineNumber(state.top), 1);
    return state;
  });

  // The real wheel, over the editor.
  await page(`document.title = arguments[0]; window.scrivletShell.window.setTitle(arguments[0])`, [TITLE]);
  const at = (await host.session.shell('window.innerPosition')).value;
  await focus(await waitForWindow(TITLE));
  await xdotool('mousemove', '--sync', Math.round(at.x + 500), Math.round(at.y + start.pane[0] + start.pane[1] / 2));
  for (let i = 0; i < 10; i++) await xdotool('click', '5');
  await host.session.waitFor('return document.querySelector("#editor .cm-scroller").scrollTop > 200');
  await eventually(async () => {
    const wheeled = await editorState();
    assert.deepEqual(wheeled.editor, start.editor, 'the editor itself did not move');
    assert.ok(lineNumber(wheeled.top) > 5, `top line after the wheel: ${wheeled.top}`);
  });
});

test('jumps and selections bring their line into sight', async () => {
  await page('window.__test.setDoc(arguments[0])', [longNote]);
  const jumps = [
    ['jumpTo', 2400],
    ['selectText', 2999],
    ['jumpTo', 10],
    ['cursorToEnd', LINES],
  ];
  for (const [how, line] of jumps) {
    const target = `第 ${line} 行：`;
    if (how === 'jumpTo') {
      await page('window.__test.jumpTo(window.__test.getDoc().indexOf(arguments[0]))', [target]);
    } else if (how === 'selectText') {
      await page('window.__test.selectText(arguments[0])', [target]);
    } else {
      await page('window.__test.cursorToEnd()');
    }
    // The cursor's line is drawn inside the pane, where the eye can see it.
    await eventually(async () => {
    const seen = await page(`
      const pane = document.getElementById('editor-pane').getBoundingClientRect();
      const line = document.querySelector('#editor .cm-activeLine');
      if (!line) return null;
      const r = line.getBoundingClientRect();
      const hit = document.elementFromPoint(r.left + 40, r.top + r.height / 2)?.closest('.cm-line');
      const middle = r.top + r.height / 2;
      return { inside: middle > pane.top && middle < pane.bottom, text: hit?.textContent ?? null };`);
    assert.ok(seen?.inside, `${how} ${line}: ${JSON.stringify(seen)}`);
    assert.equal(lineNumber(seen.text), line, `${how} ${line}`);
    });
  }
  // A jump centres its line.
  await page(`window.__test.jumpTo(window.__test.getDoc().indexOf('第 1500 行：'))`);
  await eventually(async () => {
    const state = await editorState();
    assert.ok(Math.abs(lineNumber(state.middle) - 1500) <= 1, `middle line after jumpTo: ${state.middle}`);
  });
});

test('a short note: the gutter runs the whole height of the pane', async () => {
  await page('window.__test.setDoc("one\\ntwo\\nthree")');
  await eventually(async () => {
    const state = await editorState();
    assert.deepEqual(state.editor, state.pane);
    assert.equal(state.scrollable, false);
    assert.ok(state.gutterHeight >= state.pane[1] - 1, JSON.stringify(state));
  });
});
