// What a block of Markdown may ask of the renderer. The parser and the sanitiser recurse once
// per level of nesting and some of their searches grow with the square of a run of openers, so a
// block nested thousands deep or a line of megabytes would throw "Maximum call stack size
// exceeded" or hold the page for minutes. Such a block is measured in one pass before it is
// parsed and shown as plain text instead, under a line that says why.
//
// markdown.js use:
//   if (tooComplex(src)) -> fallbackHtml(src) / fallbackNodes(doc, src)

export const TOO_COMPLEX = '此段过于复杂，以纯文本显示';

export const LIMITS = {
  // Quote and list markers at the start of one line (each opens a level), and the levels inside
  // the first in all the block's lines together (each level is read again for those inside it).
  containers: 64,
  containerMarks: 50_000,
  // Within one paragraph: links and images inside each other ("[" not yet closed by "]"),
  // parentheses not yet closed, and emphasis, code and formula characters ("*", "_", "~", "`",
  // "$"), whose pairing the parser searches for over the whole paragraph for each one of them.
  brackets: 64,
  parens: 64,
  delimiters: 2000,
  // Raw HTML elements inside each other.
  elements: 128,
  // One line, and the whole block, in UTF-16 units.
  lineChars: 200_000,
  blockChars: 4_000_000,
};

// The plain text shown in place of a block is cut after this many characters: the editor holds
// the whole text, and a line of megabytes would hold up the layout as well.
export const FALLBACK_CHARS = 100_000;

const isSpace = (c) => c === 32 || c === 9;
const isDigit = (c) => c >= 48 && c <= 57;
const isLetter = (c) => (c >= 65 && c <= 90) || (c >= 97 && c <= 122);
const VOID = new Set(['area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'param', 'source', 'track', 'wbr']);

// The container markers at the start of the line at `pos` (up to `end`): ">" and list markers.
function containerDepth(text, pos, end) {
  let depth = 0;
  let i = pos;
  for (;;) {
    while (i < end && isSpace(text.charCodeAt(i))) i++;
    if (i >= end) return depth;
    const c = text.charCodeAt(i);
    if (c === 62 /* > */) {
      depth++;
      i++;
      continue;
    }
    if ((c === 45 || c === 42 || c === 43) /* - * + */ && (i + 1 === end || isSpace(text.charCodeAt(i + 1)))) {
      depth++;
      i += 1;
      continue;
    }
    let j = i;
    while (j < end && j - i < 9 && isDigit(text.charCodeAt(j))) j++;
    const m = text.charCodeAt(j);
    if (j > i && (m === 46 || m === 41) /* . ) */ && (j + 1 === end || isSpace(text.charCodeAt(j + 1)))) {
      depth++;
      i = j + 1;
      continue;
    }
    return depth;
  }
}

const FENCE = /^ {0,3}(`{3,}|~{3,})/;

// Why `text` (one block) is too much for the renderer, or null when it is not: 'size', 'line',
// 'containers', 'brackets', 'parens', 'delimiters' or 'elements'. One pass over the text; the
// lines of fenced code count only for their length.
export function tooComplex(text, limits = LIMITS) {
  const s = String(text ?? '');
  if (s.length > limits.blockChars) return 'size';
  const elements = [];
  let marks = 0;
  let fence = null;
  // Per paragraph:
  let brackets = 0;
  let parens = 0;
  let delimiters = 0;
  for (let lineStart = 0; lineStart <= s.length; ) {
    let end = s.indexOf('\n', lineStart);
    if (end < 0) end = s.length;
    if (end - lineStart > limits.lineChars) return 'line';
    const head = s.slice(lineStart, Math.min(end, lineStart + 16));
    const opens = FENCE.exec(head);
    if (fence) {
      if (opens && opens[1][0] === fence[0] && opens[1].length >= fence.length) fence = null;
      lineStart = end + 1;
      continue;
    }
    if (opens) {
      fence = opens[1];
      lineStart = end + 1;
      continue;
    }
    if (/^[ \t]*$/.test(s.slice(lineStart, Math.min(end, lineStart + 64))) && end - lineStart < 64) {
      brackets = 0;
      parens = 0;
      delimiters = 0;
    }
    const depth = containerDepth(s, lineStart, end);
    if (depth > limits.containers) return 'containers';
    marks += Math.max(0, depth - 1);
    if (marks > limits.containerMarks) return 'containers';
    for (let i = lineStart; i < end; i++) {
      const c = s.charCodeAt(i);
      if (c === 42 || c === 95 || c === 126 || c === 96 || c === 36) {
        if (++delimiters > limits.delimiters) return 'delimiters';
      } else if (c === 92 /* \ */) {
        i++; // an escaped character opens nothing
      } else if (c === 91 /* [ */) {
        if (++brackets > limits.brackets) return 'brackets';
      } else if (c === 93 /* ] */) {
        if (brackets > 0) brackets--;
      } else if (c === 40 /* ( */) {
        if (++parens > limits.parens) return 'parens';
      } else if (c === 41 /* ) */) {
        if (parens > 0) parens--;
      } else if (c === 60 /* < */) {
        const closing = s.charCodeAt(i + 1) === 47;
        let j = i + (closing ? 2 : 1);
        const from = j;
        while (j < end && j - from < 32 && (isLetter(s.charCodeAt(j)) || isDigit(s.charCodeAt(j)))) j++;
        if (j === from || !isLetter(s.charCodeAt(from))) continue;
        const name = s.slice(from, j).toLowerCase();
        if (closing) {
          const at = elements.lastIndexOf(name);
          if (at >= 0) elements.length = at;
        } else if (!VOID.has(name)) {
          elements.push(name);
          if (elements.length > limits.elements) return 'elements';
        }
      }
    }
    lineStart = end + 1;
  }
  return null;
}

// `text` cut after each blank line outside fenced code: the pieces, joined, are `text` again.
export function paragraphChunks(text) {
  const chunks = [];
  let fence = null;
  let start = 0;
  let blank = false;
  for (let lineStart = 0; lineStart < text.length; ) {
    let end = text.indexOf('\n', lineStart);
    if (end < 0) end = text.length;
    const line = text.slice(lineStart, Math.min(end, lineStart + 64));
    const isBlank = end - lineStart < 64 && /^[ \t]*$/.test(line);
    if (blank && !isBlank && !fence && lineStart > start) {
      chunks.push(text.slice(start, lineStart));
      start = lineStart;
    }
    const opens = FENCE.exec(line);
    if (fence) {
      if (opens && opens[1][0] === fence[0] && opens[1].length >= fence.length) fence = null;
    } else if (opens) {
      fence = opens[1];
    }
    blank = isBlank;
    lineStart = end + 1;
  }
  if (start < text.length || chunks.length === 0) chunks.push(text.slice(start));
  return chunks;
}

// `text` with each paragraph that is too complex replaced by its plain text as one raw HTML
// line (see fallbackHtml), which the parser passes through: { text, whole } where `whole` tells
// that nothing of the text was left to render.
export function withinBudget(text) {
  if (!tooComplex(text)) return { text, whole: false };
  let whole = true;
  const out = paragraphChunks(text).map((chunk) => {
    if (!tooComplex(chunk)) {
      if (/\S/.test(chunk)) whole = false;
      return chunk;
    }
    const end = chunk.match(/\n*$/)[0];
    return `\n${fallbackHtml(chunk.slice(0, chunk.length - end.length))}\n${end.length > 1 ? end : '\n'}`;
  });
  return { text: out.join(''), whole };
}

const escapeText = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

// The shown part of a block given up on.
export function fallbackText(text) {
  const s = String(text ?? '');
  return s.length > FALLBACK_CHARS ? `${s.slice(0, FALLBACK_CHARS)}…` : s;
}

// The block as plain text under the notice, as HTML on one line (line breaks as character
// references), so that it can stand as a raw HTML block within a note's Markdown.
export function fallbackHtml(text) {
  const body = escapeText(fallbackText(text)).replace(/\n/g, '&#10;');
  return `<div class="too-complex"><p class="too-complex-note">${TOO_COMPLEX}</p><pre class="too-complex-text">${body}</pre></div>`;
}

// The same as nodes of `doc`.
export function fallbackNodes(doc, text) {
  const box = doc.createElement('div');
  box.className = 'too-complex';
  const note = doc.createElement('p');
  note.className = 'too-complex-note';
  note.textContent = TOO_COMPLEX;
  const pre = doc.createElement('pre');
  pre.className = 'too-complex-text';
  pre.textContent = fallbackText(text);
  box.append(note, pre);
  return box;
}
