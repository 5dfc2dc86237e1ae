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

// The question before "清空", naming the trash entries that moving the history would push out.
export function clearQuestion(overflow) {
  if (overflow <= 0) return '将全部历史移入回收站？';
  return `将全部历史移入回收站？\n回收站最多保留 100 条，最早删除的 ${overflow} 条将被彻底删除。`;
}
