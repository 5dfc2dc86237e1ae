// The recovery journal: the text of every unsaved tab, untitled ones included, written to the
// journal store soon after each change, and removed once the tab is saved or closed. Each tab
// has one entry, replaced whenever the tab is written again. Typing only (re)starts a timer: a
// write starts after a short pause, and during steady typing at the latest `maxWaitMs` after
// the first change not yet written, so that a crash loses at most about a second of typing. The
// tab changed last is written first.
//
// After a crash the next start lists the entries of earlier runs and reopens each note once (the
// newest entry of a note; older ones are dropped). A reopened tab takes its entry over: its next
// write replaces it and its save or close removes it. A note whose file holds the entry's text
// comes back saved, and its entry goes.
import { journalPlan, parseRecord, textHash } from './journal_record.js';

export const JOURNAL_DELAY_MS = 200;
export const JOURNAL_MAX_WAIT_MS = 500;
// A write of a long note takes a while: the next one waits at least this many times as long,
// so that journaling never takes more than about a third of the time.
const WRITE_SPACING = 2;

function randomSession() {
  const bytes = new Uint8Array(6);
  globalThis.crypto.getRandomValues(bytes);
  return 's' + Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

// Entries { key, record } sorted as their tabs stood: a key is "<run>-<tab number>"; the runs
// by their earliest entry, and the tabs of a run by number.
function inTabOrder(entries) {
  const split = (key) => {
    const dash = key.lastIndexOf('-');
    const n = Number(key.slice(dash + 1));
    return dash > 0 && Number.isFinite(n) ? [key.slice(0, dash), n] : [key, 0];
  };
  const runStart = new Map();
  const rows = entries.map((entry) => {
    const [run, n] = split(entry.key);
    runStart.set(run, Math.min(runStart.get(run) ?? Infinity, entry.record.at));
    return { entry, run, n };
  });
  rows.sort((a, b) => runStart.get(a.run) - runStart.get(b.run) || (a.run < b.run ? -1 : a.run > b.run ? 1 : a.n - b.n));
  return rows.map((row) => row.entry);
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
    this.keys = new Map(); // tab id -> its entry's key, when taken over from an earlier run
    this.changedAt = new Map(); // tab id -> when it last changed (the newest is written first)
    this.lastWriteMs = 0; // how long the last flush took
    this.bases = new Map(); // tab id -> { text, hash }: fingerprint of the tab's disk text
    this.timer = null;
    this.firstChange = 0;
    this.running = null; // the flush under way
    this.again = false; // a change came while it ran
    this.failed = false; // the last write failed: said once until one succeeds
    this.stopped = false;
  }

  keyOf(id) {
    return this.keys.get(id) ?? `${this.session}-${id}`;
  }

  // Called on every change (an edit, a save, a closed tab): cheap, it only (re)starts the timer.
  // `tabId` names the tab that was edited; `soon` asks for a write without the pause (a tab
  // saved, closed or newly unsaved).
  schedule(tabId = null, soon = false) {
    if (this.stopped) return;
    const now = Date.now();
    if (tabId !== null) this.changedAt.set(tabId, now);
    if (this.timer === null) this.firstChange = now;
    else clearTimeout(this.timer);
    const longest = Math.max(this.maxWaitMs, this.lastWriteMs * WRITE_SPACING);
    const wait = Math.max(0, Math.min(soon ? 0 : this.delayMs, this.firstChange + longest - now));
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
      this.keys.delete(id);
    }
  }

  // Writes what changed and removes what is saved or closed. Answers once the store has it.
  flush() {
    clearTimeout(this.timer);
    this.timer = null;
    if (this.stopped) return Promise.resolve();
    if (this.running) {
      // Answers once what changed meanwhile is written as well.
      this.again = true;
      return this.running.then(() => this.flush());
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
    const started = Date.now();
    const { write, remove } = journalPlan(this.getTabs(), this.journaled, this.textOf);
    const changed = (tab) => this.changedAt.get(tab.id) ?? 0;
    write.sort((a, b) => changed(b) - changed(a));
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
        this.keys.delete(id);
        this.changedAt.delete(id);
      } catch (e) {
        console.error('journal entry not removed', e);
      }
    }
    this.lastWriteMs = Date.now() - started;
  }

  // Reopens the unsaved tabs of earlier runs. `open(record, dirty)` opens one as a tab and
  // answers it; `readDisk(path)` answers the file's text or null. Answers one item per tab
  // reopened unsaved: { tab, disk, changed } where `changed` tells that the file's text is no
  // longer the one the edits started from (`disk` holds it; null when the file cannot be read).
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
      .sort((a, b) => b.record.at - a.record.at);
    // One tab per note: the newest entry wins, older ones of the same note are dropped.
    const seen = new Set();
    const open1 = [];
    const superseded = [];
    for (const entry of earlier) {
      const { path, name, text } = entry.record;
      const note = path !== null ? `p:${path}` : `u:${name}:${textHash(text)}`;
      if (seen.has(note)) superseded.push(entry.key);
      else {
        seen.add(note);
        open1.push(entry);
      }
    }
    const restored = [];
    const done = [...superseded];
    for (const { key, record } of inTabOrder(open1)) {
      const disk = record.path ? await readDisk(record.path) : null;
      // The file holds what the entry holds (saved just before the end): nothing is unsaved.
      const saved = disk !== null && disk === record.text;
      let tab;
      try {
        tab = open(record, !saved);
      } catch (e) {
        console.error('journal entry not reopened', e);
        continue;
      }
      if (saved) {
        done.push(key);
        continue;
      }
      let changed = false;
      if (disk !== null) {
        changed = record.base === null || textHash(disk) !== record.base;
        // The file still holds what the edits started from: it is this tab's disk text again.
        if (!changed) tab.disk = disk;
      }
      if (record.base !== null && tab.disk == null) this.bases.set(tab.id, { text: null, hash: record.base });
      // The tab's entry is the one it came from: written over by its next change, removed when
      // it is saved or closed.
      this.keys.set(tab.id, key);
      this.journaled.set(tab.id, { doc: this.textOf(tab), name: tab.name, path: tab.path });
      restored.push({ tab, disk, changed });
    }
    for (const key of done) {
      try {
        await this.store.remove(key);
      } catch (e) {
        console.error('old journal entry not removed', e);
      }
    }
    // A tab changed while the others were reopened (or renamed by `open`) is written now.
    if (restored.length > 0) this.schedule(null, true);
    return restored;
  }
}
