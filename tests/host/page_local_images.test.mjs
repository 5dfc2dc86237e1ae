// Images beside the notes in the real host: a relative image shows in the preview from the
// host's bytes, a missing one shows the frame's error state, a screenshot pasted from the
// clipboard lands in assets/ beside the note, and an image dropped from outside the note's
// folder is copied there. The shell gives the clipboard's image as PNG, whatever its format.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { startHost } from './webdriver.mjs';


let host;
before(async () => {
  host = await startHost();
  await host.session.waitFor('return !!(window.__test && window.__test.localImagesSettled && document.title === "未命名 - 松窗手账")');
});
after(async () => {
  await host?.close();
});

const page = (script, args) => host.session.execute(script, args);
const pageAsync = (script, args) => host.session.executeAsync(script, args);

// A PNG of `width` x `height` pixels of one colour.
function png(width, height, [r, g, b]) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const byte of buf) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(body));
    return Buffer.concat([len, body, sum]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8); // 8 bits, RGB
  const row = Buffer.concat([Buffer.from([0]), Buffer.from(Array.from({ length: width }, () => [r, g, b]).flat())]);
  const pixels = zlib.deflateSync(Buffer.concat(Array.from({ length: height }, () => row)));
  return Buffer.concat([Buffer.from('\x89PNG\r\n\x1a\n', 'latin1'), chunk('IHDR', header), chunk('IDAT', pixels), chunk('IEND', Buffer.alloc(0))]);
}

const pressCtrl = (key) => host.session.pressCtrl(key);
const openPath = (p) => host.session.openNote(p);

// The preview's frames once every read is shown: [src, naturalWidth, error text].
const previewFrames = () =>
  pageAsync(`const done = arguments[0];
    window.__test.renderPreviewNow();
    setTimeout(() => window.__test.localImagesSettled().then(async () => {
      const imgs = [...document.querySelectorAll('#preview .media-wrap img')];
      await Promise.all(imgs.map((img) => img.decode?.().catch(() => {})));
      done(imgs.map((img) => [img.getAttribute('src'), img.naturalWidth, img.closest('.media-wrap').getAttribute('data-error')]));
    }), 0);`);

// A 24-bit BMP of `width` x `height` pixels of one colour.
function bmp(width, height, [r, g, b]) {
  const rowBytes = Math.ceil((width * 3) / 4) * 4;
  const out = Buffer.alloc(54 + rowBytes * height);
  out.write('BM', 0, 'latin1');
  out.writeUInt32LE(out.length, 2);
  out.writeUInt32LE(54, 10);
  out.writeUInt32LE(40, 14);
  out.writeInt32LE(width, 18);
  out.writeInt32LE(height, 22);
  out.writeUInt16LE(1, 26);
  out.writeUInt16LE(24, 28);
  out.writeUInt32LE(rowBytes * height, 34);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) out.set([b, g, r], 54 + y * rowBytes + x * 3);
  }
  return out;
}

function copyImage(file, type = 'image/png') {
  return new Promise((resolve, reject) => {
    const child = spawn('xclip', ['-selection', 'clipboard', '-t', type, '-i', file], { stdio: 'ignore' });
    child.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`xclip exited ${code}`))));
  });
}

test('a relative image shows from a blob address, a missing one shows the error frame', async () => {
  const dir = fs.mkdtempSync(path.join(host.dirs.tmp, 'notes-'));
  fs.mkdirSync(path.join(dir, 'img 图'));
  fs.writeFileSync(path.join(dir, 'img 图', 'a.png'), png(7, 5, [200, 30, 30]));
  const note = path.join(dir, 'note.md');
  fs.writeFileSync(note, '# 图\n\n![红](img%20图/a.png)\n\n![无](missing.png)\n');
  assert.equal(await openPath(note), true);
  const frames = await previewFrames();
  assert.equal(frames.length, 2);
  assert.match(frames[0][0], /^blob:/);
  assert.equal(frames[0][1], 7, 'the file itself is shown');
  assert.equal(frames[0][2], null);
  assert.equal(frames[1][0], null);
  assert.equal(frames[1][2], '读取失败: 文件或文件夹不存在');
});

test('a pasted screenshot is saved in assets beside the note and linked at the cursor, and a dropped image is copied there', async () => {
  const dir = fs.mkdtempSync(path.join(host.dirs.tmp, 'paste-'));
  const note = path.join(dir, '笔记.md');
  fs.writeFileSync(note, '开头\n');
  assert.equal(await openPath(note), true);
  const shot = png(4, 3, [20, 120, 220]);
  const shotFile = path.join(host.dirs.tmp, 'shot.png');
  fs.writeFileSync(shotFile, shot);
  await copyImage(shotFile);

  await page('window.__test.cursorToEnd()');
  await pressCtrl('v');
  await host.session.waitFor('return window.__test.getDoc().includes("![](assets/")');
  const doc = await page('return window.__test.getDoc()');
  const [, name] = /^开头\n!\[\]\(assets\/(\d{8}-\d{6}\.png)\)$/.exec(doc) ?? [];
  assert.ok(name, doc);
  assert.deepEqual(fs.readFileSync(path.join(dir, 'assets', name)), shot, 'the PNG as the clipboard held it');
  const frames = await previewFrames();
  assert.equal(frames.at(-1)[1], 4, 'the pasted image shows in the preview');
  // One undo step takes the whole link out.
  await pressCtrl('z');
  assert.equal(await page('return window.__test.getDoc()'), '开头\n');

  // A drop from another folder: the shell reports it over the editor; the file is copied.
  const outside = path.join(host.dirs.tmp, 'photo.png');
  fs.writeFileSync(outside, png(2, 2, [0, 0, 0]));
  fs.writeFileSync(path.join(dir, 'assets', 'photo.png'), 'taken');
  await pageAsync(`const done = arguments[1];
    const box = document.querySelector('#editor .cm-content').getBoundingClientRect();
    const r = window.devicePixelRatio || 1;
    const position = { x: (box.left + 5) * r, y: (box.top + 3) * r };
    window.__scrivletShellEvent('drag-drop', { type: 'drop', position, paths: [arguments[0]] });
    window.__test.imagePasteSettled().then(() => done(true));`, [outside]);
  const dropped = await page('return window.__test.getDoc()');
  assert.equal(dropped, '![](assets/photo-2.png)开头\n', 'linked where it was dropped');
  assert.deepEqual(fs.readFileSync(path.join(dir, 'assets', 'photo-2.png')), fs.readFileSync(outside));
  assert.equal(fs.readFileSync(path.join(dir, 'assets', 'photo.png'), 'utf8'), 'taken', 'an existing file is never replaced');
});

test("the shell's clipboard image: PNG as given, other formats converted, null for text", async () => {
  const readImage = () =>
    pageAsync('const done = arguments[0]; window.scrivletShell.clipboard.readImage().then(done, (e) => done("ERR " + e));');
  const bitmap = path.join(host.dirs.tmp, 'copied.bmp');
  fs.writeFileSync(bitmap, bmp(3, 2, [0, 200, 0]));
  await copyImage(bitmap, 'image/bmp');
  const converted = await readImage();
  assert.equal(converted.type, 'image/png');
  const bytes = Buffer.from(converted.data, 'base64');
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG');
  assert.deepEqual([bytes.readUInt32BE(16), bytes.readUInt32BE(20)], [3, 2], 'the same picture, as PNG');

  await new Promise((resolve, reject) => {
    const child = spawn('xclip', ['-selection', 'clipboard', '-i'], { stdio: ['pipe', 'ignore', 'ignore'] });
    child.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`xclip exited ${code}`))));
    child.stdin.end('only text');
  });
  assert.equal(await readImage(), null);
});
