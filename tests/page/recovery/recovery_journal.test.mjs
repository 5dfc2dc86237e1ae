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

test('unsaved tabs are journaled after a short pause in typing, and removed once saved or closed', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout', 'Date'] });
  const store = memoryStore();
  const tabs = [tab(1, 'a'), tab(2, '', { name: '未命名', path: null }), tab(3, 'clean', { dirty: false })];
  const journal = new RecoveryJournal({ store, getTabs: () => tabs, session: 'sA' });
  tabs[0].doc = 'a1';
  journal.schedule(1);
  t.mock.timers.tick(JOURNAL_DELAY_MS - 1);
  await flush();
  assert.deepEqual(store.log, [], 'nothing is written before the pause');
  t.mock.timers.tick(1);
  await flush();
  assert.deepEqual(store.log, [['write', 'sA-1'], ['write', 'sA-2']], 'untitled tabs too; clean tabs never');
  assert.deepEqual(parseRecord(store.entries.get('sA-1')), { name: 't1.md', path: '/n/t1.md', text: 'a1', base: null, at: JOURNAL_DELAY_MS });
  assert.deepEqual(parseRecord(store.entries.get('sA-2')).name, '未命名');

  // Nothing changed: a new flush writes nothing. A tab saved or closed loses its entry at once.
  await journal.flush();
  tabs[0].dirty = false;
  tabs.splice(1, 1);
  journal.schedule(null, true);
  t.mock.timers.tick(0);
  await flush();
  assert.deepEqual(store.log.slice(2), [['remove', 'sA-1'], ['remove', 'sA-2']]);
  assert.equal(store.entries.size, 0);
});

test('steady typing is journaled at least every longest wait, the tab typed in last first', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout', 'Date'] });
  const store = memoryStore();
  const tabs = [tab(1, ''), tab(2, '')];
  const journal = new RecoveryJournal({ store, getTabs: () => tabs, session: 'sB' });
  const writesAt = [];
  const write = store.writeRecord;
  store.writeRecord = async (key, entry) => {
    writesAt.push([Date.now(), key]);
    return write(key, entry);
  };
  tabs[0].doc = 'x';
  journal.schedule(1);
  for (let elapsed = 0; elapsed < 4 * JOURNAL_MAX_WAIT_MS; elapsed += 50) {
    tabs[1].doc += 'y';
    journal.schedule(2);
    t.mock.timers.tick(50);
    await flush();
  }
  assert.deepEqual(writesAt[0], [JOURNAL_MAX_WAIT_MS, 'sB-2'], 'the tab typed in last goes first');
  const ofTab2 = writesAt.filter(([, key]) => key === 'sB-2').map(([at]) => at);
  for (let i = 1; i < ofTab2.length; i++) assert.ok(ofTab2[i] - ofTab2[i - 1] <= JOURNAL_MAX_WAIT_MS + 50, `${ofTab2}`);
  assert.ok(ofTab2.length >= 3, `${ofTab2}`);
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

function restoring(store, session, disk = {}) {
  const tabs = [];
  const journal = new RecoveryJournal({ store, getTabs: () => tabs, session });
  let nextId = 10;
  const restore = () =>
    journal.restore({
      open: (r, dirty) => {
        const t = { id: nextId++, name: r.name ?? '未命名', path: r.path, doc: r.text, dirty, epub: null, disk: dirty ? null : r.text };
        tabs.push(t);
        return t;
      },
      readDisk: async (p) => disk[p] ?? null,
    });
  return { tabs, journal, restore };
}

test('restore reopens each note once, flags files changed on disk, and the tabs take their entries over', async () => {
  const store = memoryStore();
  const record = (t, base, at) => journalRecord(t, base, at);
  store.entries.set('old-1', record({ name: 'same.md', path: '/n/same.md', doc: 'edited same' }, textHash('disk same'), 1));
  store.entries.set('old-2', record({ name: 'moved.md', path: '/n/moved.md', doc: 'edited moved' }, textHash('before'), 2));
  store.entries.set('old-3', record({ name: '未命名', path: null, doc: 'draft' }, null, 3));
  store.entries.set('old-4', record({ name: 'gone.md', path: '/n/gone.md', doc: 'kept' }, textHash('x'), 4));
  store.entries.set('older-4', record({ name: 'gone.md', path: '/n/gone.md', doc: 'kep' }, textHash('x'), 0));
  store.entries.set('old-5', record({ name: 'saved.md', path: '/n/saved.md', doc: 'saved text' }, textHash('before'), 5));
  store.entries.set('old-6', record({ name: 'passwd', path: '../../etc/passwd', doc: 'crafted' }, null, 6));
  store.entries.set('old-bad', '{"v": 99}');
  const disk = { '/n/same.md': 'disk same', '/n/moved.md': 'changed by another program', '/n/saved.md': 'saved text', '../../etc/passwd': 'secret' };
  const { tabs, journal, restore } = restoring(store, 'sNew', disk);
  const restored = await restore();
  assert.deepEqual(
    restored.map(({ tab: t, disk: d, changed }) => [t.name, t.path, t.doc, t.dirty, d, changed]),
    [
      ['same.md', '/n/same.md', 'edited same', true, 'disk same', false],
      ['moved.md', '/n/moved.md', 'edited moved', true, 'changed by another program', true],
      ['未命名', null, 'draft', true, null, false],
      ['gone.md', '/n/gone.md', 'kept', true, null, false],
      // A relative path is never read: the text comes back untitled.
      ['passwd', null, 'crafted', true, null, false],
    ],
  );
  assert.equal(tabs[0].disk, 'disk same', 'the file still holds what the edits started from');
  // The note saved just before the end comes back saved; its entry and the older one of
  // gone.md are gone; the others stay as they are, nothing is written again.
  assert.deepEqual(tabs.map((t) => [t.name, t.dirty]).find(([n]) => n === 'saved.md'), ['saved.md', false]);
  assert.deepEqual([...store.entries.keys()].sort(), ['old-1', 'old-2', 'old-3', 'old-4', 'old-6', 'old-bad']);
  assert.equal(store.log.filter(([op]) => op === 'write').length, 0);

  // Edited at once, the tab writes over its own entry; saved or closed, the entry goes.
  tabs[0].doc = 'edited same, more';
  await journal.flush();
  assert.equal(parseRecord(store.entries.get('old-1')).text, 'edited same, more');
  assert.equal(parseRecord(store.entries.get('old-2')).base, textHash('before'));
  for (const t of tabs) t.dirty = false;
  await journal.flush();
  assert.deepEqual([...store.entries.keys()], ['old-bad']);
  // The next start finds nothing to restore.
  const again = restoring(store, 'sThird', disk);
  assert.deepEqual(await again.restore(), []);
});

test('records that do not parse are refused, never thrown', () => {
  for (const bad of ['', 'nope', 'null', '[]', '{"v":1}', '{"v":1,"text":5}', '{"v":2,"text":"x"}']) {
    assert.equal(parseRecord(bad), null, bad);
  }
  assert.deepEqual(parseRecord('{"v":1,"text":"x","name":"","path":7,"base":3,"at":"x"}'), { name: null, path: null, text: 'x', base: null, at: 0 });
  for (const path of ['notes/a.md', '../a.md', '~/a.md', '']) assert.equal(parseRecord(JSON.stringify({ v: 1, text: 'x', path })).path, null, path);
});
