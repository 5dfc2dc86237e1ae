// The journal's entries written from the editor's document, and their encoding off the page's
// thread (a worker stood in for by a message port), with every way the worker can fail.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Text } from '@codemirror/state';
import { RecoveryJournal } from '../../../src/renderer/recovery/recovery_journal.js';
import { parseRecord } from '../../../src/renderer/recovery/journal_record.js';
import { JournalEncoder } from '../../../src/renderer/recovery/journal_encoder.js';
import { entryRecord, writeRequests } from '../../../src/renderer/recovery/journal_encoding.js';
import { journalStore } from '../../../src/renderer/recovery/journal_store.js';
import { encoderWorker, pieceCount, PIECE_CHARS } from '../../../src/renderer/recovery/journal_encoder_protocol.js';

// The record a list of requests writes, as the host gathers it.
function written(requests) {
  const [first] = requests;
  if (first.cmd === 'recovery_write') return JSON.parse(first.args).content;
  return requests.map((r) => JSON.parse(r.args).content).join('');
}

const ENTRY = { name: '日记.md', path: '/n/日记.md', text: '第一行 "引号"\n\n第三行\\', base: 'abc', at: 7 };

test('a tab held as the editor document is journaled from its lines, without reading its text as one string', async () => {
  const writes = new Map();
  const store = {
    async writeRecord(key, entry) {
      writes.set(key, parseRecord(entryRecord(entry)));
    },
  };
  let doc = Text.of(['# 标题', '', '正文']);
  let reads = 0;
  const tab = { id: 1, name: 'a.md', path: null, dirty: true, epub: null, disk: null, get doc() { reads++; return doc.toString(); } };
  const journal = new RecoveryJournal({ store, getTabs: () => [tab], session: 's', textOf: () => doc });
  await journal.flush();
  assert.equal(writes.get('s-1').text, '# 标题\n\n正文');
  // The same document is not written again; a new one is.
  writes.clear();
  await journal.flush();
  assert.equal(writes.size, 0);
  doc = doc.replace(doc.length, doc.length, Text.of(['', '新的一行']));
  await journal.flush();
  assert.equal(writes.get('s-1').text, '# 标题\n\n正文\n新的一行');
  assert.equal(reads, 0, 'the whole text is never made on the page');
});

// A worker that answers as the real one does (its own message handling, through a message port,
// a task later), unless told to fail in one of the ways a worker can.
function portWorker(mode = 'answers') {
  const channel = new MessageChannel();
  const handle = encoderWorker((m) => channel.port2.postMessage(m));
  const worker = {
    posted: 0,
    terminated: false,
    onmessage: null,
    onerror: null,
    postMessage(data) {
      this.posted++;
      if (mode === 'throws') throw new Error('DataCloneError');
      if (mode === 'silent') return;
      if (mode === 'errors') return setTimeout(() => worker.onerror?.({ message: 'script failed to load' }), 0);
      if (mode === 'answers') return handle(structuredClone(data));
      if (data.piece === undefined) channel.port2.postMessage({ id: data.id, error: 'boom' });
    },
    terminate() {
      this.terminated = true;
      channel.port1.close();
    },
  };
  channel.port1.onmessage = ({ data }) => worker.onmessage?.({ data });
  channel.port1.unref?.();
  return worker;
}

test('the encoder answers what the page would encode, whatever becomes of its worker', async (t) => {
  const expected = writeRequests('k', ENTRY);
  assert.deepEqual(parseRecord(written(expected)), { ...ENTRY, text: '第一行 "引号"\n\n第三行\\' });
  for (const mode of ['answers', 'reports an error', 'errors', 'throws', 'silent', 'cannot start']) {
    await t.test(mode, async () => {
      const worker = portWorker(mode);
      const encoder = new JournalEncoder({
        makeWorker: () => {
          if (mode === 'cannot start') throw new Error('workers are not allowed');
          return worker;
        },
        // Only the silent worker is waited out; every other worker answers or fails by itself,
        // so its wait is long enough never to decide the outcome on a busy machine.
        waitMs: mode === 'silent' ? 20 : 600_000,
      });
      const first = await encoder.encode('k', ENTRY);
      assert.deepEqual(first, expected);
      const posted = worker.posted;
      const second = await encoder.encode('k', { ...ENTRY, at: 8 });
      assert.deepEqual(second, writeRequests('k', { ...ENTRY, at: 8 }));
      const givenUp = !['answers', 'reports an error'].includes(mode);
      assert.equal(encoder.broken, givenUp);
      assert.equal(encoder.answered, mode === 'answers' ? 2 : 0);
      // A worker given up is asked nothing more and is stopped.
      if (givenUp && mode !== 'cannot start') {
        assert.equal(worker.posted, posted);
        assert.equal(worker.terminated, true);
      }
      worker.terminate();
    });
  }
});

test('a long document goes to the worker a piece per task and comes back as the parts of its record', async () => {
  // Pieces are cut by length: the first cut falls inside a surrogate pair.
  const lines = ['a'.repeat(PIECE_CHARS - 1) + '😀', ...Array.from({ length: 20_000 }, (_, i) => `第 ${i} 行 😀 text`)];
  const doc = Text.of(lines);
  const string = lines.join('\n');
  assert.ok(pieceCount(doc.length) >= 3);
  const worker = portWorker('answers');
  const beats = [];
  let count = 0;
  const beat = new MessageChannel();
  beat.port1.onmessage = () => {
    count++;
    if (count < 10_000) beat.port2.postMessage(null);
  };
  beat.port2.postMessage(null);
  const post = worker.postMessage.bind(worker);
  worker.postMessage = (data) => {
    if (data.piece !== undefined) beats.push(count);
    return post(data);
  };
  const encoder = new JournalEncoder({ makeWorker: () => worker, waitMs: 5000 });
  const entry = { name: 'long.md', path: '/n/long.md', text: doc, base: null, at: 3 };
  const requests = await encoder.encode('k', entry);
  count = 10_000;
  beat.port1.close();
  worker.terminate();
  assert.deepEqual(requests, writeRequests('k', { ...entry, text: string }));
  assert.equal(beats.length, pieceCount(doc.length));
  assert.ok(beats.every((b, i) => i === 0 || b > beats[i - 1]), `other tasks ran between the pieces: ${beats}`);
});

test('a long record goes in parts that the host joins back into the record, no character split', () => {
  // "😀" is a surrogate pair; with parts of 10 units some cuts fall inside one and are moved.
  const entry = { name: 'a.md', path: null, text: '😀'.repeat(40) + '字'.repeat(13), base: null, at: 1 };
  const record = entryRecord(entry);
  for (const partChars of [10, 11, 64, record.length - 1, record.length, 1 << 20]) {
    const requests = writeRequests('k', entry, partChars);
    assert.equal(written(requests), record, `parts of ${partChars}`);
    if (record.length <= partChars) {
      assert.deepEqual(requests.map((r) => r.cmd), ['recovery_write']);
      continue;
    }
    const parts = requests.map((r) => JSON.parse(r.args));
    assert.ok(requests.every((r) => r.cmd === 'recovery_write_part'));
    assert.deepEqual(parts.map((p) => p.index), parts.map((_, i) => i));
    assert.ok(parts.every((p) => p.count === parts.length && p.key === 'k' && p.content.length <= partChars));
    // JSON.stringify writes a lone surrogate as an escape; none may appear.
    assert.ok(requests.every((r) => !/\\ud[89ab]/i.test(r.args)), `parts of ${partChars} split a pair`);
  }
});

test("the host's store sends a long entry's parts in order, each after the last was answered, and stops at a failure", async () => {
  const entry = { name: 'a.md', path: null, text: 'x'.repeat(300_000), base: null, at: 1 };
  const expected = writeRequests('k', entry);
  assert.ok(expected.length >= 3);
  for (const failAt of [null, 1]) {
    const sent = [];
    let inFlight = 0;
    const win = {
      scrivletHost: {
        invoke: async () => null,
        async invokeEncoded(cmd, args) {
          assert.equal(inFlight, 0, 'one part at a time');
          inFlight++;
          await new Promise((r) => setTimeout(r, 1));
          inFlight--;
          sent.push({ cmd, args });
          if (sent.length - 1 === failAt) throw '恢复记录失败: part 1 came where part 0 was expected';
          return null;
        },
      },
    };
    const store = journalStore(win, new JournalEncoder({ makeWorker: null }));
    if (failAt === null) {
      await store.writeRecord('k', entry);
      assert.deepEqual(sent, expected);
    } else {
      await assert.rejects(store.writeRecord('k', entry), /恢复记录失败/);
      assert.equal(sent.length, failAt + 1, 'nothing is sent after a failed part');
    }
  }
});
