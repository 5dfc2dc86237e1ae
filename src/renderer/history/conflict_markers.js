// Git's conflict markers in a note's text, split into the two sides of the merge:
//   <<<<<<< ours-label
//   our lines
//   ||||||| base-label        (diff3 style, optional: the common ancestor's lines follow)
//   base lines
//   =======
//   their lines
//   >>>>>>> their-label
// The markers count only at the start of a line, seven characters long, followed by a space or
// the line's end ("=======" alone on its line). A "=======" outside a conflict is ordinary text
// (a Markdown heading underline), and so is anything after a conflict that is never closed.

const OPEN = '<<<<<<<';
const BASE = '|||||||';
const SEP = '=======';
const CLOSE = '>>>>>>>';

// The text's lines, each with its line ending.
function linesOf(text) {
  const out = [];
  let at = 0;
  while (at < text.length) {
    const nl = text.indexOf('\n', at);
    const end = nl < 0 ? text.length : nl + 1;
    out.push(text.slice(at, end));
    at = end;
  }
  return out;
}

const body = (line) => line.replace(/\r?\n$/, '');
const isMarker = (line, mark) => {
  const b = body(line);
  return b === mark || (b.startsWith(mark) && b[7] === ' ');
};
const isSeparator = (line) => body(line) === SEP;

// { ours, theirs, base, conflicts } where `base` is the ancestor's side where diff3 markers gave
// one (else ours) and `conflicts` the number of conflicts; null when the text holds no complete
// conflict. Text outside the conflicts goes to every side unchanged.
export function splitConflictMarkers(text) {
  const lines = linesOf(String(text ?? ''));
  const ours = [];
  const theirs = [];
  const base = [];
  let conflicts = 0;
  let i = 0;
  while (i < lines.length) {
    const line = lines[i];
    if (!isMarker(line, OPEN)) {
      ours.push(line);
      theirs.push(line);
      base.push(line);
      i++;
      continue;
    }
    const block = readBlock(lines, i);
    if (!block) {
      // Unclosed or malformed from here on: the rest is plain text.
      for (const rest of lines.slice(i)) {
        ours.push(rest);
        theirs.push(rest);
        base.push(rest);
      }
      break;
    }
    ours.push(...block.ours);
    theirs.push(...block.theirs);
    base.push(...(block.base ?? block.ours));
    conflicts++;
    i = block.next;
  }
  if (conflicts === 0) return null;
  return { ours: ours.join(''), theirs: theirs.join(''), base: base.join(''), conflicts };
}

// One conflict from the opening marker at `start`: its sides and the line after it, or null.
function readBlock(lines, start) {
  const ours = [];
  const theirs = [];
  let base = null;
  let part = 'ours';
  for (let i = start + 1; i < lines.length; i++) {
    const line = lines[i];
    if (isMarker(line, OPEN)) return null; // nested or unclosed: not git's output
    if (part === 'ours' && isMarker(line, BASE)) {
      part = 'base';
      base = [];
    } else if ((part === 'ours' || part === 'base') && isSeparator(line)) {
      part = 'theirs';
    } else if (part === 'theirs' && isMarker(line, CLOSE)) {
      // The closing line's ending belongs to the text; a conflict at the very end without one
      // leaves the last side's line as it was.
      return { ours, theirs, base, next: i + 1 };
    } else if (part === 'ours') {
      ours.push(line);
    } else if (part === 'base') {
      base.push(line);
    } else {
      theirs.push(line);
    }
  }
  return null;
}

// Whether the text holds at least one complete git conflict.
export function hasConflictMarkers(text) {
  const t = String(text ?? '');
  // A cheap look before the full split: most notes hold no opening marker at all.
  if (!t.startsWith(OPEN) && !t.includes(`\n${OPEN}`)) return false;
  return splitConflictMarkers(t) !== null;
}
