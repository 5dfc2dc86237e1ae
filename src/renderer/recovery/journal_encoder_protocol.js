// The messages between the page and the journal encoder's worker, each small enough that
// copying it never holds up the page for long. The note's text goes over in pieces, each posted
// in a task of its own; the requests come back one per message.
//
//   page -> worker   { id, key, entry, pieces }     the entry without its text, then
//                    { id, piece, text }            each piece of the text, in order
//   worker -> page   { id, index, count, request }  each request (see writeRequests), or
//                    { id, error }
import { writeRequests } from './journal_encoding.js';

// The text goes to the worker in pieces of this many UTF-16 units.
export const PIECE_CHARS = 64 * 1024;

// The number of pieces of a text of `length`, and piece `i` of `text` (a string, or a document
// with sliceString(from, to)). A cut may fall inside a surrogate pair: pieces are joined again.
export const pieceCount = (length, size = PIECE_CHARS) => Math.max(1, Math.ceil(length / size));

export function textPiece(text, i, size = PIECE_CHARS) {
  const from = i * size;
  const to = Math.min(text.length, from + size);
  return typeof text === 'string' ? text.slice(from, to) : text.sliceString(from, to);
}

// The worker's side: answers a function that takes each message from the page and posts the
// answers with `post`.
export function encoderWorker(post) {
  const open = new Map(); // id -> { key, entry, pieces, texts }
  return (data) => {
    const { id } = data;
    try {
      if (data.piece === undefined) {
        open.set(id, { key: data.key, entry: data.entry, pieces: data.pieces, texts: [] });
        return;
      }
      const job = open.get(id);
      if (!job || data.piece !== job.texts.length) throw new Error(`piece ${data.piece} of entry ${id} came out of order`);
      job.texts.push(data.text);
      if (job.texts.length < job.pieces) return;
      open.delete(id);
      const requests = writeRequests(job.key, { ...job.entry, text: job.texts.join('') });
      requests.forEach((request, index) => post({ id, index, count: requests.length, request }));
    } catch (e) {
      open.delete(id);
      post({ id, error: String(e?.message ?? e) });
    }
  };
}
