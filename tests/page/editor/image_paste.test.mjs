// Pasted and dropped images with a stand-in host, editor view and documents: where the files go,
// what is linked, the note that must be saved first, and failures that say so.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EditorState } from '@codemirror/state';
import { history, undo } from '@codemirror/commands';
import { DROP_FAILED, ImagePaste, NOT_INSERTED, PASTE_FAILED, SAVE_FIRST } from '../../../src/renderer/editor/image_paste.js';

const PASTED_AT = new Date(2026, 0, 5, 9, 3, 7);

// A paste set-up: `text` with the cursor at `cursor`, the tab `tab`, answers of the stand-ins.
function setup({ text = 'ab', cursor = 1, tab = { path: '/n/note.md' }, confirm = true, clipboard = { type: 'image/png', data: 'iVBO' }, written = (p) => p, failWrite = null } = {}) {
  const log = { confirms: [], writes: [], reads: [], flashes: [], dispatches: 0, saves: 0 };
  const view = {
    state: EditorState.create({ doc: text, selection: { anchor: cursor }, extensions: [history()] }),
    dispatch(spec) {
      log.dispatches++;
      view.state = view.state.update(spec).state;
    },
    focus() {},
  };
  const docs = {
    tab,
    activeTab: () => docs.tab,
    async saveActive() {
      log.saves++;
      docs.tab.path = '/saved/new.md';
      return true;
    },
  };
  const bridge = {
    async confirm(message) {
      log.confirms.push(message);
      return confirm;
    },
  };
  const host = {
    readClipboardImage: async () => clipboard,
    async readImageFile(path) {
      log.reads.push(path);
      return { version: '1', type: 'image/png', data: `bytes of ${path}` };
    },
    async writeNewFile(path, data) {
      if (failWrite) throw failWrite;
      log.writes.push([path, data]);
      return written(path);
    },
  };
  const paste = new ImagePaste({ view, docs, bridge, flash: (m) => log.flashes.push(m), now: () => PASTED_AT, host });
  return { paste, view, docs, log, doc: () => view.state.doc.toString() };
}

test('a pasted image is saved in assets beside the note and linked at the cursor in one step', async () => {
  const s = setup({ written: (p) => p.replace('.png', '-2.png') });
  assert.equal(await s.paste.pasteImage(), '/n/assets/20260105-090307-2.png');
  assert.deepEqual(s.log.writes, [['/n/assets/20260105-090307.png', 'iVBO']]);
  assert.equal(s.doc(), 'a![](assets/20260105-090307-2.png)b', 'the name actually written is linked');
  assert.equal(s.log.dispatches, 1);
  let state = s.view.state;
  undo({ state, dispatch: (tr) => (state = tr.state) });
  assert.equal(state.doc.toString(), 'ab', 'one undo takes it out whole');
});

test('a note never saved is saved first, or nothing happens', async () => {
  const cases = [
    // [confirm answer, written, text after, saves]
    [true, [['/saved/assets/20260105-090307.png', 'iVBO']], 'a![](assets/20260105-090307.png)b', 1],
    [false, [], 'ab', 0],
  ];
  for (const [answer, writes, text, saves] of cases) {
    const s = setup({ tab: { path: null }, confirm: answer });
    await s.paste.pasteImage();
    assert.deepEqual(s.log.confirms, [SAVE_FIRST]);
    assert.deepEqual(s.log.writes, writes);
    assert.equal(s.doc(), text);
    assert.equal(s.log.saves, saves);
  }
  // Without an image on the clipboard nothing is asked at all.
  const empty = setup({ tab: { path: null }, clipboard: null });
  assert.equal(await empty.paste.pasteImage(), null);
  assert.deepEqual([empty.log.confirms, empty.log.writes, empty.doc()], [[], [], 'ab']);
});

test('failures are shown, and a note switched away from is not edited', async () => {
  const failed = setup({ failWrite: '写入失败: No space left on device (os error 28)' });
  await failed.paste.pasteImage();
  assert.deepEqual(failed.log.flashes, [`${PASTE_FAILED}写入失败: 磁盘空间已满`]);
  assert.equal(failed.doc(), 'ab');

  const moved = setup();
  const pasting = moved.paste.pasteImage();
  moved.docs.tab = { path: '/other.md' };
  await pasting;
  assert.equal(moved.doc(), 'ab');
  assert.deepEqual(moved.log.flashes, [`${NOT_INSERTED}![](assets/20260105-090307.png)`]);
});

test('dropped images: linked in place inside the note folder, copied into assets from outside', async () => {
  const s = setup({ text: 'xy', cursor: 0 });
  await s.paste.dropImages(['/n/img/我 的.png', '/elsewhere/photo.jpg'], 1);
  assert.deepEqual(s.log.reads, ['/elsewhere/photo.jpg']);
  assert.deepEqual(s.log.writes, [['/n/assets/photo.jpg', 'bytes of /elsewhere/photo.jpg']]);
  assert.equal(s.doc(), 'x![](img/我%20的.png)\n![](assets/photo.jpg)y');
  assert.equal(s.log.dispatches, 1);

  // An unreadable file: the links made so far still go in, and the failure is shown.
  const bad = setup({ text: 'xy', cursor: 2 });
  bad.paste.host.readImageFile = async () => {
    throw '不是图片文件: /elsewhere/fake.png';
  };
  await bad.paste.dropImages(['/n/a.png', '/elsewhere/fake.png'], 0);
  assert.equal(bad.doc(), '![](a.png)xy');
  assert.deepEqual(bad.log.flashes, [`${DROP_FAILED}不是图片文件: /elsewhere/fake.png`]);
});
