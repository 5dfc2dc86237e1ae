// The recovery journal with a store in memory and the clock in the test's hands.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { RecoveryJournal, JOURNAL_DELAY_MS, JOURNAL_MAX_WAIT_MS } from '../../../src/renderer/recovery/recovery_journal.js';
import { journalRecord, parseRecord, textHash } from '../../../src/renderer/recovery/journal_record.js';
import { entryRecord } from '../../../src/renderer/recovery/journal_encoding.js';

const flush = () => new Promise((r) => setImmediate(r));

function memoryStore({ failWrites = 0 } = {}) {
  const entries = new Map();
  const log = [];
  let failures = failWrites;
  return {
    entries,
    log,
    async writeRecord(key, entry) {
      if (failures > 0) {
        failures--;
        throw '恢复记录失败: No space left on device (os error 28)';
      }
      log.push(['write', key]);
      entries.set(key, entryRecord(entry));
    },
    async list() {
      return [...entries].map(([key, content]) => ({ key, content }));
    },
    async remove(key) {
      log.push(['remove', key]);
      entries.delete(key);
    },
  };
}

const tab = (id, doc, extra = {}) => ({ id, name: `t${id}.md`, path: `/n/t${id}.md`, doc, dirty: true, epub: null, disk: null, ...extra });

test('unsaved tabs are journaled after a pause in typing, and removed once saved or closed', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout', 'Date'] });
  const store = memoryStore();
  const tabs = [tab(1, 'a'), tab(2, '', { name: '未命名', path: null }), tab(3, 'clean', { dirty: false })];
  const journal = new RecoveryJournal({ store, getTabs: () => tabs, session: 'sA' });
  for (const text of ['a1', 'a12', 'a123']) {
    tabs[0].doc = text;
    journal.schedule();
    t.mock.timers.tick(JOURNAL_DELAY_MS - 1);
  }
  await flush();
  assert.deepEqual(store.log, [], 'nothing is written while typing goes on');
  t.mock.timers.tick(1);
  await flush();
  assert.deepEqual(store.log, [['write', 'sA-1'], ['write', 'sA-2']], 'untitled tabs too; clean tabs never');
  assert.deepEqual(parseRecord(store.entries.get('sA-1')), { name: 't1.md', path: '/n/t1.md', text: 'a123', base: null, at: JOURNAL_DELAY_MS * 3 - 2 });
  assert.deepEqual(parseRecord(store.entries.get('sA-2')).name, '未命名');

  // Nothing changed: a new flush writes nothing. Then tab 1 is saved and tab 2 closed.
  await journal.flush();
  tabs[0].dirty = false;
  tabs.splice(1, 1);
  journal.schedule();
  t.mock.timers.tick(JOURNAL_DELAY_MS);
  await flush();
  assert.deepEqual(store.log.slice(2), [['remove', 'sA-1'], ['remove', 'sA-2']]);
  assert.equal(store.entries.size, 0);
});

test('typing without a pause is still journaled within the longest wait', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout', 'Date'] });
  const store = memoryStore();
  const tabs = [tab(1, '')];
  const journal = new RecoveryJournal({ store, getTabs: () => tabs, session: 'sB' });
  for (let elapsed = 0; elapsed < JOURNAL_MAX_WAIT_MS + 200; elapsed += 100) {
    tabs[0].doc += 'x';
    journal.schedule();
    t.mock.timers.tick(100);
  }
  await flush();
  assert.equal(store.log.length, 1);
});

test('a failed write is said once; the text is written by the next flush', async () => {
  const store = memoryStore({ failWrites: 2 });
  const errors = [];
  const tabs = [tab(1, 'words')];
  const journal = new RecoveryJournal({ store, getTabs: () => tabs, session: 'sC', onError: (m) => errors.push(m) });
  await journal.flush();
  await journal.flush();
  assert.deepEqual(errors, ['恢复记录失败: No space left on device (os error 28)']);
  assert.equal(store.entries.size, 0);
  await journal.flush();
  assert.equal(parseRecord(store.entries.get('sC-1')).text, 'words');
});

test('a flush asked for while one runs runs again afterwards with the newest text', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  let release;
  const written = [];
  const store = { ...memoryStore(), writeRecord: (key, entry) => new Promise((r) => { written.push(parseRecord(entryRecord(entry)).text); release = r; }) };
  const tabs = [tab(1, 'one')];
  const journal = new RecoveryJournal({ store, getTabs: () => tabs, session: 'sD' });
  const first = journal.flush();
  tabs[0].doc = 'one two';
  journal.flush();
  release();
  await first;
  t.mock.timers.tick(JOURNAL_DELAY_MS);
  await flush();
  release();
  await flush();
  assert.deepEqual(written, ['one', 'one two']);
});

test('restore reopens earlier runs’ tabs, flags files changed on disk, then drops the old entries', async () => {
  const store = memoryStore();
  const record = (t, base, at) => journalRecord(t, base, at);
  store.entries.set('old-1', record({ name: 'same.md', path: '/n/same.md', doc: 'edited same' }, textHash('disk same'), 1));
  store.entries.set('old-2', record({ name: 'moved.md', path: '/n/moved.md', doc: 'edited moved' }, textHash('before'), 2));
  store.entries.set('old-3', record({ name: '未命名', path: null, doc: 'draft' }, null, 3));
  store.entries.set('old-4', record({ name: 'gone.md', path: '/n/gone.md', doc: 'kept' }, textHash('x'), 4));
  store.entries.set('old-bad', '{"v": 99}');
  const disk = { '/n/same.md': 'disk same', '/n/moved.md': 'changed by another program' };

  const tabs = [];
  const journal = new RecoveryJournal({ store, getTabs: () => tabs, session: 'sNew' });
  let nextId = 10;
  const restored = await journal.restore({
    open: (r) => {
      const t = { id: nextId++, name: r.name, path: r.path, doc: r.text, dirty: true, epub: null, disk: null };
      tabs.push(t);
      return t;
    },
    readDisk: async (p) => disk[p] ?? null,
  });
  assert.deepEqual(
    restored.map(({ tab: t, disk: d, changed }) => [t.name, t.path, t.doc, t.dirty, d, changed]),
    [
      ['same.md', '/n/same.md', 'edited same', true, 'disk same', false],
      ['moved.md', '/n/moved.md', 'edited moved', true, 'changed by another program', true],
      ['未命名', null, 'draft', true, null, false],
      ['gone.md', '/n/gone.md', 'kept', true, null, false],
    ],
  );
  assert.equal(tabs[0].disk, 'disk same', 'the file still holds what the edits started from');
  // Journaled again under this run's keys, with the same base; the old entries are gone, the
  // unreadable one stays.
  assert.deepEqual([...store.entries.keys()].sort(), ['old-bad', 'sNew-10', 'sNew-11', 'sNew-12', 'sNew-13']);
  assert.equal(parseRecord(store.entries.get('sNew-11')).base, textHash('before'));
  const firstRemove = store.log.findIndex(([op]) => op === 'remove');
  assert.ok(store.log.slice(0, firstRemove).filter(([op]) => op === 'write').length === 4, 'writes come first');
});

test('restore keeps the old entries when the reopened tabs cannot be journaled again', async () => {
  const store = memoryStore({ failWrites: 1 });
  store.entries.set('old-1', journalRecord({ name: 'a.md', path: null, doc: 'draft' }, null, 1));
  const tabs = [];
  const journal = new RecoveryJournal({ store, getTabs: () => tabs, session: 'sNew', onError() {} });
  await journal.restore({
    open: (r) => {
      const t = { id: 1, name: r.name, path: r.path, doc: r.text, dirty: true, epub: null, disk: null };
      tabs.push(t);
      return t;
    },
    readDisk: async () => null,
  });
  assert.ok(store.entries.has('old-1'));
});

test('records that do not parse are refused, never thrown', () => {
  for (const bad of ['', 'nope', 'null', '[]', '{"v":1}', '{"v":1,"text":5}', '{"v":2,"text":"x"}']) {
    assert.equal(parseRecord(bad), null, bad);
  }
  assert.deepEqual(parseRecord('{"v":1,"text":"x","name":"","path":7,"base":3,"at":"x"}'), { name: null, path: null, text: 'x', base: null, at: 0 });
});
