// Markdown rendering in node, on a jsdom window: formulas, marks, code blocks, media frames and
// the sanitiser.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { createMarkdownRenderer, formulaHtml } from '../../../src/renderer/markdown/markdown.js';
import { matchInlineFormula, matchBlockFormula } from '../../../src/renderer/markdown/markdown_syntax.js';
import { wrapMedia, mediaKindOfLink } from '../../../src/renderer/markdown/markdown_media.js';
import { loadRenderLibraries } from '../../../src/renderer/markdown/render_libraries.js';

// (The code and formula libraries load on first use; these renders need them.)
await loadRenderLibraries();

const { window } = new JSDOM('<!doctype html><html><body></body></html>');
const render = createMarkdownRenderer(window);

// Parses rendered HTML into a detached element for querying.
function dom(html) {
  const div = window.document.createElement('div');
  div.innerHTML = html;
  return div;
}
// KaTeX keeps the formula source in an annotation element.
const formulas = (root) =>
  Array.from(root.querySelectorAll('.katex annotation')).map((a) => a.textContent);

test('inline formula rules', () => {
  const cases = [
    // [markdown, formulas found, text that must stay as written]
    ['x is $x$ here', ['x']],
    ['$ x$ and more', [], '$ x$'],
    ['from $x $ on', [], '$x $'],
    ['$x$1 is no formula', [], '$x$1'],
    ['costs $5 and $6 today', [], '$5 and $6'],
    ['prices $5, $6 and $7', [], '$5, $6 and $7'],
    ['a $a\\$b$ c', ['a\\$b']],
    ['no $line\nbreak$ inside', [], '$line'],
    ['across \\(x\ny\\) lines', ['x\ny']],
    ['inline $$x$$ text', [], '$$x$$'],
    ['escaped \\$5 and \\$6', [], '$5 and $6'],
    ['code `$x$` stays', [], '$x$'],
  ];
  for (const [md, want, literal] of cases) {
    const root = dom(render(md));
    assert.deepEqual(formulas(root), want, md);
    assert.equal(root.querySelectorAll('.katex-display').length, 0, md);
    if (literal) assert.ok(root.textContent.includes(literal), `${md}: ${root.textContent}`);
  }
});

test('formula matchers answer the source text of the formula', () => {
  assert.deepEqual(matchInlineFormula('\\( a+b \\) rest'), { raw: '\\( a+b \\)', tex: 'a+b' });
  assert.deepEqual(matchInlineFormula('$ a$'), null);
  assert.deepEqual(matchInlineFormula('$$x$$'), { raw: '$$', text: '$$' });
  assert.deepEqual(matchBlockFormula('$$\n a \n$$  \n\nnext'), { raw: '$$\n a \n$$  \n\n', tex: 'a' });
  assert.deepEqual(matchBlockFormula('\\[x\\]'), { raw: '\\[x\\]', tex: 'x' });
  assert.equal(matchBlockFormula('$$x$$ trailing'), null);
});

test('block formulas render centred blocks, also right after a paragraph line', () => {
  for (const md of ['$$\nE=mc^2\n$$', 'before\n$$E=mc^2$$\nafter', '\\[\nE=mc^2\n\\]\n']) {
    const root = dom(render(md));
    const blocks = root.querySelectorAll('div.math-block > .katex-display');
    assert.equal(blocks.length, 1, md);
    assert.deepEqual(formulas(root), ['E=mc^2'], md);
  }
  // "$$" in the middle of a line neither opens a block nor splits the paragraph.
  assert.equal(render('a $$x$$ b').trim(), '<p>a $$x$$ b</p>');
  // An unclosed "$$" line stays text in its paragraph, with its line breaks only.
  assert.equal(render('text\n$$ open\nmore').trim(), '<p>text<br>$$ open<br>more</p>');
  assert.equal(render('x\n   $$\ny\n$$').replace(/<span[\s\S]*<\/span>/, 'K').trim(),
    '<p>x</p>\n<div class="math-block">K</div>');
});

test('formulas inside tables and list items are put back', () => {
  const root = dom(render('| a | b |\n|---|---|\n| $x$ | $y$ |\n\n- item $z$\n- [ ] task $w$'));
  assert.deepEqual(
    Array.from(root.querySelectorAll('td .katex annotation, li .katex annotation')).map((a) => a.textContent),
    ['x', 'y', 'z', 'w'],
  );
  assert.ok(!root.innerHTML.includes('%%KATEX_'));
});

test('broken formulas show in place without failing the render', () => {
  const root = dom(render('bad $\\frac{1}{$ end'));
  const err = root.querySelector('.katex-error');
  assert.ok(err, root.innerHTML);
  assert.match(err.getAttribute('title'), /KaTeX parse error/);
  // An exception from KaTeX itself becomes the error span with escaped text.
  const span = dom(formulaHtml({ toString: () => '<x>' }, false)).firstChild;
  assert.equal(span.className, 'katex-error');
  assert.ok(span.getAttribute('title'));
});

test('same text renders the same HTML twice; keys restart for each render', () => {
  const md = '# T\n\n$a$ and $b$\n\n$$\nc\n$$';
  const first = render(md);
  assert.equal(render(md), first);
  render('$p$ $q$ $r$ $s$');
  assert.equal(render(md), first);
  assert.deepEqual(formulas(dom(render('$only$'))), ['only']);
  // Typeset formulas are reused across renders, but never an inline one for a block.
  assert.equal(dom(render('$z$')).querySelectorAll('.katex-display').length, 0);
  assert.equal(dom(render('$$\nz\n$$')).querySelectorAll('.katex-display').length, 1);
});

test('empty and absent texts render nothing', () => {
  for (const md of ['', null, undefined]) assert.equal(render(md), '');
});

test('highlight and underline', () => {
  const cases = [
    ['==marked== text', 'mark', 'marked'],
    ['++under++ text', 'u', 'under'],
    ['==a=b== stays', null, '==a=b=='],
    ['==multi\nline== stays', null, '==multi'],
    ['==**raw**== kept as written', 'mark', '**raw**'],
  ];
  for (const [md, tag, text] of cases) {
    const root = dom(render(md));
    if (tag) assert.equal(root.querySelector(tag)?.textContent, text, md);
    else {
      assert.equal(root.querySelector('mark, u'), null, md);
      assert.ok(root.textContent.includes(text), md);
    }
  }
  // The enclosed text is raw HTML for the sanitiser.
  const img = dom(render('==<img src="x.png" onerror="alert(1)">==')).querySelector('img');
  assert.ok(img);
  assert.equal(img.getAttribute('onerror'), null);
});

test('code blocks: language classes, highlighting, diagrams', () => {
  const cases = [
    // [markdown, class of code or null, highlighted?]
    ['```js\nlet a = "<b>";\n```', 'language-js', true],
    ['```JavaScript extra words\nlet a;\n```', 'language-javascript', true],
    ['```nosuchlang\n<b>x</b>\n```', 'language-nosuchlang', false],
    ['```\nlet a = 1;\n```', null, false],
    ['    indented <b>\n', null, false],
  ];
  for (const [md, cls, highlighted] of cases) {
    const code = dom(render(md)).querySelector('pre > code');
    assert.ok(code, md);
    assert.equal(code.getAttribute('class'), cls, md);
    assert.equal(code.querySelector('[class^="hljs-"]') !== null, highlighted, md);
    assert.equal(code.querySelector('b'), null, `${md}: code is escaped`);
  }
  for (const fence of ['mermaid', 'Mermaid', 'MERMAID']) {
    const source = 'graph TD\n  A["a & b"] --> B';
    const box = dom(render('```' + fence + '\n' + source + '\n```')).querySelector('div.mermaid-box');
    assert.ok(box, fence);
    assert.equal(box.innerHTML, '');
    assert.equal(decodeURIComponent(box.getAttribute('data-mermaid')), source);
  }
});

test('links open in a new window; media links become players', () => {
  const root = dom(
    render(
      [
        '[page](https://example.org/page)',
        '[clip](https://example.org/v/clip.MP4?t=10&x=1)',
        '[song](/music/song.flac)',
        '[pic](http://example.org/p.webp)',
        '[![thumb](t.png)](https://example.org/full.png)',
        '[rel](notes/clip.mp4)',
      ].join('\n\n'),
    ),
  );
  const page = root.querySelector('a[href="https://example.org/page"]');
  assert.equal(page.getAttribute('target'), '_blank');
  assert.equal(page.getAttribute('rel'), 'noopener noreferrer');
  const video = root.querySelector('.media-wrap > video');
  assert.equal(video.getAttribute('src'), 'https://example.org/v/clip.MP4?t=10&x=1');
  assert.ok(video.hasAttribute('controls'));
  assert.equal(root.querySelector('.media-wrap > audio').getAttribute('src'), '/music/song.flac');
  assert.ok(root.querySelector('.media-wrap > img[src="http://example.org/p.webp"]'));
  // A link around an image stays a link; the image inside is framed. Its relative address is
  // kept aside for the preview to read the file through the host.
  const thumb = root.querySelector('a[href="https://example.org/full.png"] img[data-local-src="t.png"]:not([src])');
  assert.ok(thumb?.closest('.media-wrap'));
  // A relative address is not a media address.
  assert.ok(root.querySelector('a[href="notes/clip.mp4"]'));
  for (const frame of root.querySelectorAll('.media-wrap')) {
    const buttons = frame.querySelectorAll('button.media-fs');
    assert.equal(buttons.length, 1);
    assert.equal(buttons[0].textContent, '全屏');
  }
  // A replaced link's text is dropped; other links keep theirs.
  assert.ok(root.textContent.includes('page'));
  assert.ok(!root.textContent.includes('song'));
  assert.equal(root.querySelectorAll('.media-wrap').length, 4);
});

test('media kinds of link addresses', () => {
  const cases = [
    ['https://a/b.mp4', false, 'video'],
    ['FILE:///b.Mov', false, 'video'],
    ['asset://x/b.ogg', false, 'audio'],
    ['/b.ogv', false, 'video'],
    ['https://a/b.jpeg?x', false, 'image'],
    ['https://a/b.jpeg', true, null],
    ['https://a/b.mp4.html', false, null],
    ['mailto:a@b.png', false, null],
    ['b.png', false, null],
  ];
  for (const [href, hasImg, kind] of cases) assert.equal(mediaKindOfLink(href, hasImg), kind, href);
});

test('raw media gets framed once, with controls', () => {
  const html = render('<video src="a.webm"></video>\n\n<audio src="data:audio/wav;base64,AAAA"></audio>');
  const root = dom(html);
  assert.equal(root.querySelectorAll('.media-wrap > video[controls]').length, 1);
  assert.equal(root.querySelector('.media-wrap > audio[controls]').getAttribute('src'), 'data:audio/wav;base64,AAAA');
  wrapMedia(root);
  assert.equal(root.querySelectorAll('.media-wrap').length, 2);
});

test('the sanitiser removes script in every form', () => {
  const cases = [
    '<script>window.__pwned = 1</script>',
    '<img src="x.png" onerror="window.__pwned = 1">',
    '[link](javascript:window.__pwned=1)',
    '<a href="javascript:window.__pwned=1">a</a>',
    '<svg><script>window.__pwned = 1</script><circle onload="window.__pwned=1"/></svg>',
    '<iframe src="data:text/html,<script>1</script>"></iframe>',
    '```mermaid" onmouseover="window.__pwned=1\ngraph TD\n```',
    '<div data-mermaid="x" onclick="window.__pwned=1">d</div>',
    '<form action="/elsewhere"><button>go</button></form>',
  ];
  for (const md of cases) {
    const root = dom(render(md));
    assert.equal(root.querySelector('script, iframe, form'), null, md);
    for (const el of root.querySelectorAll('*')) {
      for (const attr of el.attributes) {
        assert.ok(!/^on/i.test(attr.name), `${md}: ${attr.name}`);
        assert.ok(!/javascript:/i.test(attr.value), `${md}: ${attr.value}`);
      }
    }
  }
});

test('a formula key inside an attribute becomes the formula text', () => {
  const img = dom(render('![$x^2$](a.png)')).querySelector('img');
  assert.equal(img.getAttribute('alt'), 'x^2');
});

test('text that looks like a formula key stays as written, wherever it stands', () => {
  const cases = [
    // A note about the renderer itself, with formulas around the look-alike keys.
    'First $a$, then `%%KATEX_0%%` in code and %%KATEX_1%% in prose, then $b$.',
    '```\n%%KATEX_0%%\n```\n\n$a$',
    '![%%KATEX_0%%](a.png) $a$',
    '<span title="<!--KATEX_0-->">%%KATEX_0%%</span> $a$',
  ];
  for (const md of cases) {
    const root = dom(render(md));
    // Exactly the written formulas are typeset, and the look-alikes are still there as text.
    assert.deepEqual(formulas(root), md.includes('$b$') ? ['a', 'b'] : ['a'], md);
    const shown = root.textContent + [...root.querySelectorAll('[alt], [title]')].map((e) => e.getAttribute('alt') ?? e.getAttribute('title')).join();
    assert.ok(shown.includes('%%KATEX_0%%') || shown.includes('<!--KATEX_0-->'), `${md}: ${root.innerHTML}`);
  }
  const code = dom(render('`%%KATEX_0%%` $x$')).querySelector('code');
  assert.equal(code.textContent, '%%KATEX_0%%');
  assert.equal(code.querySelector('.katex'), null);
});

test('notes with CRLF or CR line breaks render as with LF', () => {
  const lf = '# 标题\n\n第一段\n第二行\n\n- 一\n- 二\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n$$\nx\n$$\n\n```js\nlet a;\n```\n';
  const want = render(lf);
  for (const [name, md] of [
    ['CRLF', lf.replace(/\n/g, '\r\n')],
    ['CR', lf.replace(/\n/g, '\r')],
  ]) {
    assert.equal(render(md), want, name);
  }
  const root = dom(want);
  assert.deepEqual(
    ['h1', 'p', 'li', 'table', '.katex-display', 'pre code'].map((s) => root.querySelectorAll(s).length),
    [1, 1, 2, 1, 1, 1],
  );
});

test('footnotes: numbered references, a list at the end, and ways back', () => {
  const md = [
    'One[^a], two[^b] and one again[^a]. Not a note: [^missing].',
    '',
    '[^b]: Second, with $x$.',
    '[^a]: First <img src=x onerror="window.__pwned=1">.',
    '',
    'Last paragraph.',
  ].join('\n');
  const root = dom(render(md));
  const refs = [...root.querySelectorAll('sup > a[data-fn-ref]')];
  assert.deepEqual(refs.map((a) => [a.textContent, a.getAttribute('href')]), [
    ['1', '#fn-a'],
    ['2', '#fn-b'],
    ['1', '#fn-a'],
  ]);
  assert.ok(root.textContent.includes('[^missing]'));
  // The list comes last, in the order of first reference; each entry links back to every reference.
  const section = root.querySelector('section.footnotes');
  assert.equal(root.lastElementChild, section);
  const items = [...section.querySelectorAll('ol > li')];
  assert.deepEqual(items.map((li) => li.id), ['fn-a', 'fn-b']);
  const backs = items.map((li) => [...li.querySelectorAll('a[data-fn-backref]')].map((a) => a.getAttribute('href')));
  assert.deepEqual(backs, [['#fn-ref-a', '#fn-ref-a-2'], ['#fn-ref-b']]);
  for (const href of backs.flat()) assert.ok(root.querySelector(href), href);
  assert.deepEqual(formulas(section), ['x']);
  // Links within the note stay in the preview; the footnote text is sanitised like the rest.
  for (const a of root.querySelectorAll('a[href^="#"]')) assert.equal(a.getAttribute('target'), null);
  assert.equal(section.querySelector('img').getAttribute('onerror'), null);
  // Rendering again (also after a note without footnotes) gives the same HTML.
  const first = render(md);
  render('plain [^a] text');
  assert.equal(render(md), first);
});
