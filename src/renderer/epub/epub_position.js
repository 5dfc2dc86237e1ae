// Where the reader left each book: the chapter and how far down it, kept in local storage per
// book under a stable identity (the package's identifier with the title, else a hash of the
// file's bytes), so that a book reopens where it was left even after being moved or renamed.
//
//   const key = bookKey(book, await contentHash(bytes));
//   const positions = PositionStore.load();  positions.get(key) -> { chapter, ratio } | null
//   positions.put(key, { chapter, ratio });

export const POSITIONS_KEY = 'scrivlet-epub-positions';
export const POSITIONS_BACKUP_KEY = 'scrivlet-epub-positions.unreadable';
// Books remembered; the ones read longest ago are forgotten first.
export const MAX_BOOKS = 500;

// SHA-256 of the bytes as hex.
export async function contentHash(bytes, subtle = globalThis.crypto.subtle) {
  const digest = new Uint8Array(await subtle.digest('SHA-256', bytes));
  return [...digest].map((b) => b.toString(16).padStart(2, '0')).join('');
}

// The book's identity: its identifier (the title beside it, since some tools give every book the
// same placeholder identifier), else the hash of its bytes.
export function bookKey(book, hash) {
  const id = String(book.identifier ?? '').trim();
  if (id) return `id:${id}\n${String(book.title ?? '').trim()}`;
  return `sha256:${hash}`;
}

const clampRatio = (r) => (Number.isFinite(r) ? Math.min(1, Math.max(0, r)) : 0);

// One stored position in its proper shape, or null for anything that is not one.
export function normalisePosition(value) {
  if (!value || typeof value !== 'object') return null;
  const chapter = Number(value.chapter);
  if (!Number.isInteger(chapter) || chapter < 0) return null;
  const at = Number(value.at);
  return { chapter, ratio: clampRatio(Number(value.ratio)), at: Number.isFinite(at) ? at : 0 };
}

// The stored record, cleaned: only well-formed positions, at most MAX_BOOKS, newest kept.
export function normalisePositions(raw) {
  const out = {};
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return out;
  const kept = Object.entries(raw)
    .map(([key, value]) => [key, normalisePosition(value)])
    .filter(([key, value]) => key && value)
    .sort((a, b) => b[1].at - a[1].at)
    .slice(0, MAX_BOOKS);
  for (const [key, value] of kept) out[key] = value;
  return out;
}

export class PositionStore {
  // Reads the stored record; an unparsable one is kept under the backup key and the store
  // starts empty.
  static load(storage = globalThis.localStorage) {
    let raw = null;
    try {
      raw = storage.getItem(POSITIONS_KEY);
    } catch {
      return new PositionStore({}, storage);
    }
    if (raw == null) return new PositionStore({}, storage);
    try {
      return new PositionStore(normalisePositions(JSON.parse(raw)), storage);
    } catch {
      try {
        storage.setItem(POSITIONS_BACKUP_KEY, raw);
      } catch {
        /* storage full: the record is lost, the reader still works */
      }
      return new PositionStore({}, storage);
    }
  }

  constructor(record, storage) {
    this.record = record;
    this.storage = storage;
  }

  get(key) {
    const p = this.record[key];
    return p ? { chapter: p.chapter, ratio: p.ratio } : null;
  }

  put(key, { chapter, ratio }, now = Date.now()) {
    const p = normalisePosition({ chapter, ratio, at: now });
    if (!p) return;
    this.record[key] = p;
    if (Object.keys(this.record).length > MAX_BOOKS) this.record = normalisePositions(this.record);
    try {
      this.storage.setItem(POSITIONS_KEY, JSON.stringify(this.record));
    } catch {
      /* storage unavailable or full: the position lives on in memory */
    }
  }
}
