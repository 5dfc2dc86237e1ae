// A book's style sheets, made safe to put into the page: every rule is scoped to the element that
// holds the chapter, `html`/`body`/`:root` stand for that element, and nothing the book writes
// can reach the application around it. No DOM: node tests import this directly.
//
//   scopeCss(text, '.epub-content')        -> scoped sheet text
//   cssUrlRefs(text)                       -> the url() targets, as written
//   replaceCssUrls(text, (ref) => uri|null)-> text with url() targets replaced

export const EPUB_SCOPE = '.epub-content';

// Block at-rules whose content is more rules: scoped inside.
const NESTING_AT_RULES = new Set(['media', 'supports', 'layer', 'container', 'document', '-moz-document']);
// Block at-rules kept as written: they hold declarations only.
const KEPT_AT_RULES = new Set(['font-face']);
// Statement at-rules kept as written (`@layer a, b;`); @import, @charset and @namespace are dropped.
const KEPT_STATEMENTS = new Set(['layer']);
// Prefix of the book's font families, so that a book's "Noto Serif" never replaces the one the
// application itself uses.
export const FONT_PREFIX = 'epub-';

// Skips a quoted string starting at `i` (the quote); answers the index after it.
function skipString(text, i) {
  const quote = text[i];
  let j = i + 1;
  while (j < text.length && text[j] !== quote) {
    if (text[j] === '\\') j++;
    else if (text[j] === '\n') break;
    j++;
  }
  return j + 1;
}

export function stripComments(text) {
  let out = '';
  let i = 0;
  while (i < text.length) {
    const c = text[i];
    if (c === '"' || c === "'") {
      const end = skipString(text, i);
      out += text.slice(i, end);
      i = end;
    } else if (c === '/' && text[i + 1] === '*') {
      const end = text.indexOf('*/', i + 2);
      i = end < 0 ? text.length : end + 2;
      out += ' ';
    } else {
      out += c;
      i++;
    }
  }
  return out;
}

// From `i`, the index of the first of `stops` outside strings, parentheses and brackets, or the
// text length.
function scanTo(text, i, stops) {
  let depth = 0;
  while (i < text.length) {
    const c = text[i];
    if (c === '"' || c === "'") {
      i = skipString(text, i);
      continue;
    }
    if (c === '(' || c === '[') depth++;
    else if ((c === ')' || c === ']') && depth > 0) depth--;
    else if (depth === 0 && stops.includes(c)) return i;
    i++;
  }
  return text.length;
}

// `open` is the index of a "{"; answers the index of its matching "}" (or the text length).
function blockEnd(text, open) {
  let depth = 0;
  let i = open;
  while (i < text.length) {
    const c = text[i];
    if (c === '"' || c === "'") {
      i = skipString(text, i);
      continue;
    }
    if (c === '{') depth++;
    else if (c === '}' && --depth === 0) return i;
    i++;
  }
  return text.length;
}

// Splits on `sep` outside strings, parentheses and brackets.
export function splitTopLevel(text, sep) {
  const parts = [];
  let start = 0;
  for (;;) {
    const at = scanTo(text, start, sep);
    parts.push(text.slice(start, at));
    if (at >= text.length) return parts;
    start = at + 1;
  }
}

const atName = (prelude) => (/^@([-\w]+)/.exec(prelude)?.[1] ?? '').toLowerCase();

const ROOT_COMPOUND = /^(?:html|:root)(?![\w-])[^\s>+~]*/i;
const BODY_COMPOUND = /^body(?![\w-])[^\s>+~]*/i;

// One selector scoped: a leading html/:root and body compound stands for the scope element; a
// selector that would then reach the scope element's siblings is dropped (null).
export function scopeSelector(selector, scope = EPUB_SCOPE) {
  let s = selector.trim();
  if (!s) return null;
  let rooted = false;
  const root = ROOT_COMPOUND.exec(s);
  if (root) {
    rooted = true;
    s = s.slice(root[0].length).trimStart();
    const child = /^>\s*/.exec(s);
    const body = BODY_COMPOUND.exec(child ? s.slice(child[0].length) : s);
    if (body) s = s.slice((child ? child[0].length : 0) + body[0].length).trimStart();
  } else {
    const body = BODY_COMPOUND.exec(s);
    if (body) {
      rooted = true;
      s = s.slice(body[0].length).trimStart();
    }
  }
  if (!rooted) return `${scope} ${s}`;
  if (!s) return scope;
  if (s[0] === '+' || s[0] === '~') return null;
  return `${scope} ${s}`;
}

export function scopeSelectorList(list, scope = EPUB_SCOPE) {
  const scoped = splitTopLevel(list, ',')
    .map((sel) => scopeSelector(sel, scope))
    .filter((sel) => sel);
  return scoped.join(', ');
}

// The declarations of a rule body without nested rules: a nested rule (`& ~ p { }`) could reach
// outside the scope, so only plain declarations are kept.
function declarationsOnly(body) {
  let out = '';
  let i = 0;
  while (i < body.length) {
    const at = scanTo(body, i, ';{}');
    if (at >= body.length) {
      out += body.slice(i);
      break;
    }
    if (body[at] === '{') {
      i = blockEnd(body, at) + 1;
      continue;
    }
    out += body.slice(i, at + 1);
    i = at + 1;
  }
  return out.trim();
}

const unquote = (name) => name.trim().replace(/^(['"])(.*)\1$/, '$2').trim();

// The family names the sheet declares in @font-face rules, lower-cased.
export function declaredFontFamilies(text) {
  const families = new Set();
  const re = /@font-face\s*\{[^}]*?font-family\s*:\s*([^;}]+)/gi;
  for (const m of stripComments(text).matchAll(re)) families.add(unquote(m[1]).toLowerCase());
  families.delete('');
  return families;
}

// Renames the declared families inside a font-family (or font) value.
function renameFamilies(value, families) {
  return splitTopLevel(value, ',')
    .map((part) => {
      const trimmed = part.trim();
      const name = unquote(trimmed);
      if (families.has(name.toLowerCase())) return `"${FONT_PREFIX}${name.replace(/["\\]/g, '')}"`;
      // `font` shorthand: the family list starts after the size; only its first family is
      // part of this segment.
      const tail = /^(.*\s)(["']?)([^"']+)\2$/.exec(trimmed);
      if (tail && families.has(tail[3].trim().toLowerCase())) {
        return `${tail[1]}"${FONT_PREFIX}${tail[3].trim().replace(/["\\]/g, '')}"`;
      }
      return trimmed;
    })
    .join(', ');
}

function renameFontDeclarations(declarations, families) {
  if (!families.size) return declarations;
  return splitTopLevel(declarations, ';')
    .map((decl) => {
      const m = /^(\s*(?:font-family|font)\s*:)([\s\S]*)$/i.exec(decl);
      if (!m) return decl;
      const important = /!\s*important\s*$/i.exec(m[2]);
      const value = important ? m[2].slice(0, important.index) : m[2];
      return `${m[1]} ${renameFamilies(value, families)}${important ? ' !important' : ''}`;
    })
    .join(';');
}

function scopeRules(text, scope, families) {
  let out = '';
  let i = 0;
  while (i < text.length) {
    const at = scanTo(text, i, '{;}');
    const prelude = text.slice(i, at).trim();
    if (at >= text.length) break;
    const stop = text[at];
    if (stop === '}') {
      i = at + 1; // a stray closing brace
      continue;
    }
    if (stop === ';') {
      if (prelude.startsWith('@') && KEPT_STATEMENTS.has(atName(prelude))) out += `${prelude};\n`;
      i = at + 1;
      continue;
    }
    const end = blockEnd(text, at);
    const body = text.slice(at + 1, end);
    i = end + 1;
    if (prelude.startsWith('@')) {
      const name = atName(prelude);
      if (NESTING_AT_RULES.has(name)) {
        const inner = scopeRules(body, scope, families);
        if (inner) out += `${prelude} {\n${inner}}\n`;
      } else if (KEPT_AT_RULES.has(name)) {
        out += `${prelude} { ${renameFontDeclarations(declarationsOnly(body), families)} }\n`;
      }
      continue;
    }
    const selectors = scopeSelectorList(prelude, scope);
    if (selectors) out += `${selectors} { ${renameFontDeclarations(declarationsOnly(body), families)} }\n`;
  }
  return out;
}

// The sheet scoped to `scope`. Comments and @import/@charset/@namespace statements are dropped,
// and so are at-rules that would act page-wide (@page, @keyframes, @property, ...).
export function scopeCss(text, scope = EPUB_SCOPE) {
  const clean = stripComments(String(text ?? ''));
  return scopeRules(clean, scope, declaredFontFamilies(clean));
}

const URL_RE = /url\(\s*(?:"([^"]*)"|'([^']*)'|([^'")\s][^)\s]*)?)\s*\)/gi;

export function cssUrlRefs(text) {
  const refs = [];
  for (const m of String(text).matchAll(URL_RE)) {
    const ref = m[1] ?? m[2] ?? m[3] ?? '';
    if (ref) refs.push(ref);
  }
  return refs;
}

// Every url() whose target `replace` answers a text for becomes url("that text").
export function replaceCssUrls(text, replace) {
  return String(text).replace(URL_RE, (whole, dq, sq, bare) => {
    const ref = dq ?? sq ?? bare ?? '';
    const to = ref ? replace(ref) : null;
    return to == null ? whole : `url("${to}")`;
  });
}

// Whether a reference, as the browser would read it, leaves the book: any address with a scheme
// other than data:, or one starting with two slashes. Tabs and line breaks inside an address are
// dropped by the browser, so they are dropped here before looking.
export function reachesOut(ref) {
  const clean = String(ref ?? '')
    .replace(/[\t\n\r]/g, '')
    .replace(/^[\u0000-\u0020]+/, '');
  if (/^data:/i.test(clean)) return false;
  return /^[a-z][a-z0-9+.-]*:/i.test(clean) || /^[\\/]{2}/.test(clean);
}

// CSS escapes decoded ("\68 ttp" is "http").
export function cssUnescape(text) {
  return String(text).replace(/\\(?:([0-9a-fA-F]{1,6})\s?|([^\n\r\f]))/g, (_, hex, ch) => {
    if (hex === undefined) return ch;
    const code = parseInt(hex, 16);
    return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : '\uFFFD';
  });
}

const STRING_RE = /"((?:[^"\\\n]|\\[\s\S])*)"|'((?:[^'\\\n]|\\[\s\S])*)'/g;
// A function name written with an escape in it ("u\72l(") is read as that function by the
// browser; no real book writes one, so the whole call goes.
const ESCAPED_FUNCTION = /(?:[-\w]|\\[0-9a-fA-F]{1,6}\s?|\\[^\n\r\f0-9a-fA-F])*\\(?:[0-9a-fA-F]{1,6}\s?|[^\n\r\f0-9a-fA-F])(?:[-\w]|\\[0-9a-fA-F]{1,6}\s?|\\[^\n\r\f0-9a-fA-F])*\([^)]*\)?/g;

// The sheet with nothing left that loads from outside the book: url() targets that reach out
// become `none`, quoted addresses become empty (image-set() takes bare strings), and calls of
// functions with escaped names become `none`.
export function dropRemoteCssUrls(text) {
  return String(text)
    .replace(ESCAPED_FUNCTION, 'none')
    .replace(URL_RE, (whole, dq, sq, bare) => (reachesOut(cssUnescape(dq ?? sq ?? bare ?? '')) ? 'none' : whole))
    .replace(STRING_RE, (whole, dq, sq) => (reachesOut(cssUnescape(dq ?? sq ?? '')) ? '""' : whole));
}
