// The journal's encoder, off the page's thread: a long note's entry is JSON text of megabytes,
// which would hold up typing for tens of milliseconds if it were built on the page.
// Request: { id, key, entry }; answer: { id, args } (see writeArgsJson) or { id, error }.
import { writeArgsJson } from './journal_encoding.js';

self.onmessage = ({ data: { id, key, entry } }) => {
  try {
    self.postMessage({ id, args: writeArgsJson(key, entry) });
  } catch (e) {
    self.postMessage({ id, error: String(e?.message ?? e) });
  }
};
