// Texts the clipboard panel shows, computed from plain values.

const pad2 = (n) => String(n).padStart(2, '0');

// "HH:MM" on the same calendar day as `now`, otherwise "M/D HH:MM"; empty without a time.
export function entryTime(ms, now = Date.now()) {
  if (typeof ms !== 'number' || !Number.isFinite(ms)) return '';
  const d = new Date(ms);
  const today = new Date(now);
  const hm = `${pad2(d.getHours())}:${pad2(d.getMinutes())}`;
  const sameDay =
    d.getFullYear() === today.getFullYear() && d.getMonth() === today.getMonth() && d.getDate() === today.getDate();
  return sameDay ? hm : `${d.getMonth() + 1}/${d.getDate()} ${hm}`;
}

export function entrySize(size) {
  return size < 1000 ? `${size} 字` : `${(size / 1000).toFixed(1)}k 字`;
}

// The card's one-paragraph preview: white space runs as single spaces, at most 120 characters.
export function cardText(text) {
  const flat = text.replace(/\s+/g, ' ');
  return flat.slice(0, 120) + (text.length > 120 ? '…' : '');
}

export function cardTooltip(text) {
  return text.slice(0, 500);
}

export function statsLine({ history, trash, bytes }) {
  return `历史 ${history} · 回收站 ${trash} · 缓存 ${(bytes / 1024).toFixed(1)} KB`;
}

// The question before "清空", naming what moving the history would push out of the trash: the
// oldest history entries, which then never reach it, and the trash's oldest deletions.
export function clearQuestion({ history = 0, trash = 0 } = {}) {
  const head = '将全部历史移入回收站？';
  if (history <= 0 && trash <= 0) return head;
  const parts = [];
  if (history > 0) parts.push(`最早的 ${history} 条历史将直接彻底删除，不进回收站`);
  if (trash > 0) parts.push(`回收站里最早删除的 ${trash} 条将被彻底删除`);
  return `${head}\n回收站最多保留 100 条：${parts.join('；')}。`;
}
