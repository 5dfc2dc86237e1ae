// What a journal write sends, as pure functions shared by the page and the encoder worker (which
// must give the very same text). An entry is { name, path, text, base, at }: its text is a string
// or the note's lines, as the editor's document gives them without joining them on the page.
import { journalRecord } from './journal_record.js';

// The stored record of `entry` (see journalRecord).
export function entryRecord({ name, path, text, base, at }) {
  const doc = Array.isArray(text) ? text.join('\n') : String(text);
  return journalRecord({ name, path, doc }, base, at);
}

// The arguments of the host's recovery_write request for `entry` under `key`, as JSON text.
export function writeArgsJson(key, entry) {
  return JSON.stringify({ key, content: entryRecord(entry) });
}
