// Scoping a book's style sheets: every rule lands inside the reading area, html/body stand for
// it, and nothing reaches the application around it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { scopeCss, cssUrlRefs, replaceCssUrls } from '../../../src/renderer/epub/epub_css.js';

// Spacing and a last semicolon before "}" do not matter.
const norm = (css) => css.replace(/\s+/g, ' ').replace(/;\s*}/g, ' }').trim();

const SCOPING = [
  ['body maps onto the scope', 'body { color: red }', '.epub-content { color: red; }'],
  ['html, :root and qualified body alike', 'html{margin:0} :root{--x:1} body.calibre{color:red}', '.epub-content { margin:0; } .epub-content { --x:1; } .epub-content { color:red; }'],
  ['body p still matches', 'html body p, h1 { x: 1 }', '.epub-content p, .epub-content h1 { x: 1; }'],
  ['child combinators after html and body', 'html > body > p { x: 1 }', '.epub-content > p { x: 1; }'],
  ['a word starting with body is no body', 'bodytext { x: 1 }', '.epub-content bodytext { x: 1; }'],
  ['commas inside parentheses do not split', 'p:not(.a, .b) span { x: 1 }', '.epub-content p:not(.a, .b) span { x: 1; }'],
  ['braces inside strings', 'a[title="x{y}"] { content: "}" }', '.epub-content a[title="x{y}"] { content: "}"; }'],
  [
    'every rule inside @media, the first too',
    '@media screen and (min-width: 1px) { p { x: 1 } h2 { y: 2 } }',
    '@media screen and (min-width: 1px) { .epub-content p { x: 1; } .epub-content h2 { y: 2; } }',
  ],
  [
    'nested @supports and @media',
    '@supports (display: grid) { @media print { body { x: 1 } } }',
    '@supports (display: grid) { @media print { .epub-content { x: 1; } } }',
  ],
  ['siblings of the scope are out of reach', 'body + div { x: 1 } html ~ p { y: 2 } body ~ * , p { z: 3 }', '.epub-content p { z: 3; }'],
  ['a selector naming the scope itself gets no exemption', '.epub-content ~ #statusbar { display: none }', '.epub-content .epub-content ~ #statusbar { display: none; }'],
  ['@import, @charset, @namespace and comments go', '@charset "utf-8"; @import url(a.css); @namespace epub "x"; /* body { x: 1 } */ p { y: 2 }', '.epub-content p { y: 2; }'],
  ['page-wide at-rules go', '@page { margin: 0 } @keyframes spin { from { x: 1 } to { x: 2 } } @property --accent { syntax: "<color>"; inherits: false } @font-feature-values F { @swash { a: 1 } } p { y: 2 }', '.epub-content p { y: 2; }'],
  ['nested rules inside a rule go', 'p { color: red; & ~ div { color: blue } }', '.epub-content p { color: red; }'],
  ['an empty @media block is left out', '@media print { }', ''],
  ['an unterminated comment ends the sheet', 'p { x: 1 } /* h1 { y: 2 }', '.epub-content p { x: 1; }'],
  [
    'the book\'s font families are renamed, the system\'s kept',
    `@font-face { font-family: 'My Serif'; src: url(a.woff) } p { font-family: "My Serif", serif } h1 { font: bold 1em 'My Serif', Georgia !important }`,
    `@font-face { font-family: "epub-My Serif"; src: url(a.woff); } .epub-content p { font-family: "epub-My Serif", serif; } .epub-content h1 { font: bold 1em "epub-My Serif", Georgia !important; }`,
  ],
];

test('style sheets are scoped rule by rule', () => {
  for (const [name, css, want] of SCOPING) assert.equal(norm(scopeCss(css)), norm(want), name);
});

test('url() targets are found and replaced in every spelling', () => {
  const css = `a { b: url(a.png) } c { d: url("b c.png") } e { f: url('d.png') } g { h: url( e.png ) } i { j: url(data:x) } k { l: url() }`;
  assert.deepEqual(cssUrlRefs(css), ['a.png', 'b c.png', 'd.png', 'e.png', 'data:x']);
  const out = replaceCssUrls(css, (ref) => (ref.endsWith('.png') && ref !== 'd.png' ? `data:${ref}` : null));
  assert.equal(
    out,
    `a { b: url("data:a.png") } c { d: url("data:b c.png") } e { f: url('d.png') } g { h: url("data:e.png") } i { j: url(data:x) } k { l: url() }`,
  );
});
