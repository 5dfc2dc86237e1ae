// The journal's encoder, off the page's thread: a long note's entry is JSON text of megabytes,
// which would hold up typing for tens of milliseconds if it were built on the page. The messages
// are those of journal_encoder_protocol.js.
import { encoderWorker } from './journal_encoder_protocol.js';

const handle = encoderWorker((message) => self.postMessage(message));
self.onmessage = ({ data }) => handle(data);
