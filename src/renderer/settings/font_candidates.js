// The fonts the settings offer: the document-font candidates of the font library and the
// interface-font choices, and the rules that filter them and tell whether one is installed.
// Pure: no DOM.

const font = (name, family, lang, style) => Object.freeze({ name, family, lang, style });

// Common fonts of the desktop systems first, then the free families that Linux distributions
// ship, so that a Linux user's library is not all "未安装". `family` is what `docFont` stores.
export const FONT_CANDIDATES = Object.freeze([
  font('微软雅黑', "'Microsoft YaHei'", 'zh', 'sans'),
  font('宋体', "'SimSun'", 'zh', 'serif'),
  font('黑体', "'SimHei'", 'zh', 'sans'),
  font('楷体', "'KaiTi'", 'zh', 'serif'),
  font('仿宋', "'FangSong'", 'zh', 'serif'),
  font('思源黑体', "'Source Han Sans SC'", 'zh', 'sans'),
  font('思源宋体', "'Source Han Serif SC'", 'zh', 'serif'),
  font('霞鹜文楷', "'LXGW WenKai'", 'zh', 'serif'),
  font('等线', "'DengXian'", 'zh', 'sans'),
  font('苹方', "'PingFang SC'", 'zh', 'sans'),
  font('Noto Sans CJK 黑体', "'Noto Sans CJK SC'", 'zh', 'sans'),
  font('Noto Serif CJK 宋体', "'Noto Serif CJK SC'", 'zh', 'serif'),
  font('文泉驿微米黑', "'WenQuanYi Micro Hei'", 'zh', 'sans'),
  font('文泉驿正黑', "'WenQuanYi Zen Hei'", 'zh', 'sans'),
  font('文鼎楷体', "'AR PL UKai CN'", 'zh', 'serif'),
  font('文鼎明体', "'AR PL UMing CN'", 'zh', 'serif'),
  font('Segoe UI', "'Segoe UI'", 'en', 'sans'),
  font('Arial', "'Arial'", 'en', 'sans'),
  font('Helvetica', "'Helvetica Neue'", 'en', 'sans'),
  font('Times New Roman', "'Times New Roman'", 'en', 'serif'),
  font('Georgia', "'Georgia'", 'en', 'serif'),
  font('Garamond', "'Garamond'", 'en', 'serif'),
  font('Consolas', "'Consolas'", 'en', 'mono'),
  font('Cascadia Code', "'Cascadia Code'", 'en', 'mono'),
  font('JetBrains Mono', "'JetBrains Mono'", 'en', 'mono'),
  font('Courier New', "'Courier New'", 'en', 'mono'),
  font('DejaVu Sans', "'DejaVu Sans'", 'en', 'sans'),
  font('DejaVu Serif', "'DejaVu Serif'", 'en', 'serif'),
  font('DejaVu Sans Mono', "'DejaVu Sans Mono'", 'en', 'mono'),
  font('Liberation Sans', "'Liberation Sans'", 'en', 'sans'),
  font('Liberation Serif', "'Liberation Serif'", 'en', 'serif'),
  font('Liberation Mono', "'Liberation Mono'", 'en', 'mono'),
  font('Noto Sans', "'Noto Sans'", 'en', 'sans'),
  font('Noto Serif', "'Noto Serif'", 'en', 'serif'),
  font('Noto Sans Mono', "'Noto Sans Mono'", 'en', 'mono'),
  font('Nimbus Sans', "'Nimbus Sans'", 'en', 'sans'),
  font('Nimbus Roman', "'Nimbus Roman'", 'en', 'serif'),
  font('Nimbus Mono PS', "'Nimbus Mono PS'", 'en', 'mono'),
  font('Source Code Pro', "'Source Code Pro'", 'en', 'mono'),
]);

// Interface fonts: value (the `uiFont` setting) and label. The empty value is the brand font.
export const UI_FONT_CHOICES = Object.freeze([
  Object.freeze({ value: '', label: '系统默认' }),
  Object.freeze({ value: "'Microsoft YaHei', sans-serif", label: '微软雅黑' }),
  Object.freeze({ value: "'SimSun', serif", label: '宋体' }),
  Object.freeze({ value: "'KaiTi', serif", label: '楷体' }),
  Object.freeze({ value: "'Cascadia Code', monospace", label: 'Cascadia Code' }),
  Object.freeze({ value: "'Noto Sans CJK SC', sans-serif", label: 'Noto Sans CJK 黑体' }),
  Object.freeze({ value: "'Noto Serif CJK SC', serif", label: 'Noto Serif CJK 宋体' }),
  Object.freeze({ value: "'LXGW WenKai', serif", label: '霞鹜文楷' }),
  Object.freeze({ value: "'WenQuanYi Micro Hei', sans-serif", label: '文泉驿微米黑' }),
  Object.freeze({ value: "'DejaVu Sans', sans-serif", label: 'DejaVu Sans' }),
]);

export const LANG_LABELS = Object.freeze({ zh: '中文', en: '英文' });
export const STYLE_LABELS = Object.freeze({ sans: '无衬线', serif: '衬线', mono: '等宽' });
export const FONT_SAMPLE = '永字八法 Aa 123';

// The candidates, in order, that match the language and style filters ("all" or equal) and
// whose lower-cased name contains the trimmed, lower-cased search text.
export function filterFonts(candidates, { lang = 'all', style = 'all', search = '' } = {}) {
  const needle = String(search ?? '').trim().toLowerCase();
  return candidates.filter(
    (f) =>
      (lang === 'all' || f.lang === lang) &&
      (style === 'all' || f.style === style) &&
      (needle === '' || f.name.toLowerCase().includes(needle)),
  );
}

const GENERIC_FAMILIES = new Set(['serif', 'sans-serif', 'monospace', 'cursive', 'fantasy', 'system-ui']);

// The first named family of a CSS font-family list, unquoted: "'Noto Sans', serif" -> "Noto Sans".
// Null when the list names none (empty, or only generic families).
export function primaryFamily(familyList) {
  for (const part of String(familyList ?? '').split(',')) {
    const name = part.trim().replace(/^(['"])(.*)\1$/, '$2').trim();
    if (name && !GENERIC_FAMILIES.has(name.toLowerCase())) return name;
  }
  return null;
}

// A set of lower-cased family names, for case-blind look-ups.
export function familySet(names) {
  return new Set((Array.isArray(names) ? names : []).filter((n) => typeof n === 'string').map((n) => n.toLowerCase()));
}

// Whether the font list's first family is among the installed ones.
export function isInstalled(familyList, installed) {
  const name = primaryFamily(familyList);
  return name !== null && installed.has(name.toLowerCase());
}

// What a family's name tells of it, for the installed families that are no candidate: fontconfig
// lists names only here. A name with a Chinese character or a CJK family word is Chinese text;
// monospace and serif by the usual words of family names, sans otherwise.
const CJK_NAME = /[\u3400-\u9fff\uf900-\ufaff]|CJK|\b(?:SC|TC|HK|JP|KR|CN|GB|TW)\b|WenQuanYi|Hei\b|Song\b|Kai\b|Ming\b|Fang\b|Han (?:Sans|Serif)|AR PL|LXGW/i;
const MONO_NAME = /Mono|Code|Courier|Consol|Fixed|Typewriter|Terminal|等宽/i;
const SERIF_NAME = /Serif|Roman|P052|C059|Century|Times|Georgia|Garamond|Schoolbook|Bookman|Palatino|Baskerville|Song|Ming|Kai|Fang|宋|明|楷|仿/i;

export function guessFont(name) {
  const lang = CJK_NAME.test(name) ? 'zh' : 'en';
  let style = 'sans';
  if (MONO_NAME.test(name)) style = 'mono';
  else if (SERIF_NAME.test(name) && !/Sans/i.test(name)) style = 'serif';
  return font(name, `'${name.replace(/['\\]/g, '')}'`, lang, style);
}

// The library's fonts for the installed family names (null: not known, in a browser): the
// installed ones first, each under its candidate's Chinese name where it is a candidate, then
// the candidates that are not installed.
export function libraryFonts(candidates, installedNames) {
  if (!Array.isArray(installedNames)) return candidates;
  const byFamily = new Map(candidates.map((f) => [primaryFamily(f.family)?.toLowerCase(), f]));
  const seen = new Set();
  const installed = [];
  for (const name of installedNames) {
    if (typeof name !== 'string' || !name.trim() || name.startsWith('.')) continue;
    const key = name.trim().toLowerCase();
    if (seen.has(key)) continue;
    seen.add(key);
    installed.push(byFamily.get(key) ?? guessFont(name.trim()));
  }
  const known = candidates.filter((f) => installed.includes(f));
  const others = installed.filter((f) => !candidates.includes(f));
  return [...known, ...others, ...candidates.filter((f) => !installed.includes(f))];
}

export const NO_FONT_MATCHES = '没有符合条件的字体';
