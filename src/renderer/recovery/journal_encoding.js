// What a journal write sends, as pure functions shared by the page and the encoder worker (which
// must give the very same text). An entry is { name, path, text, base, at }: its text is a
// string or a document with sliceString(from, to) and length.
import { journalRecord } from './journal_record.js';

// A record longer than this (in UTF-16 units) goes to the host in parts of at most this size,
// one request each: a single message of megabytes holds up the page while it is copied out
// (about 10 ms per MB) and the window while the host reads it.
export const PART_CHARS = 64 * 1024;

// The stored record of `entry` (see journalRecord).
export function entryRecord({ name, path, text, base, at }) {
  const doc = typeof text === 'string' ? text : text.sliceString(0, text.length);
  return journalRecord({ name, path, doc }, base, at);
}

const isHighSurrogate = (code) => code >= 0xd800 && code <= 0xdbff;

// The host requests that write `entry` under `key`, in the order they must be sent: one
// recovery_write { key, content }, or for a long record recovery_write_part { key, index, count,
// content } for each part, cut where no character is split in two (JSON text cannot carry half
// a surrogate pair). Each is { cmd, args } with `args` as JSON text.
export function writeRequests(key, entry, partChars = PART_CHARS) {
  const content = entryRecord(entry);
  if (content.length <= partChars) return [{ cmd: 'recovery_write', args: JSON.stringify({ key, content }) }];
  const cuts = [];
  for (let from = 0; from < content.length; ) {
    let to = Math.min(content.length, from + partChars);
    if (to < content.length && isHighSurrogate(content.charCodeAt(to - 1))) to--;
    cuts.push([from, to]);
    from = to;
  }
  return cuts.map(([from, to], index) => ({
    cmd: 'recovery_write_part',
    args: JSON.stringify({ key, index, count: cuts.length, content: content.slice(from, to) }),
  }));
}
