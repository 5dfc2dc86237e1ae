// EPUB books for the tests and benchmarks, written here: JSZip for ordinary books, and a tiny
// hand-made zip for archives that lie about their sizes.
import JSZip from 'jszip';
import zlib from 'node:zlib';

const CONTAINER = (opf) =>
  `<?xml version="1.0"?>\n<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">` +
  `<rootfiles><rootfile full-path="${opf}" media-type="application/oebps-package+xml"/></rootfiles></container>`;

export const xhtml = (body, head = '', title = 'x') =>
  `<?xml version="1.0" encoding="utf-8"?>\n<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops" xmlns:xlink="http://www.w3.org/1999/xlink">` +
  `<head><title>${title}</title>${head}</head><body>${body}</body></html>`;

// items: [{ id, href, type, props }]; spine: ids.
export function opf({ title = '测试之书', author = '佚名', items, spine, ncx = null }) {
  const manifest = items
    .map((i) => `<item id="${i.id}" href="${i.href}" media-type="${i.type}"${i.props ? ` properties="${i.props}"` : ''}/>`)
    .join('\n    ');
  return (
    `<?xml version="1.0" encoding="utf-8"?>\n<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id">` +
    `<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:identifier id="id">x</dc:identifier>` +
    `<dc:title> ${title} </dc:title><dc:creator>${author}</dc:creator><dc:language>zh</dc:language></metadata>` +
    `<manifest>\n    ${manifest}\n  </manifest><spine${ncx ? ` toc="${ncx}"` : ''}>` +
    spine.map((id) => `<itemref idref="${id}"/>`).join('') +
    `</spine></package>`
  );
}

// entries: [{ label, href, children }]
export function navDoc(entries) {
  const list = (es) => `<ol>${es.map((e) => `<li><a href="${e.href}">${e.label}</a>${e.children ? list(e.children) : ''}</li>`).join('')}</ol>`;
  return xhtml(`<nav epub:type="landmarks"><ol><li><a href="c1.xhtml">起点</a></li></ol></nav><nav epub:type="toc"><h1>目录</h1>${list(entries)}</nav>`);
}

export function ncxDoc(entries) {
  const point = (e, i) => `<navPoint id="p${i}"><navLabel><text>${e.label}</text></navLabel><content src="${e.href}"/>${(e.children || []).map((c, j) => point(c, `${i}-${j}`)).join('')}</navPoint>`;
  return `<?xml version="1.0"?>\n<ncx xmlns="http://www.daisy.org/z3986/2005/ncx/" version="2005-1"><navMap>${entries.map(point).join('')}</navMap></ncx>`;
}

// files: { path: string | Uint8Array }. Answers the archive's bytes.
export async function buildEpub(files, { opfPath = 'OEBPS/content.opf', container = true } = {}) {
  const zip = new JSZip();
  zip.file('mimetype', 'application/epub+zip', { compression: 'STORE' });
  if (container) zip.file('META-INF/container.xml', CONTAINER(opfPath));
  for (const [path, data] of Object.entries(files)) zip.file(path, data);
  return zip.generateAsync({ type: 'uint8array', compression: 'DEFLATE' });
}

// A 1x1 PNG.
export const PNG = Uint8Array.from(
  Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64'),
);

// What every vector of the hostile chapter adds to window.__ran if it ever runs.
const ran = (name) => `(window.__ran=(window.__ran||[]).concat('${name}'))`;

export const HOSTILE_CHAPTER = xhtml(
  `<p id="editor">恶意章节</p>` +
    `<script>${ran('script')}</script>` +
    `<img src="../Images/%E5%B0%81%E9%9D%A2.png" onerror="${ran('onerror')}" onload="${ran('onload')}" alt="图"/>` +
    `<p><a id="js" href="javascript:${ran('js-link')}">脚本链接</a></p>` +
    `<p><a id="rel" href="chapter%202.xhtml#n1">相对链接</a></p>` +
    `<p><a id="ext" href="https://example.org/book">外部链接</a></p>` +
    `<p><a id="odd" href="file:///etc/passwd">本地文件</a></p>` +
    `<form action="https://example.org/post"><input name="q"/></form>` +
    `<iframe src="https://example.org/"></iframe>` +
    `<p class="loud">正文</p>`,
  `<meta http-equiv="refresh" content="0;url=https://example.org/"/><base href="https://example.org/"/>` +
    `<style>body { background: rgb(255, 0, 0) !important; } #statusbar, .topbar { display: none !important; } ` +
    `body + * { display: none; } .loud { color: rgb(1, 2, 3); } ` +
    `.epub-nav, .epub-header, .mini-btn { display: none !important; } ` +
    `html { position: fixed !important; inset: 0 !important; z-index: 2147483647 !important; margin-top: -200px !important; }</style>`,
  '恶意',
);

// The full book: a navigation document and an NCX, percent-encoded and Chinese names, images
// up a folder, an SVG cover, a style sheet with @media rules and fonts, a cross-reference and
// the hostile chapter.
export function richBookFiles() {
  const css =
    `@import url("other.css");\n@font-face { font-family: "Book Serif"; src: url("../Fonts/serif.woff2"); }\n` +
    `body { font-family: "Book Serif", serif; color: rgb(10, 20, 30); }\n` +
    `@media screen { p.note { color: rgb(40, 50, 60); } h2 { color: rgb(70, 80, 90); } }\n` +
    `.cover { background: url(../Images/%E5%B0%81%E9%9D%A2.png); }\n`;
  return {
    'OEBPS/content.opf': opf({
      items: [
        { id: 'nav', href: 'Text/nav.xhtml', type: 'application/xhtml+xml', props: 'nav' },
        { id: 'ncx', href: 'toc.ncx', type: 'application/x-dtbncx+xml' },
        { id: 'cover', href: 'Text/cover.xhtml', type: 'application/xhtml+xml' },
        { id: 'c1', href: 'Text/c1.xhtml', type: 'application/xhtml+xml' },
        { id: 'c2', href: 'Text/chapter%202.xhtml', type: 'application/xhtml+xml' },
        { id: 'c3', href: 'Text/%E7%AC%AC%E4%B8%89%E7%AB%A0.xhtml', type: 'application/xhtml+xml' },
        { id: 'evil', href: 'Text/evil.xhtml', type: 'application/xhtml+xml' },
        { id: 'css', href: 'Styles/book.css', type: 'text/css' },
        { id: 'img', href: 'Images/%E5%B0%81%E9%9D%A2.png', type: 'image/png' },
        { id: 'font', href: 'Fonts/serif.woff2', type: 'font/woff2' },
        { id: 'audio', href: 'Audio/voice.mp3', type: 'audio/mpeg' },
      ],
      spine: ['cover', 'c1', 'c2', 'c3', 'evil', 'missing-id', 'css'],
      ncx: 'ncx',
    }),
    'OEBPS/Text/nav.xhtml': navDoc([
      { label: '封面', href: 'cover.xhtml' },
      { label: '第一章 开端', href: 'c1.xhtml', children: [{ label: '第一节', href: 'c1.xhtml#s1' }] },
      { label: '第二章', href: 'chapter%202.xhtml#top' },
      { label: '第三章', href: '%E7%AC%AC%E4%B8%89%E7%AB%A0.xhtml' },
      { label: '恶意', href: 'evil.xhtml' },
    ]),
    'OEBPS/toc.ncx': ncxDoc([{ label: 'NCX 目录项', href: 'Text/c1.xhtml' }]),
    'OEBPS/Text/cover.xhtml': xhtml(
      `<div class="cover"><svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><image width="10" height="10" xlink:href="../Images/%E5%B0%81%E9%9D%A2.png"/></svg></div>`,
      `<link rel="stylesheet" type="text/css" href="../Styles/book.css"/>`,
    ),
    'OEBPS/Text/c1.xhtml': xhtml(
      `<h2>第一章 开端</h2><p class="note">注</p><p>见<a id="xref" href="chapter%202.xhtml#n1">注释一</a>。</p>` +
        `<img src="../Images/封面.png" alt="未编码的名字"/><audio controls="controls" src="../Audio/voice.mp3"></audio>` +
        `<h3 id="s1">第一节</h3>`,
      `<link rel="stylesheet" type="text/css" href="../Styles/book.css"/><title/>`,
    ),
    'OEBPS/Text/chapter 2.xhtml': xhtml(
      `<h2 id="top">第二章</h2>${'<p>填充段落。</p>'.repeat(200)}<p id="n1" class="fn">注释一的正文</p>`,
    ),
    'OEBPS/Text/第三章.xhtml': `<html><head><title>三</title></head><body><h2>第三章</h2><p>不是 XHTML&nbsp;的章节</p></body></html>`,
    'OEBPS/Text/evil.xhtml': HOSTILE_CHAPTER,
    'OEBPS/Styles/book.css': css,
    'OEBPS/Images/封面.png': PNG,
    'OEBPS/Fonts/serif.woff2': new Uint8Array([0x77, 0x4f, 0x46, 0x32]),
    'OEBPS/Audio/voice.mp3': new Uint8Array([0x49, 0x44, 0x33]),
  };
}

export const richBook = () => buildEpub(richBookFiles());

// A generated book of `chapters` chapters with about `imageBytes` of incompressible images
// shared out among them (for size and speed checks).
export async function largeBook({ chapters = 60, imageBytes = 4 * 1024 * 1024, paragraphs = 40 } = {}) {
  const images = Math.max(1, Math.floor(chapters / 2));
  const files = {};
  const items = [{ id: 'nav', href: 'nav.xhtml', type: 'application/xhtml+xml', props: 'nav' }];
  let seed = 7;
  const noise = (n) => {
    const b = new Uint8Array(n);
    for (let i = 0; i < n; i++) {
      seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
      b[i] = seed >>> 24;
    }
    return b;
  };
  for (let i = 0; i < images; i++) {
    files[`OEBPS/img/p${i}.jpg`] = noise(Math.floor(imageBytes / images));
    items.push({ id: `img${i}`, href: `img/p${i}.jpg`, type: 'image/jpeg' });
  }
  files['OEBPS/style.css'] = 'body { line-height: 1.6 } p { text-indent: 2em } @media (min-width: 40em) { p { margin: 0 } }';
  const text = '这是一段用来填充篇幅的正文，读起来没有什么意义，只是为了让章节有真实的长度。'.repeat(6);
  const toc = [];
  for (let c = 0; c < chapters; c++) {
    const img = `<p><img src="img/p${c % images}.jpg" alt=""/></p>`;
    files[`OEBPS/ch${c}.xhtml`] = xhtml(
      `<h2>第 ${c + 1} 章</h2>${img}${`<p>${text}</p>`.repeat(paragraphs)}`,
      '<link rel="stylesheet" href="style.css"/>',
    );
    items.push({ id: `ch${c}`, href: `ch${c}.xhtml`, type: 'application/xhtml+xml' });
    toc.push({ label: `第 ${c + 1} 章`, href: `ch${c}.xhtml` });
  }
  files['OEBPS/nav.xhtml'] = navDoc(toc);
  files['OEBPS/content.opf'] = opf({ title: '大书', items, spine: toc.map((_, c) => `ch${c}`) });
  return buildEpub(files);
}

// A zip archive written by hand: entries are { name, data (bytes) or zeros (a count of zero
// bytes), deflate, declaredSize }.
// The declared size may lie; the checksum is left zero (a reader that trusts neither finds out
// only after inflating everything).
// `count` zero bytes compressed; one compression per size serves every test.
const deflatedZeros = new Map();
function deflateZeros(count) {
  if (!deflatedZeros.has(count)) deflatedZeros.set(count, zlib.deflateRawSync(Buffer.alloc(count)));
  return deflatedZeros.get(count);
}

export function handZip(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const e of entries) {
    const name = Buffer.from(e.name, 'utf8');
    const body = e.zeros ? deflateZeros(e.zeros) : e.deflate ? zlib.deflateRawSync(Buffer.from(e.data)) : Buffer.from(e.data);
    const size = e.declaredSize ?? e.zeros ?? e.data.length;
    const head = Buffer.alloc(30);
    head.writeUInt32LE(0x04034b50, 0);
    head.writeUInt16LE(20, 4);
    head.writeUInt16LE(0x0800, 6);
    head.writeUInt16LE(e.deflate || e.zeros ? 8 : 0, 8);
    head.writeUInt32LE(0, 14);
    head.writeUInt32LE(body.length, 18);
    head.writeUInt32LE(size, 22);
    head.writeUInt16LE(name.length, 26);
    locals.push(head, name, body);
    const cen = Buffer.alloc(46);
    cen.writeUInt32LE(0x02014b50, 0);
    cen.writeUInt16LE(20, 4);
    cen.writeUInt16LE(20, 6);
    cen.writeUInt16LE(0x0800, 8);
    cen.writeUInt16LE(e.deflate || e.zeros ? 8 : 0, 10);
    cen.writeUInt32LE(0, 16);
    cen.writeUInt32LE(body.length, 20);
    cen.writeUInt32LE(size, 24);
    cen.writeUInt16LE(name.length, 28);
    cen.writeUInt32LE(offset, 42);
    centrals.push(cen, name);
    offset += head.length + name.length + body.length;
  }
  const dir = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(dir.length, 12);
  end.writeUInt32LE(offset, 16);
  return new Uint8Array(Buffer.concat([...locals, dir, end]));
}

// A book whose `bombPath` entry inflates to `bytes` zero bytes; `lie` declares it tiny.
export function zipBomb({ bombPath = 'OEBPS/c1.xhtml', bytes = 80 * 1024 * 1024, lie = false } = {}) {
  const text = (s) => new TextEncoder().encode(s);
  const files = {
    'mimetype': text('application/epub+zip'),
    'META-INF/container.xml': text(CONTAINER('OEBPS/content.opf')),
    'OEBPS/content.opf': text(opf({ items: [{ id: 'c1', href: 'c1.xhtml', type: 'application/xhtml+xml' }], spine: ['c1'] })),
    'OEBPS/c1.xhtml': text(xhtml('<p>一</p>')),
  };
  files[bombPath] = null;
  return handZip(
    Object.entries(files).map(([name, data]) =>
      name === bombPath
        ? { name, zeros: bytes, declaredSize: lie ? 1000 : undefined }
        : { name, data, deflate: name !== 'mimetype' },
    ),
  );
}

// Every way a chapter can ask for something from `base` (a web address without a trailing
// slash): each reference names its kind in the path.
export function trackingBookFiles(base) {
  const u = (kind) => `${base}/${kind}`;
  const chapter = xhtml(
    `<h2>追踪</h2>` +
      `<p><img id="pixel" src="${u('img')}" alt="像素"/></p>` +
      `<p><img src="local.png" srcset="${u('srcset')} 2x"/></p>` +
      `<picture><source srcset="${u('picture-source')}"/><img src="${u('picture-img')}"/></picture>` +
      `<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><image xlink:href="${u('svg-xlink')}" width="10" height="10"/>` +
      `<image href="${u('svg-href')}" width="10" height="10"/><rect width="5" height="5" fill="url(${u('svg-fill')}#g)"/>` +
      `<use href="${u('svg-use')}#x"/><feImage href="${u('svg-feimage')}"/></svg>` +
      `<div style="background-image: url('${u('inline-style')}')">内联样式</div>` +
      `<div style="background: url(${u('inline-bare')})">无引号</div>` +
      `<video poster="${u('poster')}" src="${u('video')}"><source src="${u('video-source')}"/><track src="${u('track')}"/></video>` +
      `<audio src="${u('audio')}"></audio>` +
      `<table background="${u('table-background')}"><tr><td>表</td></tr></table>` +
      `<input type="image" src="${u('input-image')}"/>` +
      `<p class="sheet">样式表</p><p class="inline-sheet">内嵌样式表</p><p class="set">图集</p>` +
      `<p><a id="web" href="${u('link')}">链接</a></p>`,
    `<link rel="stylesheet" href="track.css"/><link rel="stylesheet" href="${u('remote-sheet')}"/>` +
      `<style>.inline-sheet { background: url("${u('style-element')}"); } .esc { background: u\\72l(${u('escaped-fn')}); }</style>`,
    '追踪',
  );
  const css =
    `@import url("${u('import')}");\n` +
    `.sheet { background: url(${u('sheet')}); cursor: url('${u('cursor')}'), auto; }\n` +
    `.set { background-image: image-set("${u('image-set')}" 1x); }\n` +
    `@font-face { font-family: "Track"; src: url("${u('font')}") format("woff2"); }\n`;
  return {
    'OEBPS/c1.xhtml': chapter,
    'OEBPS/track.css': css,
    'OEBPS/local.png': PNG,
    'OEBPS/content.opf': opf({
      title: '追踪之书',
      items: [
        { id: 'c1', href: 'c1.xhtml', type: 'application/xhtml+xml' },
        { id: 'css', href: 'track.css', type: 'text/css' },
        { id: 'png', href: 'local.png', type: 'image/png' },
      ],
      spine: ['c1'],
    }),
  };
}

export const trackingBook = (base) => buildEpub(trackingBookFiles(base));

// A small file whose second chapter inflates to about `bytes` of ordinary paragraphs.
export async function longChapterBook({ bytes = 60 * 1024 * 1024 } = {}) {
  const para = '<p>很长很长的一章，每一段都一样，压缩之后几乎不占地方。</p>\n';
  const body = para.repeat(Math.floor(bytes / Buffer.byteLength(para)));
  const items = [
    { id: 'c0', href: 'c0.xhtml', type: 'application/xhtml+xml' },
    { id: 'c1', href: 'c1.xhtml', type: 'application/xhtml+xml' },
  ];
  return buildEpub({
    'OEBPS/c0.xhtml': xhtml('<h2>序</h2><p>短短一章。</p>'),
    'OEBPS/c1.xhtml': xhtml(`<h2>长章</h2>${body}`),
    'OEBPS/content.opf': opf({ title: '长章之书', items, spine: ['c0', 'c1'] }),
  });
}
