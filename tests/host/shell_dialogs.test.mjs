// Native dialogs of the real host, answered the way a person would: keys typed into the file
// chooser, buttons clicked where the accessibility bus says they are.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startHost } from './webdriver.mjs';
import {
  answerChooser,
  clickAt,
  focus,
  readDialog,
  startDesktop,
  waitForWindow,
  xdotool,
} from './shell_desktop.mjs';

let desk;
let host;
let notes;
before(async () => {
  desk = await startDesktop();
  // An English system: the dialogs still speak the interface's Chinese.
  host = await startHost({ env: { ...desk.env, LC_ALL: 'C.UTF-8', LANGUAGE: '' } });
  notes = fs.mkdtempSync(path.join(host.dirs.tmp, 'notes-'));
  fs.writeFileSync(path.join(notes, 'first.md'), '# first\n');
  fs.writeFileSync(path.join(notes, 'other.txt'), 'other\n');
  fs.mkdirSync(path.join(notes, 'folder'));
});
after(async () => {
  await host?.close();
  desk?.stop();
});

// Starts a shell call that a dialog will answer, then runs `answer` while it is open.
async function withDialog(call, answer) {
  const pending = host.session.shell(...call);
  await answer();
  return pending;
}

test('the open dialog answers the chosen file or folder, and null when cancelled', async () => {
  const file = path.join(notes, 'first.md');
  const picked = await withDialog(
    ['dialog.open', { title: 'Pick a note', filters: [{ name: 'Markdown', extensions: ['md'] }] }],
    async () => answerChooser(await waitForWindow('Pick a note'), file),
  );
  assert.deepEqual(picked, { ok: true, value: file });

  const folder = await withDialog(
    ['dialog.open', { title: 'Pick a folder', directory: true, defaultPath: notes }],
    async () => answerChooser(await waitForWindow('Pick a folder'), path.join(notes, 'folder'), { folder: true }),
  );
  assert.deepEqual(folder, { ok: true, value: path.join(notes, 'folder') });

  const cancelled = await withDialog(['dialog.open', { title: 'Cancel me' }], async () => {
    await focus(await waitForWindow('Cancel me'));
    await xdotool('key', 'Escape');
  });
  assert.deepEqual(cancelled, { ok: true, value: null });
});

test('the save dialog proposes the given path and answers the chosen one', async () => {
  // Accepting the proposal answers it unchanged: the proposed folder and name were applied.
  const proposal = path.join(notes, 'proposed.md');
  const accepted = await withDialog(
    ['dialog.save', { title: 'Save proposal', defaultPath: proposal }],
    async () => {
      await focus(await waitForWindow('Save proposal'));
      await xdotool('key', 'Return');
    },
  );
  assert.deepEqual(accepted, { ok: true, value: proposal });

  const target = path.join(notes, 'typed.md');
  const typed = await withDialog(
    ['dialog.save', { title: 'Save typed', defaultPath: 'draft.md', filters: [{ name: 'Markdown', extensions: ['md'] }] }],
    async () => {
      await focus(await waitForWindow('Save typed'));
      await xdotool('key', 'ctrl+a');
      await xdotool('type', '--delay', '15', target);
      await xdotool('key', 'Return');
    },
  );
  assert.deepEqual(typed, { ok: true, value: target });
  // What the page does next with the answer: write the note there.
  await host.session.invoke('write_text', { path: typed.value, content: '# saved\n' });
  assert.equal(fs.readFileSync(target, 'utf8'), '# saved\n');

  const cancelled = await withDialog(['dialog.save', { title: 'Save cancelled', defaultPath: 'x.md' }], async () => {
    await focus(await waitForWindow('Save cancelled'));
    await xdotool('key', 'Escape');
  });
  assert.deepEqual(cancelled, { ok: true, value: null });
  assert.equal(fs.existsSync(path.join(notes, 'x.md')), false);
});

test('message and question dialogs show their buttons; ask is true only for OK', async () => {
  const cases = [
    // [call, buttons shown, button pressed, answer]
    [['dialog.ask', '仍要退出吗？', { title: '松窗手账', kind: 'warning', okLabel: '仍要退出', cancelLabel: '取消' }], ['取消', '仍要退出'], '仍要退出', true],
    [['dialog.ask', '真的要退出吗？', { okLabel: '仍要退出', cancelLabel: '取消' }], ['取消', '仍要退出'], '取消', false],
    [['dialog.ask', 'Delete the folder?'], ['取消', '确定'], '确定', true],
    [['dialog.ask', 'Delete it after all?'], ['取消', '确定'], '取消', false],
    [['dialog.message', '已保存_全部', { okLabel: '知道_了' }], ['知道_了'], '知道_了', true],
  ];
  for (const [call, buttons, press, want] of cases) {
    const text = call[1];
    const answer = await withDialog(call, async () => {
      const dialog = await readDialog(text, desk.env);
      assert.deepEqual(dialog.buttons.map((b) => b.name), buttons, text);
      const button = dialog.buttons.find((b) => b.name === press);
      await clickAt(button.x, button.y);
    });
    assert.deepEqual(answer, { ok: true, value: want }, text);
  }
});

test("the file chooser speaks the interface's language on an English system", async () => {
  const answer = await withDialog(['dialog.save', { title: 'Save in Chinese', defaultPath: 'a.md' }], async () => {
    const chooser = await readDialog('Save in Chinese', desk.env);
    const shown = [...chooser.labels, ...chooser.buttons.map((b) => b.name)];
    // GTK's own strings: the name field's label and the places list, plus our two buttons.
    assert.ok(shown.some((t) => t.startsWith('名称')), shown.join(' | '));
    assert.ok(!shown.some((t) => /^(Name|Other Locations|Recent)\b/.test(t)), shown.join(' | '));
    assert.ok(shown.includes('保存') && shown.includes('取消'), shown.join(' | '));
    await xdotool('key', 'Escape');
  });
  assert.deepEqual(answer, { ok: true, value: null });
});

test('closing a question dialog with Escape is not a yes', async () => {
  const answer = await withDialog(['dialog.ask', 'Escape from this?'], async () => {
    await readDialog('Escape from this?', desk.env);
    await xdotool('key', 'Escape');
  });
  assert.deepEqual(answer, { ok: true, value: false });
});

test('bad dialog arguments answer the decoding text and show nothing', async () => {
  const cases = [
    [['dialog.ask', 'x', { kind: 'question' }], 'invalid args `kind` for command `dialog.message`: unknown kind "question", expected info, warning or error'],
    [['dialog.open', { filters: [{ name: 'Markdown' }] }], 'invalid args `filters` for command `dialog.open`: filter "Markdown" has no extensions'],
    [['dialog.save', { defaultPath: 7 }], 'invalid args `default_path` for command `dialog.save`: invalid type: integer `7`, expected a string'],
  ];
  for (const [call, text] of cases) {
    assert.deepEqual(await host.session.shell(...call), { ok: false, value: text });
  }
});

test('the page keeps being answered while a dialog is open', async () => {
  // One script: the dialog is opened and not awaited; later requests still come back.
  const answers = await host.session.executeAsync(`
    const done = arguments[arguments.length - 1];
    window.__pendingAsk = window.scrivletShell.dialog.ask('Still open?');
    Promise.all([window.scrivletShell.app.getVersion(),
                 window.scrivletHost.invoke('list_dir', { path: arguments[0] })])
      .then(([v, list]) => done([v, list.length]), (e) => done(String(e)));`, [notes]);
  assert.deepEqual(answers, ['1.0.3-0.3', fs.readdirSync(notes).length]);
  const dialog = await readDialog('Still open?', desk.env);
  const ok = dialog.buttons.find((b) => b.name === '确定');
  await clickAt(ok.x, ok.y);
  const result = await host.session.executeAsync(
    'const done = arguments[0]; window.__pendingAsk.then(done, (e) => done(String(e)));',
  );
  assert.equal(result, true);
});

test("the page's alert and confirm are replaced by the native message dialog", async () => {
  // Both return at once with a Promise; confirm's resolves to true only for OK.
  const started = await host.session.execute(`
    const a = window.confirm('Remove this note?');
    window.__confirm = a;
    return a instanceof Promise;`);
  assert.equal(started, true);
  let dialog = await readDialog('Remove this note?', desk.env);
  assert.deepEqual(dialog.buttons.map((b) => b.name), ['取消', '确定']);
  let button = dialog.buttons.find((b) => b.name === '取消');
  await clickAt(button.x, button.y);
  assert.equal(await host.session.executeAsync('window.__confirm.then(arguments[0])'), false);

  await host.session.execute("window.__confirm = window.confirm('Remove it now?')");
  dialog = await readDialog('Remove it now?', desk.env);
  button = dialog.buttons.find((b) => b.name === '确定');
  await clickAt(button.x, button.y);
  assert.equal(await host.session.executeAsync('window.__confirm.then(arguments[0])'), true);

  await host.session.execute("window.__alert = window.alert('打开失败')");
  dialog = await readDialog('打开失败', desk.env);
  assert.deepEqual(dialog.buttons.map((b) => b.name), ['确定']);
  await clickAt(dialog.buttons[0].x, dialog.buttons[0].y);
  assert.equal(
    await host.session.executeAsync('window.__alert.then(() => arguments[0]("closed"))'),
    'closed',
  );
});
