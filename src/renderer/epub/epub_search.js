// Searching a whole book: the plain text of a chapter's markup, and the places a query occurs in
// it with a little text either side. No DOM: node tests import this directly.

export const SEARCH_CONTEXT = 24;
// Hits listed for one search, over the whole book.
export const MAX_HITS = 500;

const ENTITIES = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0' };

function decodeEntities(text) {
  return text.replace(/&(#x[0-9a-f]+|#\d+|[a-z]+);/gi, (whole, name) => {
    if (name[0] === '#') {
      const code = name[1] === 'x' || name[1] === 'X' ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10);
      return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
    }
    return ENTITIES[name.toLowerCase()] ?? whole;
  });
}

// The text a reader sees of a chapter's markup: the body's text with tags, scripts, styles and
// comments gone, runs of white space as one space.
export function chapterPlainText(markup) {
  let text = String(markup);
  const body = /<body[\s>]/i.exec(text);
  if (body) text = text.slice(body.index);
  text = text
    .replace(/<!--[\s\S]*?(?:-->|$)/g, ' ')
    .replace(/<(script|style|template)[\s>][\s\S]*?(?:<\/\1\s*>|$)/gi, ' ')
    .replace(/<[^>]*>?/g, ' ');
  return decodeEntities(text).replace(/\s+/g, ' ').trim();
}

// Where `query` occurs in `text` (any letter case): each hit's number in the chapter, and the
// text before, the match itself and the text after. At most `max` hits.
export function findHits(text, query, { context = SEARCH_CONTEXT, max = MAX_HITS } = {}) {
  const q = String(query ?? '').trim().toLowerCase();
  if (!q) return [];
  const hay = String(text).toLowerCase();
  const hits = [];
  for (let at = hay.indexOf(q); at >= 0 && hits.length < max; at = hay.indexOf(q, at + q.length)) {
    const start = Math.max(0, at - context);
    const end = Math.min(text.length, at + q.length + context);
    hits.push({
      n: hits.length,
      before: (start > 0 ? '…' : '') + text.slice(start, at),
      match: text.slice(at, at + q.length),
      after: text.slice(at + q.length, end) + (end < text.length ? '…' : ''),
    });
  }
  return hits;
}
