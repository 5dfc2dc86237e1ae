// The clipboard history and its trash, kept in local storage under "dbe-clipboard-v1": capture
// rules, list operations, and saving within a size budget. No DOM here.
//
// The whole origin shares one local-storage allowance (a few megabytes) with the settings and
// the virtual folders. The history keeps its stored JSON under BUDGET_UNITS UTF-16 units, well
// under that allowance, by dropping the oldest entries before writing, so the small stores can
// always save. A write that fails anyway leaves the lists in memory as they are.

export const CLIPBOARD_KEY = 'dbe-clipboard-v1';
// An unreadable stored value is moved here before the history starts empty.
export const CLIPBOARD_BACKUP_KEY = 'dbe-clipboard-v1.unreadable';

export const MAX_ITEMS = 200;
export const MAX_TRASH = 100;
export const MAX_TEXT = 20000;
export const BUDGET_UNITS = 1_000_000;

const SOURCES = ['clipboard', 'editor'];

// The first `max` UTF-16 units of `text`, one shorter when the cut would split a surrogate pair.
export function cutText(text, max = MAX_TEXT) {
  if (text.length <= max) return text;
  const last = text.charCodeAt(max - 1);
  return text.slice(0, last >= 0xd800 && last <= 0xdbff ? max - 1 : max);
}

// The capture time in base 36 and up to five random base-36 characters.
export function newId(now, random = Math.random) {
  return now.toString(36) + random().toString(36).slice(2, 7);
}

export function makeEntry(text, source, now, random = Math.random) {
  const stored = cutText(text);
  return {
    id: newId(now, random),
    text: stored,
    truncated: stored.length < text.length,
    size: text.length,
    time: now,
    pinned: false,
    source,
  };
}

const isCount = (v) => Number.isInteger(v) && v >= 0;
const isTime = (v) => typeof v === 'number' && Number.isFinite(v) && v >= 0;

// A stored entry in its sound shape, or null when it holds no text. Unknown fields are dropped.
export function normaliseEntry(raw, inTrash) {
  if (!raw || typeof raw !== 'object' || typeof raw.text !== 'string' || raw.text === '') return null;
  const text = cutText(raw.text);
  const size = isCount(raw.size) && raw.size >= raw.text.length ? raw.size : raw.text.length;
  const entry = {
    id: typeof raw.id === 'string' && raw.id !== '' ? raw.id : '',
    text,
    truncated: raw.truncated === true || text.length < raw.text.length,
    size,
    time: isTime(raw.time) ? raw.time : null,
    pinned: raw.pinned === true,
    source: SOURCES.includes(raw.source) ? raw.source : 'clipboard',
  };
  if (inTrash) entry.deletedAt = isTime(raw.deletedAt) ? raw.deletedAt : null;
  return entry;
}

// Parses a stored value. `sound` is false when anything in it had to be dropped or repaired,
// so that the caller keeps the original text aside before overwriting it.
export function parseStore(raw) {
  if (raw == null) return { items: [], trash: [], sound: true };
  let data;
  try {
    data = JSON.parse(raw);
  } catch {
    return { items: [], trash: [], sound: false };
  }
  if (!data || typeof data !== 'object' || Array.isArray(data)) return { items: [], trash: [], sound: false };
  let sound = true;
  const seen = new Set();
  const list = (field, inTrash) => {
    const value = data[field];
    if (value === undefined) return [];
    if (!Array.isArray(value)) {
      sound = false;
      return [];
    }
    const out = [];
    for (const raw of value) {
      const entry = normaliseEntry(raw, inTrash);
      if (!entry) {
        sound = false;
        continue;
      }
      if (!entry.id || seen.has(entry.id)) entry.id = `${newId(entry.time ?? 0)}${seen.size.toString(36)}`;
      seen.add(entry.id);
      out.push(entry);
    }
    return out;
  };
  const items = list('items', false);
  const trash = list('trash', true);
  return { items, trash, sound };
}

// UTF-8 length of a text, as the statistics line reports it.
export function utf8Bytes(text) {
  let n = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0x80) n += 1;
    else if (c < 0x800) n += 2;
    else if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.length) {
      const d = text.charCodeAt(i + 1);
      if (d >= 0xdc00 && d <= 0xdfff) {
        n += 4;
        i++;
      } else n += 3;
    } else n += 3;
  }
  return n;
}

// Sizes of one entry's JSON text, in UTF-16 units and in UTF-8 bytes, measured once per entry
// object. Entries are never changed in place once stored (a change makes a new object), so the
// measure stays true.
const entrySizes = new WeakMap();
export function entrySize(entry) {
  let size = entrySizes.get(entry);
  if (!size) {
    const json = JSON.stringify(entry);
    size = { units: json.length, bytes: utf8Bytes(json) };
    entrySizes.set(entry, size);
  }
  return size;
}

// The frame around the two lists: '{"items":[' + '],"trash":[' + ']}'; all ASCII.
const FRAME = '{"items":[],"trash":[]}'.length;

// Length of JSON.stringify({ items, trash }) in `unit` ('units' or 'bytes'), from the entries'
// own measures: the frame, every entry, and the commas between entries.
export function storedSize({ items, trash }, unit = 'units') {
  let n = FRAME + Math.max(0, items.length - 1) + Math.max(0, trash.length - 1);
  for (const e of items) n += entrySize(e)[unit];
  for (const e of trash) n += entrySize(e)[unit];
  return n;
}

// Drops the oldest unpinned entries, the trash's before the history's, until the stored JSON
// of both lists fits in `budget` units. Answers how many were dropped.
export function fitBudget(store, budget = BUDGET_UNITS) {
  let total = storedSize(store);
  let dropped = 0;
  for (const list of [store.trash, store.items]) {
    for (let i = list.length - 1; i >= 0 && total > budget; i--) {
      if (list[i].pinned) continue;
      // The entry and the comma before it (or after it, for the only entry of a list).
      total -= entrySize(list[i]).units + (list.length > 1 ? 1 : 0);
      list.splice(i, 1);
      dropped++;
    }
  }
  return dropped;
}

export class ClipboardStore {
  // storage: a local-storage-like object; now() -> ms; random() -> [0, 1).
  // deferWrite(write): runs a write of new captures later, off the typing path; the default
  // writes at once. onWrite(ok): told after every deferred write.
  constructor({
    storage = globalThis.localStorage,
    now = Date.now,
    random = Math.random,
    budget = BUDGET_UNITS,
    deferWrite = (write) => write(),
    onWrite = () => {},
  } = {}) {
    this.storage = storage;
    this.now = now;
    this.random = random;
    this.budget = budget;
    this.deferWrite = deferWrite;
    this.onWrite = onWrite;
    this.writePending = false;
    // UTF-8 size of the value in storage, kept as it is written.
    this.storedBytes = 0;
    this.items = [];
    this.trash = [];
    // The last text read from the clipboard; null when unknown (start, after a secret).
    this.lastRead = null;
    this.lastSaveOk = true;
    this.load();
  }

  load() {
    let raw = null;
    try {
      raw = this.storage.getItem(CLIPBOARD_KEY);
    } catch {
      raw = null;
    }
    const parsed = parseStore(raw);
    this.items = parsed.items.slice(0, MAX_ITEMS);
    this.trash = parsed.trash.slice(0, MAX_TRASH);
    this.storedBytes = raw == null ? 0 : utf8Bytes(raw);
    this.writable = true;
    // Said by the panel once, so the user knows the history started empty for a reason.
    this.loadProblem = !parsed.sound;
    if (!parsed.sound) {
      try {
        this.storage.setItem(CLIPBOARD_BACKUP_KEY, raw);
      } catch {
        // The original stays where it is and is not overwritten while this page runs.
        this.writable = false;
      }
    }
  }

  // Writes both lists. Caps and the budget apply to the lists in memory first; a failed write
  // changes nothing in memory. Answers whether the stored value now matches memory.
  save() {
    this.fit();
    return this.write();
  }

  fit() {
    this.items.length = Math.min(this.items.length, MAX_ITEMS);
    this.trash.length = Math.min(this.trash.length, MAX_TRASH);
    fitBudget(this, this.budget);
  }

  write() {
    this.writePending = false;
    if (!this.writable) return (this.lastSaveOk = false);
    try {
      this.storage.setItem(CLIPBOARD_KEY, JSON.stringify({ items: this.items, trash: this.trash }));
      this.storedBytes = storedSize(this, 'bytes');
      this.lastSaveOk = true;
    } catch {
      this.lastSaveOk = false;
    }
    return this.lastSaveOk;
  }

  // A capture: the lists are cut at once, the write waits for a quiet moment; captures in
  // between share one write.
  saveLater() {
    this.fit();
    if (this.writePending) return;
    this.writePending = true;
    this.deferWrite(() => {
      if (!this.writePending) return;
      this.onWrite(this.write());
    });
  }

  // Writes a capture still waiting (the page is going away).
  flush() {
    if (this.writePending) this.onWrite(this.write());
  }

  // Saves after removing text for good: when the write fails, the stored value that still holds
  // the removed text is deleted rather than left behind; memory keeps what remains and the next
  // save writes it again.
  saveRemoval() {
    if (this.save() || !this.writable) return this.lastSaveOk;
    try {
      this.storage.removeItem(CLIPBOARD_KEY);
    } catch {
      /* nothing more can be done */
    }
    return false;
  }

  // One clipboard read: {text, secret} or null for nothing read. Answers the entry it added.
  observe(read) {
    if (!read || typeof read.text !== 'string') return null;
    if (read.secret) {
      // A secret is never compared later either: the next plain text is judged afresh.
      this.lastRead = null;
      return null;
    }
    const { text } = read;
    if (text === this.lastRead) return null;
    this.lastRead = text;
    if (text.trim() === '') return null;
    if (this.items.length > 0 && this.items[0].text === cutText(text)) return null;
    return this.add(text, 'clipboard');
  }

  // Takes the clipboard's current text as already seen, without recording it (capture resuming).
  baseline(read) {
    this.lastRead = read && !read.secret && typeof read.text === 'string' ? read.text : null;
  }

  add(text, source) {
    const entry = makeEntry(text, source, this.now(), this.random);
    this.items.unshift(entry);
    this.saveLater();
    return entry;
  }

  // Adds several texts in order (the last ends on top) with one save.
  addMany(texts, source) {
    for (const text of texts) this.items.unshift(makeEntry(text, source, this.now(), this.random));
    this.save();
  }

  addFromEditor(text) {
    if (typeof text !== 'string' || text.trim() === '') return false;
    this.add(text, 'editor');
    return true;
  }

  remove(id) {
    return this.removeMany([id]) > 0;
  }

  // Moves the history entries with these ids to the top of the trash, in their order.
  removeMany(ids) {
    const wanted = new Set(ids);
    const now = this.now();
    const moved = [];
    this.items = this.items.filter((e) => {
      if (!wanted.has(e.id)) return true;
      moved.push({ ...e, deletedAt: now });
      return false;
    });
    if (moved.length === 0) return 0;
    this.trash.unshift(...moved);
    this.save();
    return moved.length;
  }

  restore(id) {
    const at = this.trash.findIndex((e) => e.id === id);
    if (at < 0) return false;
    const [gone] = this.trash.splice(at, 1);
    const entry = { ...gone };
    delete entry.deletedAt;
    this.items.unshift(entry);
    this.save();
    return true;
  }

  purge(id) {
    return this.purgeMany([id]) > 0;
  }

  // Deletes the trash entries with these ids for good; answers how many went.
  purgeMany(ids) {
    const wanted = new Set(ids);
    const before = this.trash.length;
    this.trash = this.trash.filter((e) => !wanted.has(e.id));
    const n = before - this.trash.length;
    if (n > 0) this.saveRemoval();
    return n;
  }

  emptyTrash() {
    this.trash = [];
    this.saveRemoval();
  }

  // What moving the whole history to the trash would push past the trash's cap: the oldest
  // history entries that never reach the trash, and the trash entries already there that go.
  clearLoss() {
    const history = Math.max(0, this.items.length - MAX_TRASH);
    const overflow = Math.max(0, this.items.length + this.trash.length - MAX_TRASH);
    return { history, trash: overflow - history };
  }

  // Moves the whole history, in order, to the top of the trash; the oldest trash entries beyond
  // the cap go (clearLoss() says which, for the question asked first).
  clearHistory() {
    const now = this.now();
    const moved = this.items.map((e) => ({ ...e, deletedAt: now }));
    this.items = [];
    this.trash = [...moved, ...this.trash].slice(0, MAX_TRASH);
    this.saveRemoval();
  }

  // The shown list, filtered by the query: case-insensitive containment, empty keeps all.
  visible(tab, query) {
    const list = tab === 'trash' ? this.trash : this.items;
    const q = String(query || '').toLowerCase();
    if (!q) return list;
    return list.filter((e) => e.text.toLowerCase().includes(q));
  }

  stats() {
    return { history: this.items.length, trash: this.trash.length, bytes: this.storedBytes };
  }
}
