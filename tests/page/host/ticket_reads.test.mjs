// Large notes and books fetched once from a host address: decoded exactly as read_text answers,
// and refused when the address is foreign or spent.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  NOT_UTF8,
  decodeNoteBytes,
  fetchTicket,
  textFromAnswer,
} from '../../../src/renderer/host/ticket_reads.js';

const ORIGIN = 'scrivlet://localhost';
const URL_OK = `${ORIGIN}/.ticket/${'a'.repeat(64)}`;
const bytes = (...xs) => new Uint8Array(xs.flatMap((x) => (typeof x === 'string' ? [...Buffer.from(x)] : x)));

test('note bytes decode as strict UTF-8, keeping a byte-order mark and NULs', () => {
  const cases = [
    [bytes([0xef, 0xbb, 0xbf], '# 松窗\r\n'), '\uFEFF# 松窗\r\n'],
    [bytes('a', [0], 'b'), 'a\0b'],
    [bytes([0xef, 0xbf, 0xbe]), '\uFFFE'], // a noncharacter is text, as the host's check has it
    [bytes(), ''],
  ];
  for (const [input, text] of cases) assert.equal(decodeNoteBytes(input), text);
  const refused = [
    [0x63, 0x61, 0x66, 0xe9], // Latin-1
    [0xed, 0xa0, 0x80], // a surrogate
    [0xc0, 0x80], // an overlong NUL
    [0xe6, 0x9d], // cut short at the end
  ];
  for (const input of refused) assert.throws(() => decodeNoteBytes(new Uint8Array(input)), (e) => e === NOT_UTF8);
});

test('a ticket is fetched from the own origin only, and a spent one fails in Chinese', async () => {
  const seen = [];
  const fetchFn = async (url) => {
    seen.push(url);
    if (url.endsWith('gone')) return { ok: false, status: 410 };
    return { ok: true, status: 200, arrayBuffer: async () => bytes('松').buffer };
  };
  assert.deepEqual([...(await fetchTicket(URL_OK, { origin: ORIGIN, fetchFn }))], [0xe6, 0x9d, 0xbe]);
  await assert.rejects(fetchTicket(`${ORIGIN}/.ticket/gone`, { origin: ORIGIN, fetchFn }), (e) =>
    e === '读取失败: 读取地址已失效 (HTTP 410)');
  for (const foreign of ['https://example.org/.ticket/x', `${ORIGIN}/index.html`, undefined, `${ORIGIN}.evil/.ticket/x`]) {
    await assert.rejects(fetchTicket(foreign, { origin: ORIGIN, fetchFn }), (e) => e === '读取失败: 读取地址无效');
  }
  assert.equal(seen.length, 2, 'foreign addresses are never fetched');
  const broken = async () => {
    throw new TypeError('Load failed');
  };
  await assert.rejects(fetchTicket(URL_OK, { origin: ORIGIN, fetchFn: broken }), (e) => e === '读取失败: Load failed');
});

test('a small note comes inside the answer, a large one from its address', async () => {
  const fetchFn = async () => ({ ok: true, status: 200, arrayBuffer: async () => bytes([0xef, 0xbb, 0xbf], '大').buffer });
  assert.equal(await textFromAnswer({ text: '小' }, { origin: ORIGIN, fetchFn }), '小');
  assert.equal(await textFromAnswer({ url: URL_OK, size: 6 }, { origin: ORIGIN, fetchFn }), '\uFEFF大');
});
