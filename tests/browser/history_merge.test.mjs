// Version history and conflict merging in the page, with a stand-in host for the history: a
// restored version and a finished merge each reach the tab as one undo step and leave it unsaved.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startPageEnv, stripTabs } from './page_server.mjs';

const CHAPTER = 'C:\\mock\\notes\\写作\\第一章.md';

let env;
before(async () => {
  env = await startPageEnv();
});
after(async () => {
  await env?.stop();
});

const doc = (page) => page.evaluate(() => window.__test.getDoc());
const activeTab = async (page) => (await stripTabs(page)).find((t) => t.active);

// Undo in the tab's editor, as the user's Ctrl+Z.
async function undo(page) {
  await page.click('#editor .cm-content');
  await page.keyboard.press('Control+z');
}

test('without the host the panel says there is no history', async () => {
  const page = await env.open();
  await page.evaluate((p) => window.__test.history.show(p), CHAPTER);
  const panel = await page.evaluate(() => window.__test.history.panel());
  assert.equal(panel.open, true);
  assert.equal(panel.state, '浏览器预览模式没有版本历史');
  assert.deepEqual(panel.ids, []);
  assert.equal(await page.isVisible('#history-panel'), true);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !window.__test.history.panel().open);
});

test('restoring a version replaces the text as one undo step and leaves the tab unsaved', async () => {
  const page = await env.open();
  await page.evaluate((chapter) => {
    const texts = { v1: '# 第一章\n\n最早的一稿。\n', v2: '# 第一章\n\n第二稿。\n\n多了一段。\n', v3: '# 第一章\n\n起风了。\n' };
    window.__historyCalls = [];
    window.__test.history.useHost({
      inHost: true,
      async history(name, args) {
        window.__historyCalls.push([name, args]);
        if (name === 'list') {
          if (args.path !== chapter) return [];
          return [
            { id: 'v1', time: Date.now() - 3 * 3600e3, bytes: 30, reason: 'save' },
            { id: 'v3', time: Date.now() - 60e3, bytes: 25, reason: 'external' },
            { id: 'v2', time: Date.now() - 2 * 3600e3, bytes: 40, reason: 'deleted' },
          ];
        }
        if (name === 'read') return texts[args.id];
        throw '版本历史失败: 未知命令';
      },
    });
  }, CHAPTER);
  await page.evaluate((p) => window.__test.history.show(p), CHAPTER);
  const panel = await page.evaluate(() => window.__test.history.panel());
  assert.deepEqual(panel.ids, ['v3', 'v2', 'v1'], 'newest first');
  assert.match(panel.labels.join('|'), /磁盘上的修改.*删除前.*保存/);
  assert.equal(panel.selected, 'v3');

  await page.evaluate(() => window.__test.history.select(2));
  await page.waitForFunction(() => window.__test.history.panel().chunks > 0);
  assert.equal(await page.isEnabled('#history-restore'), true);
  await page.click('#history-restore');
  await page.waitForFunction(() => !window.__test.history.panel().open);
  assert.equal(await doc(page), '# 第一章\n\n最早的一稿。\n');
  assert.equal((await activeTab(page)).dirty, true);
  assert.equal(await page.evaluate(() => window.__historyCalls.some(([name]) => name === 'record')), false, 'nothing written');

  await undo(page);
  assert.equal(await doc(page), '# 第一章\n\n起风了。\n');
});

test('a chunk copied from a version reaches the tab, and one undo takes it back', async () => {
  const page = await env.open();
  await page.evaluate(() => {
    window.__test.history.useHost({
      inHost: true,
      async history(name) {
        if (name === 'list') return [{ id: 'old', time: Date.now() - 1e6, bytes: 10, reason: 'save' }];
        if (name === 'read') return '# 第一章\n\n旧的开头。\n\n起风了。\n';
        return null;
      },
    });
  });
  await page.evaluate((p) => window.__test.history.show(p), CHAPTER);
  await page.waitForSelector('#history-merge .cm-merge-revert button');
  await page.click('#history-merge .cm-merge-revert button');
  await page.waitForFunction(() => window.__test.getDoc().includes('旧的开头'));
  assert.equal(await doc(page), '# 第一章\n\n旧的开头。\n\n起风了。\n');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !window.__test.history.panel().open);
  await undo(page);
  assert.equal(await doc(page), '# 第一章\n\n起风了。\n');
});

test('git markers open as ours and theirs; the finished merge is one undo step', async () => {
  const page = await env.open();
  await page.evaluate((p) => window.__test.openFileByPath(p), CHAPTER);
  const conflicted = '# 第一章\n\n<<<<<<< HEAD\n我的句子。\n=======\n他的句子。\n>>>>>>> other\n\n结尾。\n';
  await page.evaluate((t) => window.__test.setDoc(t), conflicted);
  assert.equal(await page.evaluate(() => window.__test.history.conflictStatus()), '此笔记含有 Git 冲突标记');
  assert.deepEqual(await page.evaluate(() => window.__test.history.conflicts()), [{ note: CHAPTER, copy: null, kind: 'git' }]);
  await page.click('#btn-merge-conflict');
  await page.waitForFunction(() => window.__test.history.mergeState().open);
  let state = await page.evaluate(() => window.__test.history.mergeState());
  assert.equal(state.result, '# 第一章\n\n我的句子。\n\n结尾。\n');
  assert.equal(state.chunks, 1);
  await page.evaluate(() => window.__test.history.takeChunk(0));
  state = await page.evaluate(() => window.__test.history.mergeState());
  assert.equal(state.result, '# 第一章\n\n他的句子。\n\n结尾。\n');
  await page.click('#merge-finish');
  await page.waitForFunction(() => !window.__test.history.mergeState().open);
  assert.equal(await doc(page), '# 第一章\n\n他的句子。\n\n结尾。\n');
  assert.equal((await activeTab(page)).dirty, true);
  await undo(page);
  assert.equal(await doc(page), conflicted);
});
