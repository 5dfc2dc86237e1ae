// Pure parts of the editor-to-preview scroll sync: which preview block matches the editor's top
// line, and where the pane scrolls to. scroll_sync.js does the DOM work around them.

export const PROBE_LENGTH = 16;
export const MATCH_OFFSET_PX = 8;
// The preview blocks a line can match, in document order.
export const CANDIDATE_SELECTOR = 'p, h1, h2, h3, h4, h5, h6, li, blockquote, pre, td, th';

// The first `n` characters (code points, so a surrogate pair is never cut) of `text`.
export function headOf(text, n = PROBE_LENGTH) {
  return Array.from(text.length > n * 2 ? text.slice(0, n * 2) : text)
    .slice(0, n)
    .join('');
}

// A source line without its Markdown marks.
export function stripMarkdownLine(line) {
  return String(line)
    .replace(/!\[[^\]]*\]\([^)]*\)/g, '')
    .replace(/\[([^\]]*)\]\([^)]*\)/g, '$1')
    .replace(/^\s*>\s?/, '')
    .replace(/^\s*[-*+]\s+/, '')
    .replace(/^\s*\d+[.)]\s+/, '')
    .replace(/^#{1,6}\s*/, '')
    .replace(/[*_~`]/g, '')
    .trim();
}

// What the preview is searched for: the first 16 characters of the stripped line ('' = nothing).
export function probeOf(line) {
  return headOf(stripMarkdownLine(line));
}

// Index of the first block text whose head contains the probe or is contained in it, or -1.
// `texts` may be any iterable of block texts; it is read only up to the match.
export function findMatchIndex(probe, texts) {
  if (!probe) return -1;
  let i = 0;
  for (const text of texts) {
    const trimmed = String(text).trim();
    if (trimmed) {
      const head = headOf(trimmed);
      if (head.includes(probe) || probe.includes(head)) return i;
    }
    i++;
  }
  return -1;
}

// Pane offset that puts a block's top 8 px below the pane's top.
export function offsetForBlock(currentOffset, blockTop, paneTop) {
  return Math.max(0, currentOffset + blockTop - paneTop - MATCH_OFFSET_PX);
}

// Where line `line` stands in a block of lines `first`..`last`, as a share of the block's height
// (0 at its first line).
export function lineShare(first, last, line) {
  if (!(last > first)) return 0;
  return Math.min(Math.max((line - first) / (last - first + 1), 0), 1);
}

// The editor's scroll fraction applied to the pane.
export function offsetByFraction(editorOffset, editorScrollable, paneScrollable) {
  const fraction = editorScrollable > 0 ? editorOffset / editorScrollable : 0;
  return paneScrollable > 0 ? fraction * paneScrollable : 0;
}
