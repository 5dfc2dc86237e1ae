// Books in the real host: from a chosen file to its first chapter painted (reading the file
// through the command channel, parsing, rendering, the next frame), and switching chapters, for
// a 5 MB book and a 20 MB book of 300 chapters with many images; a 100 KB note rendered in the
// same run as the yardstick; and a small book whose chapter inflates to 60 MB, with the longest
// time the page goes without answering while it loads. Prints figures only.
import fs from 'node:fs';
import path from 'node:path';
import { startHost } from '../tests/host/webdriver.mjs';
import { largeBook, longChapterBook } from '../tests/page/epub/epub_books.mjs';
import { sampleNote } from './sample_note.mjs';

const BOOKS = [
  { name: '5 MB, 60 chapters', chapters: 60, imageBytes: 4.5 * 1024 * 1024 },
  { name: '20 MB, 300 chapters', chapters: 300, imageBytes: 18 * 1024 * 1024 },
];

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return { median: s[Math.floor(s.length / 2)], worst: s[s.length - 1], n: s.length };
};
const ms = (x) => x.toFixed(1).padStart(8);

const host = await startHost();
try {
  const s = host.session;
  await s.cmd('POST', '/timeouts', { script: 600000 });
  await s.waitFor('return !!(window.__test && document.title === "未命名 - 松窗手账")');
  const note = await s.executeAsync(
    `
    const [text, done] = arguments;
    window.__test.setDoc(text);
    const t0 = performance.now();
    window.__test.renderPreviewNow();
    requestAnimationFrame(() => setTimeout(() => done(performance.now() - t0), 0));
  `,
    [sampleNote(100 * 1000)],
  );
  console.log(`100 KB note, preview render to next frame: ${ms(note)} ms`);
  for (const [i, spec] of BOOKS.entries()) {
    const file = path.join(host.dirs.tmp, `book-${i}.epub`);
    fs.writeFileSync(file, await largeBook(spec));
    const size = (fs.statSync(file).size / 1024 / 1024).toFixed(1);
    const timed = await s.executeAsync(
      `
      const [file, chapters, done] = arguments;
      const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      (async () => {
        const t0 = performance.now();
        const info = await window.__test.epub.open(file);
        await frame();
        const open = performance.now() - t0;
        const next = [];
        for (let k = 1; k < Math.min(chapters, 40); k++) {
          const t = performance.now();
          await window.__test.epub.next();
          await frame();
          next.push(performance.now() - t);
        }
        // Back over chapters whose images are already decoded, then far jumps.
        const back = [];
        for (let k = 0; k < 10; k++) {
          const t = performance.now();
          await window.__test.epub.prev();
          await frame();
          back.push(performance.now() - t);
        }
        const jumps = [];
        for (const to of [chapters - 1, 0, Math.floor(chapters / 2), chapters - 2]) {
          const t = performance.now();
          await window.__test.epub.goto(to);
          await frame();
          jumps.push(performance.now() - t);
        }
        done({ open, next, back, jumps, info, imgs: window.__test.epub.dataUriImgs() });
      })().catch((e) => done({ error: String(e) }));
    `,
      [file, spec.chapters],
    );
    if (timed.error) {
      console.log(`${spec.name}: failed: ${timed.error}`);
      continue;
    }
    const line = (label, xs) => {
      const k = stats(xs);
      console.log(`  ${label}: median ${ms(k.median)} ms, worst ${ms(k.worst)} ms over ${k.n}`);
    };
    console.log(`${spec.name} (${size} MB file, ${timed.info.chapters} chapters):`);
    console.log(`  chosen file to first chapter painted: ${ms(timed.open)} ms`);
    line('next chapter', timed.next);
    line('previous chapter (images seen before)', timed.back);
    line('jump to a far chapter', timed.jumps);
    // Close the book before the next one, so its archive can go.
    await s.execute('document.querySelector("#tabs .tab.active .tab-close")?.click()');
  }

  const long = path.join(host.dirs.tmp, 'long.epub');
  fs.writeFileSync(long, await longChapterBook({ bytes: 60 * 1024 * 1024 }));
  const cut = await s.executeAsync(
    `
    const [file, done] = arguments;
    (async () => {
      await window.__test.epub.open(file);
      let last = performance.now();
      let worst = 0;
      const timer = setInterval(() => { const now = performance.now(); worst = Math.max(worst, now - last); last = now; }, 5);
      const t0 = performance.now();
      await window.__test.epub.goto(1);
      const shown = performance.now() - t0;
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      clearInterval(timer);
      done({ shown, worst, cut: document.querySelector('#preview > .epub-cut')?.textContent });
    })().catch((e) => done({ error: String(e) }));
  `,
    [long],
  );
  if (cut.error) console.log(`60 MB chapter: failed: ${cut.error}`);
  else {
    console.log(`60 MB chapter (${(fs.statSync(long).size / 1024).toFixed(0)} KB file): whole cut chapter shown in ${ms(cut.shown)} ms`);
    console.log(`  longest time without answering while it loads: ${ms(cut.worst)} ms ("${cut.cut}")`);
  }
} finally {
  await host.close();
}
