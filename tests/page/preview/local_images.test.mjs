// Images beside the notes: which addresses name files and which file for which note, the links
// written for pasted and dropped images, the renderer keeping local addresses away from the web
// view, the preview showing them from the host's bytes, and exports embedding them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import {
  linkAddress,
  localImagePath,
  pastedImageName,
  pathInside,
} from '../../../src/renderer/markdown/local_image_paths.js';
import { ImageCache, LocalImages, UNSAVED_TEXT, embedLocalImages } from '../../../src/renderer/preview/local_images.js';
import { createMarkdownRenderer } from '../../../src/renderer/markdown/markdown.js';

test('an image address names a file for a note: relative to its folder, or absolute', () => {
  const note = '/home/me/notes/周记/day.md';
  const cases = [
    // [address, note path, file]
    ['img/a.png', note, '/home/me/notes/周记/img/a.png'],
    ['./img/a.png', note, '/home/me/notes/周记/img/a.png'],
    ['../assets/b.jpg', note, '/home/me/notes/assets/b.jpg'],
    ['../../../../../x.png', note, '/x.png'], // never above the root
    ['a//b/./c.png', note, '/home/me/notes/周记/a/b/c.png'],
    ['/srv/pics/c.png', note, '/srv/pics/c.png'],
    ['/srv/pics/../d.png', null, '/srv/d.png'], // an absolute path needs no folder
    ['img/a.png', null, null], // a note never saved has no folder
    ['img/a.png', 'day.md', null], // nor has a bare name
    // The parser escapes what it writes; the file's name is the unescaped one.
    ['img/my%20pic.png', note, '/home/me/notes/周记/img/my pic.png'],
    ['%E5%9B%BE/%E7%89%87.png', note, '/home/me/notes/周记/图/片.png'],
    ['100%.png', note, '/home/me/notes/周记/100%.png'], // a stray % stays
    ['img/a.png?v=2#top', note, '/home/me/notes/周记/img/a.png'],
    ['a%2Fb.png', note, null], // an escaped separator makes no new piece
    ['a%00.png', note, null],
    ['https://example.org/a.png', note, null],
    ['data:image/png;base64,AAAA', note, null],
    ['blob:null/1234', note, null],
    ['file:///etc/a.png', note, null],
    ['C:/pics/a.png', note, null],
    ['//cdn.example.org/a.png', note, null],
    ['#frag', note, null],
    ['', note, null],
    ['   ', note, null],
  ];
  for (const [src, notePath, expected] of cases) {
    assert.equal(localImagePath(src, notePath), expected, `${src} in ${notePath}`);
  }
});

test('links for pasted and dropped images: inside the folder, escaped, named by the time', () => {
  assert.equal(pathInside('/n', '/n/assets/a.png'), 'assets/a.png');
  assert.equal(pathInside('/n/', '/n/a.png'), 'a.png');
  assert.equal(pathInside('/n', '/nn/a.png'), null);
  assert.equal(pathInside('/n', '/n'), null);
  assert.equal(pathInside('/', '/a.png'), 'a.png');
  const cases = [
    ['assets/a.png', 'assets/a.png'],
    ['我的 图(1).png', '我的%20图%281%29.png'],
    ['50%#?[x]<y>\\.png', '50%25%23%3F%5Bx%5D%3Cy%3E%5C.png'],
  ];
  for (const [path, link] of cases) {
    assert.equal(linkAddress(path), link);
    // What is written reads back as the same file.
    assert.equal(localImagePath(link, '/n/note.md'), `/n/${path}`);
  }
  assert.equal(pastedImageName(new Date(2026, 0, 5, 9, 3, 7)), '20260105-090307.png');
});

test('the renderer keeps local image addresses away from the web view, whatever writes them', () => {
  const { window } = new JSDOM('<!DOCTYPE html><body></body>');
  const render = createMarkdownRenderer(window);
  const root = window.document.createElement('div');
  root.innerHTML = render(
    ['![a](img/a.png)', '<img src="../b.jpg" alt="b">', '[pic](/srv/c.png)', '![w](https://example.org/w.png)', '![d](data:image/png;base64,AAAA)'].join('\n\n'),
  );
  const parked = [...root.querySelectorAll('img[data-local-src]')];
  assert.deepEqual(
    parked.map((img) => [img.getAttribute('data-local-src'), img.hasAttribute('src')]),
    [
      ['img/a.png', false],
      ['../b.jpg', false],
      ['/srv/c.png', false], // a link to an image file, framed as an image
    ],
  );
  assert.deepEqual(
    [...root.querySelectorAll('img[src]')].map((img) => img.getAttribute('src')),
    ['https://example.org/w.png', 'data:image/png;base64,AAAA'],
  );
});

// A preview element in jsdom with a stand-in host; the blob addresses are counted names.
function previewWith(files, notePath = '/n/note.md') {
  const { window } = new JSDOM('<!DOCTYPE html><body><div id="preview"></div></body>');
  const element = window.document.getElementById('preview');
  const reads = [];
  let clock = 0;
  let made = 0;
  const revoked = [];
  const readImage = async (path, version) => {
    reads.push([path, version]);
    const file = files[path];
    if (!file) throw '读取失败: No such file or directory (os error 2)';
    if (version === file.version) return { version, type: null, data: null, unchanged: true };
    return { version: file.version, type: 'image/png', data: file.data, unchanged: false };
  };
  const cache = new ImageCache({ budget: 6, createUrl: () => `blob:test/${++made}`, revokeUrl: (u) => revoked.push(u) });
  const state = { notePath };
  const images = new LocalImages(element, { getNotePath: () => state.notePath, readImage, cache, now: () => clock }).start();
  const render = (html) => {
    element.innerHTML = html;
  };
  const frames = () =>
    [...element.querySelectorAll('.media-wrap')].map((f) => {
      const img = f.querySelector('img');
      return f.classList.contains('media-error') ? `error: ${f.getAttribute('data-error')}` : img.getAttribute('src');
    });
  return { window, images, reads, render, frames, revoked, state, tick: (ms) => (clock += ms) };
}

const frame = (address) => `<div class="media-wrap"><img data-local-src="${address}"><button class="media-fs">全屏</button></div>`;
const settle = async (p, window) => {
  await new Promise((r) => window.setTimeout(r, 0)); // the observer's turn
  await p.images.settled();
};

test('the preview shows local images from blob addresses, kept by path and version', async () => {
  const files = { '/n/img/a.png': { version: '1', data: 'AAAA' } };
  const p = previewWith(files);
  p.render(frame('img/a.png') + frame('./img/a.png') + frame('gone.png'));
  await settle(p, p.window);
  assert.deepEqual(p.frames(), ['blob:test/1', 'blob:test/1', 'error: 读取失败: 文件或文件夹不存在']);
  assert.deepEqual(p.reads, [
    ['/n/img/a.png', ''],
    ['/n/gone.png', ''],
  ], 'one read per file, however many images show it');

  // The next render shows what is known at once, and asks again only after a while.
  p.render(frame('img/a.png'));
  await null; // the observer runs before the next frame is painted
  assert.deepEqual(p.frames(), ['blob:test/1'], 'shown before anything is asked');
  await settle(p, p.window);
  assert.equal(p.reads.length, 2);
  p.tick(5000);
  p.render(frame('img/a.png'));
  await settle(p, p.window);
  assert.deepEqual(p.reads.at(-1), ['/n/img/a.png', '1'], 'the known version travels along');
  assert.deepEqual(p.frames(), ['blob:test/1'], 'an unchanged file keeps its blob');

  // A changed file gets a new blob and the old one is let go.
  files['/n/img/a.png'] = { version: '2', data: 'BBBB' };
  p.tick(5000);
  p.render(frame('img/a.png'));
  await settle(p, p.window);
  assert.deepEqual(p.frames(), ['blob:test/2']);
  assert.deepEqual(p.revoked, ['blob:test/1']);

  // A missing file that appears shows once asked again; a note never saved finds nothing.
  files['/n/gone.png'] = { version: '1', data: 'CCCC' };
  p.tick(5000);
  p.render(frame('gone.png'));
  await settle(p, p.window);
  assert.deepEqual(p.frames(), ['blob:test/3']);
  assert.equal(p.window.document.querySelector('.media-wrap').classList.contains('media-error'), false);
  p.state.notePath = null;
  p.render(frame('gone.png'));
  await settle(p, p.window);
  assert.deepEqual(p.frames(), [`error: ${UNSAVED_TEXT}`]);
});

test('the blob cache keeps to its budget, least recently shown first out', () => {
  const revoked = [];
  let n = 0;
  const cache = new ImageCache({ budget: 6, createUrl: () => `u${++n}`, revokeUrl: (u) => revoked.push(u) });
  const answer = (data) => ({ version: 'v', type: 'image/png', data, unchanged: false });
  cache.store('/a', answer('AAAA'), 0); // 3 bytes
  cache.store('/b', answer('AAAA'), 0);
  cache.get('/a');
  cache.store('/c', answer('AAAA'), 0);
  assert.deepEqual(revoked, ['u2']);
  assert.deepEqual([...cache.entries.keys()], ['/a', '/c']);
  // An unchanged answer for a copy no longer held asks for the bytes again.
  assert.equal(cache.store('/b', { version: 'v', unchanged: true }, 0), null);
});

test('exports embed local images as data addresses; what cannot be read keeps its address', async () => {
  const { window } = new JSDOM('<!DOCTYPE html><body></body>');
  const render = createMarkdownRenderer(window);
  const reads = [];
  const readImage = async (path) => {
    reads.push(path);
    if (path === '/n/img/a.png') return { version: '1', type: 'image/png', data: 'iVBORw0K' };
    throw '读取失败: No such file or directory (os error 2)';
  };
  const html = render('![a](img/a.png)\n\n![again](./img/a.png)\n\n![gone](gone.png)\n\n![w](https://example.org/w.png)');
  const out = await embedLocalImages(html, { notePath: '/n/note.md', readImage, win: window });
  const holder = window.document.createElement('div');
  holder.innerHTML = out;
  assert.deepEqual(
    [...holder.querySelectorAll('img')].map((img) => img.getAttribute('src')),
    ['data:image/png;base64,iVBORw0K', 'data:image/png;base64,iVBORw0K', 'gone.png', 'https://example.org/w.png'],
  );
  assert.equal(holder.querySelector('[data-local-src]'), null);
  assert.deepEqual(reads, ['/n/img/a.png', '/n/gone.png']);
  // A note never saved reads nothing and keeps its addresses.
  const unsaved = await embedLocalImages(html, { notePath: null, readImage, win: window });
  assert.ok(unsaved.includes('src="img/a.png"'));
  assert.equal(reads.length, 2);
});
