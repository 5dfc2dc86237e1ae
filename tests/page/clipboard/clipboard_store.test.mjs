import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  BUDGET_UNITS,
  CLIPBOARD_BACKUP_KEY,
  CLIPBOARD_KEY,
  ClipboardStore,
  MAX_ITEMS,
  MAX_TEXT,
  MAX_TRASH,
  cutText,
} from '../../../src/renderer/clipboard/clipboard_store.js';
import { clearQuestion, entrySize, entryTime, statsLine } from '../../../src/renderer/clipboard/clipboard_text.js';

// Local storage with a quota in UTF-16 units over all keys, like a browser's allowance.
function memoryStorage(initial = {}, quota = Infinity) {
  const map = new Map(Object.entries(initial));
  const used = () => [...map].reduce((n, [k, v]) => n + k.length + v.length, 0);
  return {
    map,
    failWrites: false,
    getItem: (k) => (map.has(k) ? map.get(k) : null),
    setItem(k, v) {
      const old = map.has(k) ? k.length + map.get(k).length : 0;
      if (this.failWrites || used() - old + k.length + String(v).length > quota) throw new Error('QuotaExceededError');
      map.set(k, String(v));
    },
    removeItem: (k) => map.delete(k),
  };
}

const storeOn = (storage, opts = {}) => {
  let t = 1_700_000_000_000;
  return new ClipboardStore({ storage, now: () => t++, ...opts });
};
const texts = (list) => list.map((e) => e.text);
const stored = (storage) => JSON.parse(storage.map.get(CLIPBOARD_KEY));
const plain = (text) => ({ text, secret: false });

test('capture rules over a sequence of clipboard reads', () => {
  const cases = [
    ['the same text twice is recorded once', ['a', 'a'], ['a']],
    ['A, B, A records A twice', ['a', 'b', 'a'], ['a', 'b', 'a']],
    ['white space alone is not recorded', [' ', '\n\t', 'x'], ['x']],
    ['nothing read changes nothing', [null, 'a', null, 'a'], ['a']],
    ['a text read again after nothing is the newest entry: skipped', ['a', { text: null }, 'a'], ['a']],
    ['a secret is never recorded', ['a', { text: null, secret: true }, 'b'], ['b', 'a']],
    ['a secret that still carries text is not recorded either', [{ text: 'pw', secret: true }], []],
    ['after a secret the newest entry still guards', ['a', { text: null, secret: true }, 'a'], ['a']],
    ['after a secret an older text comes back', ['a', 'b', { text: null, secret: true }, 'a'], ['a', 'b', 'a']],
  ];
  for (const [name, reads, want] of cases) {
    const store = storeOn(memoryStorage());
    for (const r of reads) store.observe(r === null || typeof r === 'object' ? r : plain(r));
    assert.deepEqual(texts(store.items), want, name);
  }
});

test('resuming takes the current clipboard as seen, so a copy made while paused stays out', () => {
  const store = storeOn(memoryStorage());
  store.observe(plain('before'));
  store.baseline(plain('copied while paused'));
  store.observe(plain('copied while paused'));
  store.observe(plain('after'));
  assert.deepEqual(texts(store.items), ['after', 'before']);
});

test('long texts are cut to 20000 units without splitting a surrogate pair', () => {
  const cases = [
    ['25000 units', 'x'.repeat(25000), MAX_TEXT, true],
    ['exactly the cap', 'y'.repeat(MAX_TEXT), MAX_TEXT, false],
    ['a pair across the cut', 'z'.repeat(MAX_TEXT - 1) + '𝄞tail', MAX_TEXT - 1, true],
    ['a pair just before the cut', 'z'.repeat(MAX_TEXT - 2) + '𝄞tail', MAX_TEXT, true],
  ];
  for (const [name, text, length, truncated] of cases) {
    const entry = storeOn(memoryStorage()).add(text, 'clipboard');
    assert.equal(entry.text.length, length, name);
    assert.equal(entry.truncated, truncated, name);
    assert.equal(entry.size, text.length, name);
    assert.ok(!/[\ud800-\udbff]$/.test(entry.text), name);
  }
  assert.equal(cutText('ab𝄞', 3), 'ab');
  assert.equal(entrySize(25000), '25.0k 字');
  assert.equal(entrySize(999), '999 字');
});

test('caps: 200 history entries, 100 in the trash, the oldest fall off', () => {
  const store = storeOn(memoryStorage());
  store.addMany(Array.from({ length: MAX_ITEMS + 1 }, (_, i) => `t${i}`), 'clipboard');
  assert.equal(store.items.length, MAX_ITEMS);
  assert.equal(store.items.at(-1).text, 't1', 'the 201st capture drops the oldest');
  store.removeMany(store.items.slice(0, 150).map((e) => e.id));
  assert.equal(store.trash.length, MAX_TRASH);
  assert.equal(store.trash[0].text, 't200');
});

test('clearing moves the history to the trash, keeps the newest, and the question counts the rest', () => {
  const store = storeOn(memoryStorage());
  store.addMany(['old1', 'old2'], 'clipboard');
  store.removeMany(store.items.map((e) => e.id));
  store.addMany(Array.from({ length: 99 }, (_, i) => `h${i}`), 'clipboard');
  assert.deepEqual(store.clearLoss(), { history: 0, trash: 1 });
  const cases = [
    [{ history: 0, trash: 0 }, '将全部历史移入回收站？'],
    [{ history: 0, trash: 1 }, '将全部历史移入回收站？\n回收站最多保留 100 条：回收站里最早删除的 1 条将被彻底删除。'],
    [{ history: 100, trash: 0 }, '将全部历史移入回收站？\n回收站最多保留 100 条：最早的 100 条历史将直接彻底删除，不进回收站。'],
    [{ history: 100, trash: 40 }, '将全部历史移入回收站？\n回收站最多保留 100 条：最早的 100 条历史将直接彻底删除，不进回收站；回收站里最早删除的 40 条将被彻底删除。'],
  ];
  for (const [loss, question] of cases) assert.equal(clearQuestion(loss), question);
  store.clearHistory();
  assert.equal(store.items.length, 0);
  assert.equal(store.trash.length, MAX_TRASH);
  assert.deepEqual(texts(store.trash.slice(0, 2)), ['h98', 'h97']);
  assert.equal(store.trash.at(-1).text, 'old2', 'the oldest deletion went');
});

test('restore and purge; purge and emptying take the text out of storage', () => {
  const storage = memoryStorage();
  const store = storeOn(storage);
  const first = store.add('secret-ish', 'clipboard');
  store.add('other', 'clipboard');
  store.remove(first.id);
  assert.ok(store.restore(first.id));
  assert.equal(store.items[0].id, first.id);
  assert.equal(store.items[0].time, first.time, 'restored with its first capture time');
  assert.equal('deletedAt' in store.items[0], false);
  store.remove(first.id);
  assert.ok(store.purge(first.id));
  assert.ok(!storage.map.get(CLIPBOARD_KEY).includes('secret-ish'));

  // A purge whose write fails removes the stored value rather than leave the text in it.
  store.remove(store.items[0].id);
  storage.failWrites = true;
  store.emptyTrash();
  assert.equal(storage.map.has(CLIPBOARD_KEY), false);
});

test('the stored JSON stays within the budget by dropping the oldest, trash first', () => {
  const storage = memoryStorage();
  const store = storeOn(storage, { budget: 50_000 });
  const block = (c) => c.repeat(10_000);
  store.addMany(['0', '1', '2', '3'].map(block), 'clipboard');
  store.remove(store.items.at(-1).id);
  assert.deepEqual(texts(store.trash).map((t) => t[0]), ['0'], 'within the budget nothing goes');
  store.add(block('4'), 'clipboard');
  assert.deepEqual(texts(store.trash), [], 'the trash entry went first');
  assert.deepEqual(texts(store.items).map((t) => t[0]), ['4', '3', '2', '1']);
  store.add(block('5'), 'clipboard');
  assert.deepEqual(texts(store.items).map((t) => t[0]), ['5', '4', '3', '2']);
  assert.ok(storage.map.get(CLIPBOARD_KEY).length <= 50_000);
  assert.equal(stored(storage).items.length, 4);
});

test('a full history at its worst still leaves room for the settings to save', () => {
  const quota = 5 * 1024 * 1024; // units, the smallest common allowance
  const storage = memoryStorage({}, quota);
  const store = storeOn(storage);
  const big = (i) => String.fromCharCode(0x4e00 + i).repeat(MAX_TEXT + 5);
  store.addMany(Array.from({ length: 300 }, (_, i) => big(i)), 'clipboard');
  store.removeMany(store.items.slice(0, 100).map((e) => e.id));
  assert.ok(store.lastSaveOk);
  assert.ok(storage.map.get(CLIPBOARD_KEY).length <= BUDGET_UNITS);
  storage.setItem('dbe-settings', 'x'.repeat(200_000));
  storage.setItem('dbe-vfolders', 'y'.repeat(200_000));
});

test('a failed write keeps every entry in memory and the last stored value in place', () => {
  const storage = memoryStorage();
  const store = storeOn(storage);
  store.addMany(Array.from({ length: 120 }, (_, i) => `e${i}`), 'clipboard');
  const before = storage.map.get(CLIPBOARD_KEY);
  storage.failWrites = true;
  store.add('one more', 'clipboard');
  assert.equal(store.lastSaveOk, false);
  assert.equal(store.items.length, 121, 'nothing cut in memory');
  assert.equal(storage.map.get(CLIPBOARD_KEY), before);
  storage.failWrites = false;
  store.add('and another', 'clipboard');
  assert.equal(stored(storage).items.length, 122);
});

test('captures are written later and together; sizes are kept without re-reading storage', () => {
  const storage = memoryStorage();
  const queued = [];
  const written = [];
  const store = storeOn(storage, { deferWrite: (w) => queued.push(w), onWrite: (ok) => written.push(ok) });
  store.add('one', 'clipboard');
  store.add('二', 'clipboard');
  assert.equal(storage.map.has(CLIPBOARD_KEY), false, 'nothing written on the capture itself');
  assert.equal(queued.length, 1, 'captures share one write');
  queued.shift()();
  assert.deepEqual(written, [true]);
  assert.deepEqual(texts(stored(storage).items), ['二', 'one']);
  assert.equal(store.stats().bytes, Buffer.byteLength(storage.map.get(CLIPBOARD_KEY), 'utf8'));

  // A removal is written at once and takes a waiting capture with it; flush writes what waits.
  store.add('three', 'clipboard');
  store.remove(store.items.at(-1).id);
  assert.deepEqual(texts(stored(storage).items), ['three', '二']);
  queued.shift()();
  assert.deepEqual(written, [true], 'the deferred write found nothing left to do');
  store.add('four', 'clipboard');
  store.flush();
  assert.deepEqual(texts(stored(storage).items), ['four', 'three', '二']);
  assert.equal(store.stats().bytes, Buffer.byteLength(storage.map.get(CLIPBOARD_KEY), 'utf8'));
  assert.equal(stored(storage).trash[0].text, 'one');
});

test('loading: missing, sound, unreadable and partly bad stores', () => {
  const good = { id: 'a1', text: 'hi', truncated: false, size: 2, time: 5, pinned: false, source: 'editor' };
  const cases = [
    ['nothing stored', undefined, [], [], false],
    ['a sound store', JSON.stringify({ items: [good], trash: [] }), ['hi'], [], false],
    ['not JSON', '{"items":[', [], [], true],
    ['an array', '[1,2]', [], [], true],
    ['items not a list', '{"items":{"0":1},"trash":[]}', [], [], true],
    ['bad entries dropped, good kept',
      JSON.stringify({ items: [good, { text: 5 }, null, { text: '' }], trash: [{ text: 't', deletedAt: 'x' }] }),
      ['hi'], ['t'], true],
  ];
  for (const [name, raw, items, trash, backedUp] of cases) {
    const storage = memoryStorage(raw === undefined ? {} : { [CLIPBOARD_KEY]: raw });
    const store = storeOn(storage);
    assert.deepEqual(texts(store.items), items, name);
    assert.deepEqual(texts(store.trash), trash, name);
    assert.equal(storage.map.get(CLIPBOARD_BACKUP_KEY), backedUp ? raw : undefined, name);
    assert.equal(store.loadProblem, backedUp, `${name}: the problem is known`);
    store.observe(plain('first poll'));
    if (backedUp) assert.equal(storage.map.get(CLIPBOARD_BACKUP_KEY), raw, `${name}: the backup survives a poll`);
  }
  const repaired = storeOn(memoryStorage({ [CLIPBOARD_KEY]: JSON.stringify({ items: [{ text: 'x', size: -3, time: 'now', source: 'evil' }] }) }));
  assert.deepEqual(
    { ...repaired.items[0], id: typeof repaired.items[0].id },
    { id: 'string', text: 'x', truncated: false, size: 1, time: null, pinned: false, source: 'clipboard' },
  );
});

test('an unreadable store that cannot be backed up is never overwritten', () => {
  const storage = memoryStorage({ [CLIPBOARD_KEY]: 'garbage' });
  storage.failWrites = true;
  const store = storeOn(storage);
  storage.failWrites = false;
  store.observe(plain('new'));
  assert.equal(storage.map.get(CLIPBOARD_KEY), 'garbage');
  assert.equal(store.lastSaveOk, false);
  assert.deepEqual(texts(store.items), ['new']);
});

test('search, editor entries and statistics', () => {
  const storage = memoryStorage();
  const store = storeOn(storage);
  store.addMany(['Hello World', 'other'], 'clipboard');
  assert.equal(store.addFromEditor('  \n'), false);
  assert.equal(store.addFromEditor('选中文本'), true);
  assert.equal(store.items[0].source, 'editor');
  assert.deepEqual(texts(store.visible('history', 'WORLD')), ['Hello World']);
  assert.deepEqual(texts(store.visible('trash', 'world')), []);
  const s = store.stats();
  assert.equal(s.bytes, Buffer.byteLength(storage.map.get(CLIPBOARD_KEY), 'utf8'));
  assert.equal(statsLine({ history: 3, trash: 0, bytes: 1536 }), '历史 3 · 回收站 0 · 缓存 1.5 KB');
});

test('entry times: hours and minutes today, month/day before', () => {
  const now = new Date(2026, 11, 15, 18, 0).getTime();
  assert.equal(entryTime(new Date(2026, 11, 15, 9, 5).getTime(), now), '09:05');
  assert.equal(entryTime(new Date(2026, 0, 3, 23, 59).getTime(), now), '1/3 23:59');
  assert.equal(entryTime(null, now), '');
});
