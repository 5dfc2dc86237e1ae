// The texts of the version lists, from plain values: what made a version, its size and time, and
// the host's answers brought into a known shape (newest first, bad entries dropped).

export const REASON_LABELS = Object.freeze({ save: '保存', external: '磁盘上的修改', deleted: '删除前' });

export function reasonLabel(reason) {
  return REASON_LABELS[reason] ?? '未知';
}

// "812 字节", "3.4 KB", "1.2 MB" (1024 per step).
export function formatBytes(bytes) {
  const n = Number(bytes);
  if (!Number.isFinite(n) || n < 0) return '—';
  if (n < 1024) return `${Math.round(n)} 字节`;
  if (n < 1024 * 1024) return `${(n / 1024).toFixed(1)} KB`;
  return `${(n / (1024 * 1024)).toFixed(1)} MB`;
}

const two = (n) => String(n).padStart(2, '0');

// Local time: "14:05:09" today, "12-03 14:05" this year, "2025-12-03 14:05" before.
export function formatTime(ms, now = Date.now()) {
  const t = new Date(Number(ms));
  if (Number.isNaN(t.getTime())) return '—';
  const today = new Date(now);
  const hm = `${two(t.getHours())}:${two(t.getMinutes())}`;
  if (t.toDateString() === today.toDateString()) return `${hm}:${two(t.getSeconds())}`;
  const md = `${two(t.getMonth() + 1)}-${two(t.getDate())}`;
  if (t.getFullYear() === today.getFullYear()) return `${md} ${hm}`;
  return `${t.getFullYear()}-${md} ${hm}`;
}

const isId = (id) => (typeof id === 'string' && id !== '') || Number.isFinite(id);

// The host's version list as [{ id, time, bytes, reason }], newest first; entries without an id or
// a time are left out.
export function normalizeVersions(list) {
  if (!Array.isArray(list)) return [];
  return list
    .filter((v) => v && isId(v.id) && Number.isFinite(Number(v.time)))
    .map((v) => ({ id: v.id, time: Number(v.time), bytes: Number(v.bytes) || 0, reason: String(v.reason ?? '') }))
    .sort((a, b) => b.time - a.time);
}

// The host's list of deleted notes as [{ path, id, time, bytes }], newest first.
export function normalizeDeleted(list) {
  if (!Array.isArray(list)) return [];
  return list
    .filter((v) => v && typeof v.path === 'string' && v.path !== '' && isId(v.id) && Number.isFinite(Number(v.time)))
    .map((v) => ({ path: v.path, id: v.id, time: Number(v.time), bytes: Number(v.bytes) || 0 }))
    .sort((a, b) => b.time - a.time);
}

