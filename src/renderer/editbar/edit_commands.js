// The edit-bar commands as pure functions of an EditorState. Each answers the transaction spec
// that performs the whole edit (one undo step), or null when it does not apply. The DOM side
// (editbar.js) dispatches them on the editor view.
import { EditorSelection } from '@codemirror/state';
import { syntaxTree } from '@codemirror/language';
import { blockInsertion } from './block_insert.js';

// The recognised line marker, after any leading whitespace. A bullet that carries a task box
// ("- [ ] ", "- [x] ") is one marker, so that changing a task's kind replaces the whole of it.
export const LINE_MARKER = /^(\s*)(?:[-*+]\s\[[ xX]\]\s|>\s?|[-*+]\s|\[[ xX]\]\s|\d+\.\s|#{1,6}\s)/;

// The line prefixes toggled by the edit bar, and how a line already carrying one is recognised.
// A task item is not a bullet for the bullet toggle, and a checked task is a task.
const PREFIXES = {
  quote: { prefix: '> ', present: /^> / },
  bullet: { prefix: '- ', present: /^- (?!\[[ xX]\]\s)/ },
  task: { prefix: '- [ ] ', present: /^- \[[ xX]\] / },
};

const NUMBERED = /^(\s*)\d+\.\s/;

// Every line from the one holding the main selection's start to the one holding its end.
export function selectedLines(state) {
  const { from, to } = state.selection.main;
  const first = state.doc.lineAt(from).number;
  const last = state.doc.lineAt(to).number;
  const lines = [];
  for (let n = first; n <= last; n++) lines.push(state.doc.line(n));
  return lines;
}

// One transaction from per-line rewrites of their starts: `rewrite(line, index)` answers
// [length of the old start, new start] or null to leave the line alone. The selection follows
// the text, and a cursor at a line's start ends after the new prefix.
function rewriteLineStarts(state, rewrite) {
  const changes = [];
  selectedLines(state).forEach((line, i) => {
    const r = rewrite(line, i);
    if (r) changes.push({ from: line.from, to: line.from + r[0], insert: r[1] });
  });
  const set = state.changes(changes);
  // A position inside a rewritten start moves to the end of the new one.
  const map = (pos) => {
    const c = changes.find((ch) => ch.from <= pos && pos <= ch.to);
    return set.mapPos(c ? c.to : pos, 1);
  };
  const { anchor, head } = state.selection.main;
  return {
    changes: set,
    selection: EditorSelection.single(map(anchor), map(head)),
    scrollIntoView: true,
    userEvent: 'input',
  };
}

// What stays outside the marks at a selection's edges: white space always, and punctuation
// for the emphasis marks. A closing `**` between punctuation and a letter does not close under
// CommonMark's rules (`**重要。**然后`), so `这很**重要**。然后` is what renders as bold everywhere.
const EDGE_SPACE = /[\s\u3000]/u;
const EDGE_SPACE_OR_PUNCT = /[\s\u3000\p{P}]/u;

// The part of [from, to] left once `edge` characters are taken off both ends, or the whole
// range when nothing would be left.
export function trimmedRange(doc, from, to, edge = EDGE_SPACE_OR_PUNCT) {
  const text = doc.sliceString(from, to);
  const chars = Array.from(text);
  let start = 0;
  let end = chars.length;
  while (start < end && edge.test(chars[start])) start++;
  while (end > start && edge.test(chars[end - 1])) end--;
  if (start === end) return { from, to };
  const units = (list) => list.join('').length;
  return { from: from + units(chars.slice(0, start)), to: to - units(chars.slice(end)) };
}

// Puts `before` and `after` around the selection (a placeholder for an empty one), or takes
// them off when they already stand there. `edge` is what stays outside at the selection's ends.
export function wrapToggle(state, before, after, placeholder, edge = EDGE_SPACE_OR_PUNCT) {
  const { from, to } = trimmedRange(state.doc, state.selection.main.from, state.selection.main.to, edge);
  const doc = state.doc;
  const left = doc.sliceString(Math.max(0, from - before.length), from);
  const right = doc.sliceString(to, Math.min(doc.length, to + after.length));
  if (left === before && right === after) {
    return {
      changes: [
        { from: from - before.length, to: from },
        { from: to, to: to + after.length },
      ],
      selection: EditorSelection.single(from - before.length, to - before.length),
      userEvent: 'input',
    };
  }
  const inner = from === to ? placeholder : doc.sliceString(from, to);
  return {
    changes: { from, to, insert: before + inner + after },
    selection: EditorSelection.single(from + before.length, from + before.length + inner.length),
    userEvent: 'input',
  };
}

export function toggleHeading(state, level) {
  const hashes = '#'.repeat(level);
  const own = new RegExp(`^${hashes}\\s`);
  const lines = selectedLines(state);
  if (lines.every((l) => own.test(l.text))) {
    return rewriteLineStarts(state, (line) => [/^#+\s*/.exec(line.text)[0].length, '']);
  }
  return rewriteLineStarts(state, (line) => {
    const m = /^#{1,6}\s+/.exec(line.text);
    return [m ? m[0].length : 0, `${hashes} `];
  });
}

export function toggleLinePrefix(state, kind) {
  const { prefix, present } = PREFIXES[kind];
  const lines = selectedLines(state);
  if (lines.every((l) => present.test(l.text))) {
    return rewriteLineStarts(state, (line) => [present.exec(line.text)[0].length, '']);
  }
  return rewriteLineStarts(state, (line) => {
    const m = LINE_MARKER.exec(line.text);
    return m ? [m[0].length, m[1] + prefix] : [0, prefix];
  });
}

export function toggleNumbering(state) {
  const lines = selectedLines(state);
  if (lines.every((l) => NUMBERED.test(l.text))) {
    return rewriteLineStarts(state, (line) => {
      const m = NUMBERED.exec(line.text);
      return [m[0].length, m[1]];
    });
  }
  return rewriteLineStarts(state, (line, i) => {
    const m = LINE_MARKER.exec(line.text);
    return m ? [m[0].length, `${m[1]}${i + 1}. `] : [0, `${i + 1}. `];
  });
}

// Inserts `text` as a block of its own at the start of the line holding the selection's start;
// the selection's text stays. `select` is [from, to] inside `text` (to optional): what to select
// afterwards; without it the cursor goes to the end of the block's text.
export function insertBlock(state, text, select) {
  const at = state.doc.lineAt(state.selection.main.from).from;
  return blockChange(state, at, at, text, select);
}

function blockChange(state, from, to, text, select) {
  const { insert, start } = blockInsertion(state.doc, from, to, text);
  const base = from + start;
  const anchor = select ? base + select[0] : base + text.length;
  const head = select && select[1] !== undefined ? base + select[1] : anchor;
  return {
    changes: { from, to, insert },
    selection: EditorSelection.single(anchor, head),
    scrollIntoView: true,
    userEvent: 'input',
  };
}

const FENCE = '```';
export const TABLE_TEMPLATE = '| 列 1 | 列 2 | 列 3 |\n| --- | --- | --- |\n|  |  |  |';

export function codeBlock(state) {
  const { from, to } = state.selection.main;
  if (from === to) return insertBlock(state, `${FENCE}\n\n${FENCE}`, [FENCE.length + 1]);
  const inner = state.doc.sliceString(from, to);
  const start = FENCE.length + 1;
  return blockChange(state, from, to, `${FENCE}\n${inner}\n${FENCE}`, [start, start + inner.length]);
}

function replaceSelectionWith(state, build) {
  const { from, to } = state.selection.main;
  const { text, select } = build(state.doc.sliceString(from, to));
  return {
    changes: { from, to, insert: text },
    selection: EditorSelection.single(from + select[0], from + select[1]),
    userEvent: 'input',
  };
}

export function link(state) {
  return replaceSelectionWith(state, (selected) => {
    const t = selected || '链接文字';
    const at = t.length + 3;
    return { text: `[${t}](https://)`, select: [at, at + 'https://'.length] };
  });
}

export function image(state) {
  return replaceSelectionWith(state, (selected) => {
    const a = selected || '图片描述';
    const at = a.length + 4;
    return { text: `![${a}](路径)`, select: [at, at + '路径'.length] };
  });
}

// The commands that are pure edits of the text, by edit-bar id.
export const TEXT_COMMANDS = {
  h1: (s) => toggleHeading(s, 1),
  h2: (s) => toggleHeading(s, 2),
  h3: (s) => toggleHeading(s, 3),
  bold: (s) => wrapToggle(s, '**', '**', '加粗文字'),
  italic: (s) => wrapToggle(s, '*', '*', '斜体文字'),
  strike: (s) => wrapToggle(s, '~~', '~~', '删除文字'),
  underline: (s) => wrapToggle(s, '++', '++', '下划线文字'),
  highlight: (s) => wrapToggle(s, '==', '==', '高亮文字'),
  // Punctuation is part of code (`f()`), so only white space stays outside its marks.
  inlineCode: (s) => wrapToggle(s, '`', '`', '代码', EDGE_SPACE),
  quote: (s) => toggleLinePrefix(s, 'quote'),
  ul: (s) => toggleLinePrefix(s, 'bullet'),
  ol: (s) => toggleNumbering(s),
  task: (s) => toggleLinePrefix(s, 'task'),
  codeBlock,
  link,
  image,
  table: (s) => insertBlock(s, TABLE_TEMPLATE, [2, 5]),
  hr: (s) => insertBlock(s, '---'),
};

// The commands that put marks around text inside a line.
export const INLINE_COMMANDS = new Set(['bold', 'italic', 'strike', 'underline', 'highlight', 'inlineCode']);

export const FORMAT_IN_CODE = '代码中不能设置格式';

const CODE_NODES = new Set(['FencedCode', 'CodeBlock', 'InlineCode']);

function inCodeAt(state, pos, side) {
  for (let node = syntaxTree(state).resolveInner(pos, side); node; node = node.parent) {
    if (CODE_NODES.has(node.name) && node.from < pos && pos < node.to) return true;
  }
  return false;
}

// Whether either end of the main selection lies inside a code block or a code span (not at its
// outer edge): marks written there would be code, not formatting.
export function selectionInCode(state) {
  const { from, to } = state.selection.main;
  return inCodeAt(state, from, 1) || inCodeAt(state, to, -1);
}

// The status text for an inline command that must not run here, or null. The code command may
// still take its own marks off a code span.
export function inlineRefusal(state, id) {
  if (!INLINE_COMMANDS.has(id) || !selectionInCode(state)) return null;
  if (id === 'inlineCode') {
    const { from, to } = trimmedRange(state.doc, state.selection.main.from, state.selection.main.to, EDGE_SPACE);
    const doc = state.doc;
    if (doc.sliceString(from - 1, from) === '`' && doc.sliceString(to, to + 1) === '`') return null;
  }
  return FORMAT_IN_CODE;
}
