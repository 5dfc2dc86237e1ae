// The version lists' texts and the host's answers brought into shape.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { formatBytes, formatTime, normalizeDeleted, normalizeVersions, reasonLabel } from '../../../src/renderer/history/version_list.js';

test('reasons, sizes and times read as the list shows them', () => {
  assert.deepEqual(['save', 'external', 'deleted', 'other'].map(reasonLabel), ['保存', '磁盘上的修改', '删除前', '未知']);
  const sizes = [
    [0, '0 字节'],
    [1023, '1023 字节'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [5 * 1024 * 1024, '5.0 MB'],
    [-1, '—'],
    ['x', '—'],
  ];
  for (const [n, want] of sizes) assert.equal(formatBytes(n), want, String(n));
  const now = new Date(2026, 11, 16, 15, 0, 0).getTime();
  assert.equal(formatTime(new Date(2026, 11, 16, 9, 5, 7).getTime(), now), '09:05:07');
  assert.equal(formatTime(new Date(2026, 2, 1, 9, 5).getTime(), now), '03-01 09:05');
  assert.equal(formatTime(new Date(2025, 11, 31, 23, 59).getTime(), now), '2025-12-31 23:59');
  assert.equal(formatTime('nope', now), '—');
});

test('answers come out newest first, bad entries dropped', () => {
  const versions = normalizeVersions([
    { id: 'a', time: 100, bytes: 5, reason: 'save' },
    { id: 'b', time: 300, bytes: '7', reason: 'external' },
    { id: '', time: 400, bytes: 1, reason: 'save' },
    { id: 'c', time: 'x', bytes: 1, reason: 'save' },
    null,
    { id: 7, time: 200, reason: 'deleted' },
  ]);
  assert.deepEqual(versions, [
    { id: 'b', time: 300, bytes: 7, reason: 'external' },
    { id: 7, time: 200, bytes: 0, reason: 'deleted' },
    { id: 'a', time: 100, bytes: 5, reason: 'save' },
  ]);
  assert.deepEqual(normalizeVersions({ not: 'a list' }), []);
  assert.deepEqual(
    normalizeDeleted([{ path: '/n/a.md', id: 'x', time: 1, bytes: 2 }, { path: '', id: 'y', time: 2 }, { path: '/n/b.md', id: 'z', time: 3 }]).map((d) => d.path),
    ['/n/b.md', '/n/a.md'],
  );
});
