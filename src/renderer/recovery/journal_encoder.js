// Encodes journal writes in a worker (recovery/journal_encoder.worker.js), so that the page's
// thread only hands over the note's lines and posts the answer. A worker that cannot be started,
// fails or does not answer in time is given up: that write and every later one are encoded on the
// page, so an entry is never lost to the worker.
//
// journal_store.js use:
//   const encoder = new JournalEncoder();
//   const args = await encoder.encode(key, entry);   // JSON text (see writeArgsJson)
import { writeArgsJson } from './journal_encoding.js';

export const ENCODER_URL = 'recovery/journal_encoder.worker.js';
// How long an answer from the worker is waited for before the write is encoded on the page.
export const ENCODER_WAIT_MS = 10_000;

export class JournalEncoder {
  // makeWorker() answers a Worker (or throws); null encodes on the page.
  constructor({ makeWorker = defaultWorker, waitMs = ENCODER_WAIT_MS } = {}) {
    this.makeWorker = makeWorker;
    this.waitMs = waitMs;
    this.worker = null;
    this.broken = !makeWorker;
    this.pending = new Map(); // id -> { key, entry, resolve, reject, timer }
    this.nextId = 1;
    this.answered = 0; // writes the worker encoded
  }

  // The request arguments for `entry` under `key`, as JSON text.
  encode(key, entry) {
    const worker = this.broken ? null : this.start();
    if (!worker) return Promise.resolve().then(() => writeArgsJson(key, entry));
    return new Promise((resolve, reject) => {
      const id = this.nextId++;
      const timer = setTimeout(() => this.giveUp('the journal encoder did not answer'), this.waitMs);
      this.pending.set(id, { key, entry, resolve, reject, timer });
      try {
        worker.postMessage({ id, key, entry });
      } catch (e) {
        this.giveUp(e);
      }
    });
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

  answer({ id, args, error }) {
    const request = this.pending.get(id);
    if (!request) return;
    this.pending.delete(id);
    clearTimeout(request.timer);
    if (typeof args === 'string') {
      this.answered++;
      request.resolve(args);
    } else this.onPage(request, error);
  }

  // Encodes a request on the page (the worker could not).
  onPage(request, why) {
    if (why) console.error('journal entry encoded on the page:', why);
    try {
      request.resolve(writeArgsJson(request.key, request.entry));
    } catch (e) {
      request.reject(e);
    }
  }

  // The worker is given up: what it was asked is encoded on the page, and so is every later write.
  giveUp(why) {
    this.broken = true;
    this.worker?.terminate?.();
    this.worker = null;
    const waiting = [...this.pending.values()];
    this.pending.clear();
    for (const request of waiting) {
      clearTimeout(request.timer);
      this.onPage(request, why);
    }
  }
}

function defaultWorker() {
  const url = new URL(ENCODER_URL, globalThis.document?.baseURI ?? globalThis.location?.href);
  return new Worker(url, { type: 'module' });
}
