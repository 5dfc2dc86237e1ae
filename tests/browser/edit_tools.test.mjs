// The edit bar and the table menu in the page: buttons keep the editor's selection, the bar's
// open state survives a reload, and the table menu opens on a right-click inside a table only.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startPageEnv, reload } from './page_server.mjs';

let env;
before(async () => {
  env = await startPageEnv();
});
after(async () => {
  await env?.stop();
});

const doc = (page) => page.evaluate(() => window.__test.getDoc());

test('edit-bar buttons act on the selection they leave in place', async () => {
  const page = await env.open();
  await page.evaluate(() => {
    window.__test.setDoc('make this bold');
    window.__test.selectText('this');
  });
  await page.click('#editbar .eb-btn[data-cmd="bold"]');
  assert.equal(await doc(page), 'make **this** bold');
  // The selection is still "this": a second button press wraps the same text.
  await page.click('#editbar .eb-btn[data-cmd="strike"]');
  assert.equal(await doc(page), 'make **~~this~~** bold');
  await page.click('#editbar .eb-btn[data-cmd="undo"]');
  assert.equal(await doc(page), 'make **this** bold');
  await page.keyboard.press('Control+Alt+2');
  assert.equal(await doc(page), '## make **this** bold');
  // Typing goes on in the editor: the focus never left it.
  await page.keyboard.type('!');
  assert.equal(await doc(page), '## make **!** bold');
  assert.equal(await page.evaluate(() => window.__test.editCmd('nonsense')), false);
});

test('collapsing the bar shows the floating button and the next start is closed', async () => {
  const page = await env.open();
  await page.click('#editbar-collapse');
  assert.equal(await page.evaluate(() => document.body.dataset.editbar), 'closed');
  assert.equal(await page.isVisible('#editbar-fab'), true);
  assert.equal(await page.evaluate(() => document.getElementById('btn-editbar').classList.contains('active')), false);
  await reload(page);
  assert.equal(await page.evaluate(() => window.__test.editBarOpen()), false);
  await page.click('#editbar-fab');
  assert.equal(await page.evaluate(() => window.__test.editBarOpen()), true);
  assert.equal(await page.isVisible('#editbar-fab'), false);
  await page.click('#btn-editbar');
  assert.equal(await page.evaluate(() => window.__test.editBarOpen()), false);
});

const TABLE = '# t\n\n| a | b | c |\n| --- | --- | --- |\n| 1 | 2 | 3 |\n\nplain line\n';

async function rightClickOn(page, text) {
  const box = await page.evaluate((t) => {
    const line = [...document.querySelectorAll('#editor .cm-line')].find((l) => l.textContent.includes(t));
    const r = line.getBoundingClientRect();
    return { x: r.left + 20, y: r.top + r.height / 2 };
  }, text);
  await page.mouse.click(box.x, box.y, { button: 'right' });
}

test('a right-click in a table opens the table menu; its count field inserts up to 50 rows', async () => {
  const page = await env.open();
  await page.evaluate((t) => window.__test.setDoc(t), TABLE);
  await rightClickOn(page, 'plain line');
  assert.equal(await page.isVisible('#table-menu'), false);

  await rightClickOn(page, '| 1 | 2 | 3 |');
  assert.equal(await page.isVisible('#table-menu'), true);
  const items = await page.$$eval('#table-menu .ctx-item', (els) => els.map((e) => e.dataset.act));
  assert.deepEqual(items, ['row-above-header', 'row-above', 'row-below', 'col-left', 'col-right', 'del-rows', 'del-cols', 'align-cols', 'new-table']);
  // Typing in a field neither runs the entry nor closes the menu; Enter runs it, clamped to 50.
  const field = '#table-menu .ctx-item[data-act="row-below"] .ctx-count';
  await page.click(field);
  await page.fill(field, '80');
  assert.equal(await page.isVisible('#table-menu'), true);
  await page.press(field, 'Enter');
  assert.equal(await page.isVisible('#table-menu'), false);
  assert.equal((await page.evaluate(() => window.__test.getTable())).rows.length, 3 + 50);

  // Deleting every data row but one, then the last one, is refused with a message.
  await page.evaluate(() => window.__test.selectTableRows(2, 51));
  assert.equal(await page.evaluate(() => window.__test.runTableAction('del-rows')), true);
  assert.equal((await page.evaluate(() => window.__test.getTable())).rows.length, 3);
  await page.evaluate(() => window.__test.selectTableRows(2, 2));
  assert.equal(await page.evaluate(() => window.__test.runTableAction('del-rows')), false);
  assert.equal(await page.textContent('#stat-save'), '至少保留 1 条数据行');

  // Escape closes the menu; a selection over three cells reads "（3 列）".
  await page.evaluate(() => window.__test.selectText('a | b | c'));
  await page.evaluate(() => window.__test.openTableMenuAt(40, 40));
  assert.match(await page.textContent('#table-menu .ctx-item[data-act="del-cols"]'), /删除选中列（3 列）Ctrl\+Alt\+⌫/);
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('#table-menu'), false);
});

test('the table keys delete once; new table asks twice and stops on a bad answer', async () => {
  const page = await env.open();
  await page.evaluate((t) => window.__test.setDoc(t), TABLE);
  await page.evaluate(() => window.__test.jumpTo(window.__test.getDoc().indexOf('2 |')));
  await page.keyboard.press('Control+Alt+Backspace');
  assert.equal(await doc(page), '# t\n\n| a | c |\n| --- | --- |\n| 1 | 3 |\n\nplain line\n');

  const answers = [];
  page.on('dialog', (d) => d.accept(answers.shift()));
  await page.evaluate(() => window.__test.cursorToEnd());
  answers.push('2', '0');
  assert.equal(await page.evaluate(() => window.__test.runTableAction('new-table')), false);
  answers.push('2', '1');
  assert.equal(await page.evaluate(() => window.__test.runTableAction('new-table')), true);
  assert.ok((await doc(page)).endsWith('plain line\n\n| 列名 | 列名 |\n| --- | --- |\n|  |  |\n'));
});
