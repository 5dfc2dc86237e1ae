// The records of the recovery journal, as pure functions: what is written for a tab, how a stored
// record is read back (bad shapes are refused, never thrown), which tabs need writing or removing,
// and a short fingerprint of a file's text to tell whether it changed on disk meanwhile.

export const RECORD_VERSION = 1;

// A 53-bit fingerprint of a text (cyrb53), as 14 hex digits. Not for security: it only tells
// whether the file on disk still holds the text an unsaved tab started from.
export function textHash(text) {
  let h1 = 0xdeadbeef;
  let h2 = 0x41c6ce57;
  const s = String(text);
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    h1 = Math.imul(h1 ^ c, 2654435761);
    h2 = Math.imul(h2 ^ c, 1597334677);
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  return (4294967296 * (2097151 & h2) + (h1 >>> 0)).toString(16).padStart(14, '0');
}

// The stored record of an unsaved tab. `base` is the fingerprint of the file's text the edits
// started from (null for an untitled tab, or when unknown).
export function journalRecord(tab, base, now = Date.now()) {
  return JSON.stringify({ v: RECORD_VERSION, name: tab.name, path: tab.path ?? null, text: tab.doc, base, at: now });
}

export const isAbsolutePath = (path) => path.startsWith('/') && !path.includes('\0');

// A stored record, normalised: { name, path, text, base, at }, or null when it is not one.
export function parseRecord(content) {
  let r;
  try {
    r = JSON.parse(content);
  } catch {
    return null;
  }
  if (!r || typeof r !== 'object' || r.v !== RECORD_VERSION || typeof r.text !== 'string') return null;
  // Only an absolute path is taken: a relative one would be read from wherever the program
  // was started. The text then comes back as an untitled note.
  const path = typeof r.path === 'string' && isAbsolutePath(r.path) ? r.path : null;
  const name = typeof r.name === 'string' && r.name !== '' ? r.name : null;
  return {
    name,
    path,
    text: r.text,
    base: typeof r.base === 'string' ? r.base : null,
    at: Number.isFinite(r.at) ? r.at : 0,
  };
}

// What a journal flush does: `write` the unsaved tabs whose text, name or path changed since
// they were last journaled, `remove` the ids journaled before whose tab is gone or saved.
// `journaled` maps a tab id to { doc, name, path } as last written; `textOf(tab)` answers what
// `doc` is compared with (the text, or the editor document that holds it).
export function journalPlan(tabs, journaled, textOf = (tab) => tab.doc) {
  const write = [];
  const live = new Set();
  for (const tab of tabs) {
    if (!tab.dirty || tab.epub) continue;
    live.add(tab.id);
    const last = journaled.get(tab.id);
    if (!last || last.doc !== textOf(tab) || last.name !== tab.name || last.path !== tab.path) write.push(tab);
  }
  const remove = [...journaled.keys()].filter((id) => !live.has(id));
  return { write, remove };
}
