// The exported document, the proposed file names, the export body's cleaning and the export flow
// with a stand-in dialog and writer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { buildDocument, exportForPdf, exportHtmlFile } from '../../../src/renderer/export/exporter.js';
import { exportBaseName, htmlExportName, printExportName } from '../../../src/renderer/export/file_names.js';
import { cleanExportHtml, freshBodyHtml } from '../../../src/renderer/export/export_body.js';
import { createMarkdownRenderer } from '../../../src/renderer/markdown/markdown.js';
import { loadRenderLibraries } from '../../../src/renderer/markdown/render_libraries.js';

// (The code and formula libraries load on first use; these renders need them.)
await loadRenderLibraries();

const styleOf = (html) => /<style>\n([\s\S]*?)\n<\/style>/.exec(html)[1];
const rule = (html, selector) => styleOf(html).split('\n').find((r) => r.startsWith(`${selector}{`));

test('the document: nine lines around a body that keeps its own line feeds', () => {
  const body = '<h1>标题</h1>\n<pre><code>a\n  b\n</code></pre>';
  const html = buildDocument(body, '周记.md');
  const lines = html.split('\n');
  assert.equal(lines[0], '<!DOCTYPE html>');
  assert.equal(lines[1], '<html lang="zh-CN">');
  assert.equal(lines[2], '<head>');
  assert.equal(lines[3], '<meta charset="UTF-8">');
  assert.equal(lines[4], '<title>周记.md</title>');
  assert.ok(html.includes(`<body>${body}</body>\n</html>`), 'the body keeps its line feeds, code indentation included');
  assert.ok(html.endsWith('</html>'), 'no final line feed');
  // Nine lines once the style element and the body are each counted as one.
  const folded = html.replace(/<style>[\s\S]*?<\/style>/, '<style/>').replace(/<body>[\s\S]*<\/body>/, '<body/>');
  assert.equal(folded.split('\n').length, 9);
});

test('the title escapes &, <, > and the double quote', () => {
  const html = buildDocument('', 'a & <b> "c"');
  assert.ok(html.includes('<title>a &amp; &lt;b&gt; &quot;c&quot;</title>'));
});

test('styled and plain variants', () => {
  const cases = [
    // [options, selector, expected rule]
    [{}, 'body', 'body{font-family:"Segoe UI","Microsoft YaHei",sans-serif;color:#1f2937;font-size:15px;line-height:1.8;max-width:820px;margin:0 auto;padding:8px 0;word-wrap:break-word}'],
    [{ plain: true }, 'body', 'body{font-family:"SimSun","Songti SC",serif;color:#000;font-size:14px;line-height:1.9;max-width:820px;margin:0 auto;padding:8px 0;word-wrap:break-word}'],
    [{ fontSize: 17, lineHeight: 1.6 }, 'body', 'body{font-family:"Segoe UI","Microsoft YaHei",sans-serif;color:#1f2937;font-size:17px;line-height:1.6;max-width:820px;margin:0 auto;padding:8px 0;word-wrap:break-word}'],
    [{}, 'a', 'a{color:#2563eb;text-decoration:none}'],
    [{ plain: true }, 'a', 'a{color:#000;text-decoration:underline}'],
    [{}, 'mark', 'mark{background:#fef08a;padding:0 .15em;border-radius:2px}'],
    [{ plain: true }, 'mark', 'mark{background:transparent;text-decoration:underline;font-weight:600;padding:0 .15em;border-radius:2px}'],
    [{ plain: true }, 'th', 'th{background:#eee}'],
    [{}, 'blockquote', 'blockquote{margin:.8em 0;padding:.35em .9em;border-left:3px solid #2563eb;background:#f8fafc;color:inherit}'],
    [{ plain: true }, '.hljs-comment,.hljs-quote', '.hljs-comment,.hljs-quote{color:#555;font-style:italic}'],
    [{}, '@page', '@page{margin:18mm 16mm}'],
    [{}, '@media print', '@media print{body{padding:0;max-width:none}}'],
    // Formulas read from MathML; KaTeX's HTML copy would need its style sheet.
    [{}, '.katex-html', '.katex-html{display:none}'],
  ];
  for (const [options, selector, want] of cases) {
    assert.equal(rule(buildDocument('', 't', options), selector), want, `${JSON.stringify(options)} ${selector}`);
  }
  // The rules keep the table's order: body first, print media last.
  const selectors = styleOf(buildDocument('', 't')).split('\n').map((r) => r.slice(0, r.indexOf('{')));
  assert.equal(selectors[0], 'body');
  assert.equal(selectors.at(-1), '@media print');
  assert.ok(selectors.indexOf('h1') < selectors.indexOf('pre') && selectors.indexOf('pre') < selectors.indexOf('hr'));
});

test('proposed names: note extensions dropped, unsafe characters removed', () => {
  const cases = [
    // [tab name, export proposal, print proposal]
    ['未命名', '未命名.html', '未命名-print.html'],
    ['周记.md', '周记.html', '周记-print.html'],
    ['a.MARKDOWN', 'a.html', 'a-print.html'],
    ['a.md.txt', 'a.md.html', 'a.md-print.html'],
    ['a.md', 'a.html', 'a-print.html'],
    ['notes.mdown', 'notes.mdown.html', 'notes.mdown-print.html'],
    ['2024/周报', '2024周报.html', '2024周报-print.html'],
    ['..\\..\\etc', '....etc.html', '....etc-print.html'],
    ['a:b*c?d"e<f>g|h', 'abcdefgh.html', 'abcdefgh-print.html'],
    ['line\nbreak\ttab\u0007.md', 'linebreaktab.html', 'linebreaktab-print.html'],
    ['/', '未命名.html', '未命名-print.html'],
    ['..', '未命名.html', '未命名-print.html'],
    ['  .md ', '未命名.html', '未命名-print.html'],
    ['', '未命名.html', '未命名-print.html'],
  ];
  for (const [title, html, print] of cases) {
    assert.equal(htmlExportName(title), html, JSON.stringify(title));
    assert.equal(printExportName(title), print, JSON.stringify(title));
    assert.ok(!/[/\\]/.test(exportBaseName(title)), JSON.stringify(title));
  }
});

function fakeFiles(answer) {
  const calls = { save: [], write: [] };
  return {
    calls,
    save: async (options) => {
      calls.save.push(options);
      return typeof answer === 'function' ? answer(options) : answer;
    },
    write: async (path, text) => {
      calls.write.push({ path, text });
    },
  };
}

test('exporting: the dialog proposal and filter, the written document, cancel and failure', async () => {
  const files = fakeFiles((o) => `/notes/${o.defaultPath}`);
  assert.equal(await exportHtmlFile('<p>x</p>', '周记.md', files), '/notes/周记.html');
  assert.deepEqual(files.calls.save[0].filters, [{ name: 'HTML', extensions: ['html', 'htm'] }]);
  assert.equal(files.calls.write[0].path, '/notes/周记.html');
  assert.equal(files.calls.write[0].text, buildDocument('<p>x</p>', '周记.md'));

  const print = fakeFiles((o) => `/notes/${o.defaultPath}`);
  assert.equal(await exportForPdf('<p>x</p>', 'a.md', true, print), '/notes/a-print.html');
  assert.deepEqual(print.calls.save[0].filters, [{ name: 'HTML', extensions: ['html'] }]);
  assert.equal(print.calls.write[0].text, buildDocument('<p>x</p>', 'a.md', { plain: true }));

  const cancelled = fakeFiles(null);
  assert.equal(await exportHtmlFile('<p>x</p>', '', cancelled), null);
  assert.equal(cancelled.calls.save[0].defaultPath, '未命名.html');
  assert.equal(cancelled.calls.write.length, 0);

  const failing = { save: async () => '/ro/a.html', write: async () => Promise.reject('写入失败: Permission denied (os error 13)') };
  await assert.rejects(exportHtmlFile('<p>x</p>', 'a', failing), (e) => e === '写入失败: Permission denied (os error 13)');
});

test('the export body: sanitised, formulas keep their MathML, no full-screen buttons', async () => {
  const { window } = new JSDOM('<!doctype html><body></body>');
  const hostile =
    '<p onclick="x()">p</p><img src="a.png" onerror="x()"><a href="javascript:x()">j</a>' +
    '<script>x()</script><iframe src="https://x"></iframe><form action="/"><input></form>' +
    '<div class="media-wrap"><img src="b.png"><button class="media-fs" type="button">全屏</button></div>' +
    '<svg><a href="javascript:x()"><text>t</text></a></svg>';
  const clean = cleanExportHtml(hostile, window);
  for (const bad of ['onclick', 'onerror', 'javascript:', '<script', '<iframe', '<form', 'media-fs', '全屏']) {
    assert.ok(!clean.includes(bad), `${bad} in ${clean}`);
  }
  assert.ok(clean.includes('<img src="b.png">'), 'the medium itself stays');

  const render = createMarkdownRenderer(window);
  const md = '# 标题\n\n$$\\frac{a}{b}$$\n\n行内 $x^2$\n\n```js\nconst a = 1;\n  return a;\n```\n\n| A | B |\n| --- | --- |\n| 1 | 2 |\n\n![图](pic.png)\n';
  const body = await freshBodyHtml(md, { renderMarkdown: render, renderMermaid: async () => {}, win: window });
  assert.ok(body.includes('<annotation encoding="application/x-tex">\\frac{a}{b}</annotation>'), 'MathML with its source');
  assert.ok(body.includes('class="katex-html"'), 'the HTML copy is there for the page; the export hides it');
  assert.ok(body.includes('const a = 1;\n  return a;') || /const<\/span> a = <span[^>]*>1<\/span>;\n {2}<span[^>]*>return/.test(body), 'code keeps its lines');
  assert.ok(body.includes('<table>') && body.includes('data-local-src="pic.png"'), 'a local image waits for embedding');
  assert.ok(!body.includes('media-fs'));
});

test('diagrams are drawn in the light look before the body leaves', async () => {
  const { window } = new JSDOM('<!doctype html><body></body>');
  const render = createMarkdownRenderer(window);
  const seen = [];
  const body = await freshBodyHtml('```mermaid\ngraph TD; A-->B\n```\n', {
    renderMarkdown: render,
    renderMermaid: async (el, theme) => {
      seen.push(theme);
      for (const box of el.querySelectorAll('.mermaid-box')) box.innerHTML = '<svg onload="x()"><g><text>A</text></g></svg>';
    },
    win: window,
  });
  assert.deepEqual(seen, ['light']);
  assert.ok(body.includes('<svg><g><text>A</text></g></svg>'), body);
});

test('exported table columns keep their own alignment, styled and plain; left is the default', () => {
  const render = createMarkdownRenderer(new JSDOM('').window);
  const body = render('| 默认 | 居中 | 靠右 |\n| --- | :-: | --: |\n| 一 | 二 | 三 |');
  for (const plain of [false, true]) {
    const { window } = new JSDOM(buildDocument(body, 't', { plain }));
    const aligns = Array.from(window.document.querySelectorAll('td'), (c) => window.getComputedStyle(c).textAlign);
    assert.deepEqual(aligns, ['left', 'center', 'right'], `plain: ${plain}`);
  }
});
