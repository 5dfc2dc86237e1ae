// The recovery journal: the text of every unsaved tab, untitled ones included, written to the
// journal store shortly after each change, and removed once the tab is saved or closed. Typing
// only restarts a timer; the records are built and written after a pause (or at the latest
// `maxWaitMs` after the first unjournaled change), one flush at a time.
//
// After a crash the next start lists the entries of earlier runs, reopens them as unsaved tabs
// with their names and paths, journals them afresh under this run's keys and only then removes
// the old entries.
import { journalPlan, parseRecord, textHash } from './journal_record.js';

export const JOURNAL_DELAY_MS = 800;
export const JOURNAL_MAX_WAIT_MS = 5000;

function randomSession() {
  const bytes = new Uint8Array(6);
  globalThis.crypto.getRandomValues(bytes);
  return 's' + Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

export class RecoveryJournal {
  // store: { write(key, content), list() -> [{ key, content }], remove(key) } (promises);
  // getTabs() -> the open tab records; onError(message) for a failed write (shown to the user).
  // The store writes entries (see journal_encoding.js) with writeRecord(key, entry), encoding them
  // itself. textOf(tab) answers the tab's text as a string or as the editor's document (which
  // has sliceString(from, to) and length); a new document is a new text.
  constructor({
    store,
    getTabs,
    textOf = (tab) => tab.doc,
    onError = () => {},
    session = randomSession(),
    delayMs = JOURNAL_DELAY_MS,
    maxWaitMs = JOURNAL_MAX_WAIT_MS,
  }) {
    this.store = store;
    this.getTabs = getTabs;
    this.textOf = textOf;
    this.onError = onError;
    this.session = session;
    this.delayMs = delayMs;
    this.maxWaitMs = maxWaitMs;
    this.journaled = new Map(); // tab id -> { doc, name, path } as last written (doc: see textOf)
    this.bases = new Map(); // tab id -> { text, hash }: fingerprint of the tab's disk text
    this.timer = null;
    this.firstChange = 0;
    this.running = null; // the flush under way
    this.again = false; // a change came while it ran
    this.failed = false; // the last write failed: said once until one succeeds
    this.stopped = false;
  }

  keyOf(id) {
    return `${this.session}-${id}`;
  }

  // Called on every change (an edit, a save, a closed tab): cheap, it only (re)starts the timer.
  schedule() {
    if (this.stopped) return;
    const now = Date.now();
    if (this.timer === null) this.firstChange = now;
    else clearTimeout(this.timer);
    const wait = Math.max(0, Math.min(this.delayMs, this.firstChange + this.maxWaitMs - now));
    this.timer = setTimeout(() => {
      this.timer = null;
      this.flush();
    }, wait);
  }

  // The fingerprint of the text the tab's edits started from, or null when unknown.
  baseOf(tab) {
    if (typeof tab.disk !== 'string') return this.bases.get(tab.id)?.hash ?? null;
    const known = this.bases.get(tab.id);
    if (known && known.text === tab.disk) return known.hash;
    const hash = textHash(tab.disk);
    this.bases.set(tab.id, { text: tab.disk, hash });
    return hash;
  }

  // No more writes from this run (the user quit without saving).
  stop() {
    this.stopped = true;
    clearTimeout(this.timer);
    this.timer = null;
  }

  resume() {
    this.stopped = false;
  }

  // Removes every entry this run wrote, after any write under way.
  async clear() {
    if (this.running) await this.running.catch(() => {});
    for (const id of [...this.journaled.keys()]) {
      await this.store.remove(this.keyOf(id));
      this.journaled.delete(id);
    }
  }

  // Writes what changed and removes what is saved or closed. Answers once the store has it.
  flush() {
    clearTimeout(this.timer);
    this.timer = null;
    if (this.stopped) return Promise.resolve();
    if (this.running) {
      this.again = true;
      return this.running;
    }
    this.running = this.flushOnce().finally(() => {
      this.running = null;
      if (this.again) {
        this.again = false;
        this.schedule();
      }
    });
    return this.running;
  }

  async flushOnce() {
    const { write, remove } = journalPlan(this.getTabs(), this.journaled, this.textOf);
    for (const tab of write) {
      const text = this.textOf(tab);
      const state = { doc: text, name: tab.name, path: tab.path };
      const entry = {
        name: tab.name,
        path: tab.path ?? null,
        // A document is read by the store a piece at a time, never made into one string here.
        text,
        base: this.baseOf(tab),
        at: Date.now(),
      };
      const key = this.keyOf(tab.id);
      try {
        await this.store.writeRecord(key, entry);
        this.journaled.set(tab.id, state);
        this.failed = false;
      } catch (e) {
        if (!this.failed) this.onError(typeof e === 'string' ? e : e?.message ?? String(e));
        this.failed = true;
      }
    }
    for (const id of remove) {
      try {
        await this.store.remove(this.keyOf(id));
        this.journaled.delete(id);
        this.bases.delete(id);
      } catch (e) {
        console.error('journal entry not removed', e);
      }
    }
  }

  // Reopens the unsaved tabs of earlier runs. `open(record)` opens one as an unsaved tab and
  // answers it; `readDisk(path)` answers the file's text or null. Answers one item per reopened
  // tab: { tab, disk, changed } where `changed` tells that the file's text is no longer the one
  // the edits started from (`disk` holds it; null when the file cannot be read).
  async restore({ open, readDisk }) {
    let entries;
    try {
      entries = await this.store.list();
    } catch (e) {
      this.onError(typeof e === 'string' ? e : e?.message ?? String(e));
      return [];
    }
    const earlier = (Array.isArray(entries) ? entries : [])
      .filter((e) => e && typeof e.key === 'string' && !e.key.startsWith(`${this.session}-`))
      .map((e) => ({ key: e.key, record: parseRecord(e.content) }))
      // Entries this page cannot read stay where they are, for a later version or by hand.
      .filter((e) => e.record !== null)
      .sort((a, b) => a.record.at - b.record.at);
    const restored = [];
    for (const { record } of earlier) {
      const tab = open(record);
      let disk = null;
      let changed = false;
      if (record.path) {
        disk = await readDisk(record.path);
        if (disk !== null) {
          changed = record.base === null || textHash(disk) !== record.base;
          // The file still holds what the edits started from: it is this tab's disk text again.
          if (!changed) tab.disk = disk;
        }
      }
      if (record.base !== null && tab.disk == null) this.bases.set(tab.id, { text: null, hash: record.base });
      restored.push({ tab, disk, changed });
    }
    if (earlier.length > 0) {
      await this.flush();
      // The old entries go only once every reopened tab is journaled again.
      const safe = restored.every(({ tab }) => this.journaled.get(tab.id)?.doc === this.textOf(tab) || !tab.dirty);
      if (safe) {
        for (const { key } of earlier) {
          try {
            await this.store.remove(key);
          } catch (e) {
            console.error('old journal entry not removed', e);
          }
        }
      }
    }
    return restored;
  }
}
