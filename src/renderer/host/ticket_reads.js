// Large notes and books reach the page as raw bytes: the host answers a one-time address of its
// own protocol, and the page fetches the bytes from it once. Notes are decoded here with the
// same rule the host's `read_text` applies: strict UTF-8, a byte-order mark kept as U+FEFF.

export const NOT_UTF8 = '读取失败: stream did not contain valid UTF-8';
const TICKET_PATH = '/.ticket/';

// The note's text, exactly as `read_text` would answer it; a failure text when the bytes are
// not valid UTF-8.
export function decodeNoteBytes(bytes) {
  try {
    return new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch {
    throw NOT_UTF8;
  }
}

// The failure text for a ticket fetch that did not answer the bytes.
export function ticketFailure(status) {
  if (status === 404 || status === 410) return `读取失败: 读取地址已失效 (HTTP ${status})`;
  return `读取失败: HTTP ${status}`;
}

// Whether `url` is a ticket of the page's own origin; nothing else is fetched.
export function isOwnTicketUrl(url, origin) {
  return typeof url === 'string' && url.startsWith(`${origin}${TICKET_PATH}`);
}

// The bytes behind a ticket address, as a Uint8Array.
export async function fetchTicket(url, { origin, fetchFn = fetch } = {}) {
  if (!isOwnTicketUrl(url, origin)) throw '读取失败: 读取地址无效';
  let response;
  try {
    response = await fetchFn(url, { cache: 'no-store', credentials: 'same-origin' });
  } catch (e) {
    throw `读取失败: ${e && e.message ? e.message : String(e)}`;
  }
  if (!response.ok) throw ticketFailure(response.status);
  return new Uint8Array(await response.arrayBuffer());
}

// `read_text_url`'s answer: the text itself for a small note, else the bytes behind its address.
export async function textFromAnswer(answer, options) {
  if (answer && typeof answer.text === 'string') return answer.text;
  return decodeNoteBytes(await fetchTicket(answer && answer.url, options));
}
