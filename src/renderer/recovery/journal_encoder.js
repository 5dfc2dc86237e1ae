// Encodes journal writes in a worker (recovery/journal_encoder.worker.js), so that the page's
// thread only hands over the note's text, a piece per task, and sends the requests it answers.
// A worker that cannot be started, fails or does not answer in time is given up: that write and
// every later one are encoded on the page, so an entry is never lost to the worker.
//
// journal_store.js use:
//   const encoder = new JournalEncoder();
//   const requests = await encoder.encode(key, entry);   // [{ cmd, args }] (see writeRequests)
import { writeRequests } from './journal_encoding.js';
import { pieceCount, textPiece } from './journal_encoder_protocol.js';

export const ENCODER_URL = 'recovery/journal_encoder.worker.js';
// How long an answer from the worker is waited for before the write is encoded on the page.
export const ENCODER_WAIT_MS = 10_000;

// Lets the page's other tasks (a key, a frame) run before the next piece is posted.
function nextTask() {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

export class JournalEncoder {
  // makeWorker() answers a Worker (or throws); null encodes on the page.
  constructor({ makeWorker = defaultWorker, waitMs = ENCODER_WAIT_MS } = {}) {
    this.makeWorker = makeWorker;
    this.waitMs = waitMs;
    this.worker = null;
    this.broken = !makeWorker;
    this.pending = new Map(); // id -> { key, entry, resolve, reject, timer, requests }
    this.nextId = 1;
    this.answered = 0; // writes the worker encoded
  }

  // The host requests that write `entry` under `key` (see writeRequests). The entry's text is a
  // string or a document with sliceString(from, to) and length, read a piece at a time.
  encode(key, entry) {
    const worker = this.broken ? null : this.start();
    if (!worker) return Promise.resolve().then(() => writeRequests(key, entry));
    return new Promise((resolve, reject) => {
      const id = this.nextId++;
      const timer = setTimeout(() => this.giveUp('the journal encoder did not answer'), this.waitMs);
      this.pending.set(id, { key, entry, resolve, reject, timer, requests: [] });
      this.post(worker, id, key, entry);
    });
  }

  async post(worker, id, key, { text, ...rest }) {
    const pieces = pieceCount(text.length);
    try {
      worker.postMessage({ id, key, entry: rest, pieces });
      for (let i = 0; i < pieces; i++) {
        if (i > 0) await nextTask();
        // Given up meanwhile: the entry is being encoded on the page.
        if (this.worker !== worker || !this.pending.has(id)) return;
        worker.postMessage({ id, piece: i, text: textPiece(text, i) });
      }
    } catch (e) {
      this.giveUp(e);
    }
  }

  start() {
    if (this.worker) return this.worker;
    try {
      const worker = this.makeWorker();
      worker.onmessage = ({ data }) => this.answer(data);
      worker.onerror = (e) => this.giveUp(e?.message ?? 'the journal encoder failed');
      this.worker = worker;
      return worker;
    } catch (e) {
      this.broken = true;
      console.error('journal encoder not started:', e);
      return null;
    }
  }

  answer({ id, index, count, request, error }) {
    const pending = this.pending.get(id);
    if (!pending) return;
    if (request === undefined || index !== pending.requests.length) {
      this.pending.delete(id);
      clearTimeout(pending.timer);
      this.onPage(pending, error ?? 'the journal encoder answered out of order');
      return;
    }
    pending.requests.push(request);
    if (pending.requests.length < count) return;
    this.pending.delete(id);
    clearTimeout(pending.timer);
    this.answered++;
    pending.resolve(pending.requests);
  }

  // Encodes a request on the page (the worker could not).
  onPage(pending, why) {
    if (why) console.error('journal entry encoded on the page:', why);
    try {
      pending.resolve(writeRequests(pending.key, pending.entry));
    } catch (e) {
      pending.reject(e);
    }
  }

  // The worker is given up: what it was asked is encoded on the page, and so is every later write.
  giveUp(why) {
    this.broken = true;
    this.worker?.terminate?.();
    this.worker = null;
    const waiting = [...this.pending.values()];
    this.pending.clear();
    for (const pending of waiting) {
      clearTimeout(pending.timer);
      this.onPage(pending, why);
    }
  }
}

function defaultWorker() {
  const url = new URL(ENCODER_URL, globalThis.document?.baseURI ?? globalThis.location?.href);
  return new Worker(url, { type: 'module' });
}
