// The stand-alone HTML document of an export, and writing it through the save dialog.
// buildDocument is pure; exportHtmlFile and exportForPdf take their dialog and writer as
// arguments, so they run in node as well as in the page.
import { escapeHtml } from '../common/html_escape.js';
import { htmlExportName, printExportName, UNTITLED_BASE } from './file_names.js';

export const EXPORT_DEFAULTS = Object.freeze({ plain: false, fontSize: 15, lineHeight: 1.8 });

const HTML_FILTER = { name: 'HTML', extensions: ['html', 'htm'] };
const PRINT_HTML_FILTER = { name: 'HTML', extensions: ['html'] };

// A sum such as 1.8 + 0.1 without the binary rest (1.9000000000000001).
const tidy = (n) => Number(n.toFixed(4));

// The embedded style sheet: one rule per line, the styled or the plain variant.
export function exportStyleRules({ plain, fontSize, lineHeight }) {
  const v = (styled, black) => (plain ? black : styled);
  const size = plain ? tidy(fontSize - 1) : fontSize;
  const height = plain ? tidy(lineHeight + 0.1) : lineHeight;
  const body = plain
    ? `font-family:"SimSun","Songti SC",serif;color:#000`
    : `font-family:"Segoe UI","Microsoft YaHei",sans-serif;color:#1f2937`;
  return [
    `body{${body};font-size:${size}px;line-height:${height};max-width:820px;margin:0 auto;padding:8px 0;word-wrap:break-word}`,
    'h1,h2,h3,h4,h5,h6{margin:1.2em 0 .5em;line-height:1.35;font-weight:650;page-break-after:avoid}',
    `h1{font-size:1.8em;border-bottom:1px solid ${v('#e5e7eb', '#000')};padding-bottom:.3em}`,
    `h2{font-size:1.45em;border-bottom:1px solid ${v('#e5e7eb', '#000')};padding-bottom:.25em}`,
    'h3{font-size:1.2em}',
    'h4{font-size:1.08em}',
    'p{margin:.65em 0}',
    `a{color:${v('#2563eb;text-decoration:none', '#000;text-decoration:underline')}}`,
    'ul,ol{margin:.65em 0;padding-left:1.7em}',
    'li{margin:.2em 0}',
    `blockquote{margin:.8em 0;padding:.35em .9em;border-left:3px solid ${v('#2563eb', '#000')};background:${v('#f8fafc', '#fff')};color:${v('inherit', '#000')}}`,
    `code{font-family:Consolas,"Courier New",monospace;font-size:.88em;background:${v('#f3f4f6', '#fff')};padding:.12em .35em;border-radius:3px}`,
    `pre{background:${v('#f3f4f6', '#fff')};padding:12px 14px;border-radius:6px;overflow-x:auto;margin:.8em 0;border:1px solid ${v('#e5e7eb', '#000')};page-break-inside:avoid}`,
    'pre code{background:none;padding:0}',
    'table{border-collapse:collapse;width:100%;margin:.8em 0;page-break-inside:avoid}',
    `th,td{border:1px solid ${v('#d1d5db', '#000')};padding:6px 11px;text-align:left}`,
    "th[align='center'],td[align='center']{text-align:center}",
    "th[align='right'],td[align='right']{text-align:right}",
    `th{background:${v('#f6f7f9', '#eee')}}`,
    'img{max-width:100%;page-break-inside:avoid}',
    `mark{${v('background:#fef08a', 'background:transparent;text-decoration:underline;font-weight:600')};padding:0 .15em;border-radius:2px}`,
    'u{text-decoration:underline;text-underline-offset:3px}',
    `del{color:${v('#6b7280', '#000')}}`,
    `hr{border:none;border-top:1px solid ${v('#e5e7eb', '#000')};margin:1.3em 0}`,
    '.media-wrap{margin:.8em 0}',
    '.media-wrap audio,.media-wrap video{max-width:100%}',
    `.hljs-comment,.hljs-quote{color:${v('#6b7280', '#555')};font-style:italic}`,
    `.hljs-keyword,.hljs-selector-tag,.hljs-literal{color:${v('#c026d3', '#000')}}`,
    `.hljs-string,.hljs-regexp,.hljs-addition{color:${v('#16a34a', '#000')}}`,
    `.hljs-number,.hljs-symbol{color:${v('#ea580c', '#000')}}`,
    `.hljs-title,.hljs-section,.hljs-name{color:${v('#2563eb', '#000')}}`,
    `.hljs-attr,.hljs-attribute{color:${v('#0891b2', '#000')}}`,
    // Formulas read from their MathML, which every current browser lays out; KaTeX's own HTML
    // copy needs KaTeX's style sheet and fonts, which an export does not carry.
    '.katex-html{display:none}',
    '.katex-display{display:block;margin:1em 0;text-align:center;overflow-x:auto}',
    '.katex-error{color:#dc2626}',
    '.mermaid-box{margin:.8em 0;text-align:center;page-break-inside:avoid}',
    '.mermaid-box svg{max-width:100%;height:auto}',
    '@page{margin:18mm 16mm}',
    '@media print{body{padding:0;max-width:none}}',
  ];
}

// The exported document: nine lines, the body line holding the body HTML with whatever line
// feeds it has (code blocks keep theirs).
export function buildDocument(bodyHtml, title, options = {}) {
  const o = { ...EXPORT_DEFAULTS, ...options };
  const fontSize = Number.isFinite(o.fontSize) ? o.fontSize : EXPORT_DEFAULTS.fontSize;
  const lineHeight = Number.isFinite(o.lineHeight) ? o.lineHeight : EXPORT_DEFAULTS.lineHeight;
  const css = exportStyleRules({ plain: !!o.plain, fontSize, lineHeight }).join('\n');
  return [
    '<!DOCTYPE html>',
    '<html lang="zh-CN">',
    '<head>',
    '<meta charset="UTF-8">',
    `<title>${escapeHtml(title ?? '')}</title>`,
    `<style>\n${css}\n</style>`,
    '</head>',
    `<body>${bodyHtml ?? ''}</body>`,
    '</html>',
  ].join('\n');
}

// deps: save({defaultPath, filters}) -> path or null, write(path, text).
// Answers the written path, or null when the dialog was cancelled; a failed write rejects.
export async function exportHtmlFile(bodyHtml, title, deps) {
  const name = title || UNTITLED_BASE;
  const html = buildDocument(bodyHtml, name);
  const path = await deps.save({ defaultPath: htmlExportName(name), filters: [HTML_FILTER] });
  if (path == null) return null;
  await deps.write(path, html);
  return path;
}

// The print version: the dialog first, then the document in the chosen variant.
export async function exportForPdf(bodyHtml, title, plain, deps) {
  const name = title || UNTITLED_BASE;
  const path = await deps.save({ defaultPath: printExportName(name), filters: [PRINT_HTML_FILTER] });
  if (path == null) return null;
  await deps.write(path, buildDocument(bodyHtml, name, { plain: !!plain }));
  return path;
}
