// The journal's entries written from the editor's document, and their encoding off the page's
// thread (a worker stood in for by a message port), with every way the worker can fail.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Text } from '@codemirror/state';
import { RecoveryJournal } from '../../src/renderer/recovery/recovery_journal.js';
import { parseRecord } from '../../src/renderer/recovery/journal_record.js';
import { JournalEncoder } from '../../src/renderer/recovery/journal_encoder.js';
import { writeArgsJson } from '../../src/renderer/recovery/journal_encoding.js';

const ENTRY = { name: '日记.md', path: '/n/日记.md', text: ['第一行 "引号"', '', '第三行\\'], base: 'abc', at: 7 };

test('a tab held as the editor document is journaled from its lines, without reading its text as one string', async () => {
  const written = new Map();
  const store = {
    async writeRecord(key, entry) {
      written.set(key, parseRecord(JSON.parse(writeArgsJson(key, entry)).content));
    },
  };
  let doc = Text.of(['# 标题', '', '正文']);
  let reads = 0;
  const tab = { id: 1, name: 'a.md', path: null, dirty: true, epub: null, disk: null, get doc() { reads++; return doc.toString(); } };
  const journal = new RecoveryJournal({ store, getTabs: () => [tab], session: 's', textOf: () => doc });
  await journal.flush();
  assert.equal(written.get('s-1').text, '# 标题\n\n正文');
  // The same document is not written again; a new one is.
  written.clear();
  await journal.flush();
  assert.equal(written.size, 0);
  doc = doc.replace(doc.length, doc.length, Text.of(['', '新的一行']));
  await journal.flush();
  assert.equal(written.get('s-1').text, '# 标题\n\n正文\n新的一行');
  assert.equal(reads, 0, 'the whole text is never made on the page');
});

// A worker that answers as the real one does, through a message port (a task later), unless told
// to fail in one of the ways a worker can.
function portWorker(mode = 'answers') {
  const channel = new MessageChannel();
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
      channel.port2.postMessage(mode === 'answers' ? { id: data.id, args: writeArgsJson(data.key, data.entry) } : { id: data.id, error: 'boom' });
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
  const expected = writeArgsJson('k', ENTRY);
  assert.deepEqual(parseRecord(JSON.parse(expected).content), { ...ENTRY, text: '第一行 "引号"\n\n第三行\\' });
  for (const mode of ['answers', 'reports an error', 'errors', 'throws', 'silent', 'cannot start']) {
    await t.test(mode, async () => {
      const worker = portWorker(mode);
      const encoder = new JournalEncoder({
        makeWorker: () => {
          if (mode === 'cannot start') throw new Error('workers are not allowed');
          return worker;
        },
        waitMs: 20,
      });
      const first = await encoder.encode('k', ENTRY);
      assert.equal(first, expected);
      const second = await encoder.encode('k', { ...ENTRY, at: 8 });
      assert.equal(second, writeArgsJson('k', { ...ENTRY, at: 8 }));
      const givenUp = !['answers', 'reports an error'].includes(mode);
      assert.equal(encoder.broken, givenUp);
      // A worker given up is asked nothing more and is stopped.
      if (givenUp && mode !== 'cannot start') {
        assert.equal(worker.posted, 1);
        assert.equal(worker.terminated, true);
      }
      worker.terminate();
    });
  }
});
