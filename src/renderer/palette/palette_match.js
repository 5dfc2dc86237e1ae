// Matching and ranking for the command palette: a substring match beats any subsequence match;
// subsequence matches earn more for runs and for word starts.

const WORD_BREAKS = new Set([' ', '\t', '\n', '\r', '\f', '\v', '-', '_', '/', '·']);
export const MAX_SHOWN = 60;

const chars = (s) => Array.from(s);

// Higher is better; -1 means no match. Lengths count code points, so a Chinese character is one.
export function score(query, text) {
  if (!query) return 0;
  const q = chars(query.toLowerCase());
  const t = chars(text.toLowerCase());
  const qs = q.join('');
  const ts = t.join('');
  const at = ts.indexOf(qs);
  if (at >= 0) {
    const i = chars(ts.slice(0, at)).length;
    return 1000 - 2 * i - 0.5 * (t.length - q.length);
  }
  let sum = 0;
  let qi = 0;
  let run = 0;
  let lastMatch = -1;
  for (let ti = 0; ti < t.length && qi < q.length; ti++) {
    if (t[ti] !== q[qi]) continue;
    sum += 10;
    if (ti === 0 || lastMatch === ti - 1) {
      run += 1;
      sum += 8 * run;
    } else {
      run = 0;
    }
    if (ti === 0 || WORD_BREAKS.has(t[ti - 1]) || /\s/u.test(t[ti - 1])) sum += 15;
    lastMatch = ti;
    qi += 1;
  }
  if (qi < q.length) return -1;
  return sum - 0.1 * t.length;
}

// The text a command is searched by: label, group and keywords; hints are never searched.
export const searchText = (cmd) => `${cmd.label} ${cmd.group || ''} ${cmd.keywords || ''}`;

// The commands shown for a query: matches only, best first, ties in list order, at most 60.
export function rank(commands, rawQuery) {
  const query = String(rawQuery ?? '').trim();
  return commands
    .map((cmd, order) => ({ cmd, order, s: score(query, searchText(cmd)) }))
    .filter((r) => r.s >= 0)
    .sort((a, b) => b.s - a.s || a.order - b.order)
    .slice(0, MAX_SHOWN)
    .map((r) => r.cmd);
}

// Group headings: one before every command whose group differs from the one shown before it.
export function withGroupHeadings(shown) {
  const out = [];
  let last;
  shown.forEach((cmd, idx) => {
    if (idx === 0 || cmd.group !== last) out.push({ heading: cmd.group || '' });
    out.push({ cmd, idx });
    last = cmd.group;
  });
  return out;
}

// On a Mac the first "Ctrl" of a hint reads "Cmd".
export const platformHint = (hint, isMac) => (hint && isMac ? hint.replace('Ctrl', 'Cmd') : hint);
