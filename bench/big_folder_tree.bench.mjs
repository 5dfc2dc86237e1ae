// A notes folder with a folder of 10,000 notes in the real program: the listing next to `ls` of
// the same folder, opening the big folder next to opening a small one, a toggle of a small
// folder with the big one open next to the same toggle with it closed, and the frames while the
// open tree scrolls next to the frames of the idle page. Prints figures only. Needs a display
// (make bench runs it under xvfb-run).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost } from '../tests/host/webdriver.mjs';

const BIG = 10000;
const root = path.join(os.tmpdir(), 'scrivlet-big-folder-bench');
if (!fs.existsSync(path.join(root, 'done'))) {
  fs.rmSync(root, { recursive: true, force: true });
  fs.mkdirSync(path.join(root, 'big'), { recursive: true });
  fs.mkdirSync(path.join(root, 'a-small'));
  for (let i = 0; i < 3; i++) fs.writeFileSync(path.join(root, 'a-small', `s${i}.md`), '');
  for (let i = 0; i < BIG; i++) fs.writeFileSync(path.join(root, 'big', `笔记 ${String(i).padStart(5, '0')}.md`), '');
  fs.writeFileSync(path.join(root, 'done'), '');
}
const big = path.join(root, 'big');
const small = path.join(root, 'a-small');

// `ls` of the big folder, best of five, as the reference for the listing.
let lsBest = Infinity;
for (let i = 0; i < 5; i++) {
  const t0 = process.hrtime.bigint();
  spawnSync('ls', [big], { stdio: ['ignore', 'ignore', 'ignore'] });
  lsBest = Math.min(lsBest, Number(process.hrtime.bigint() - t0) / 1e6);
}

const host = await startHost();
try {
  const s = host.session;
  await s.cmd('POST', '/timeouts', { script: 600000 });
  await s.waitFor('return !!(window.__test && document.title === "未命名 - 松窗手账")');
  await s.execute('return window.__test.setNotesFolder(arguments[0])', [root]);
  await s.waitFor('return document.querySelectorAll("#filetree .tree-row").length > 2');

  const run = (script, args = []) =>
    s.executeAsync(
      `const done = arguments[arguments.length - 1];
       const args = [...arguments].slice(0, -1);
       const tree = document.getElementById('filetree');
       const frame = () => new Promise((r) => requestAnimationFrame(r));
       const turn = () => new Promise((r) => setTimeout(r, 0));
       const rowOf = (dir) => tree.querySelector('.tree-row[data-dir="' + CSS.escape(dir) + '"]');
       const stats = (gaps) => {
         const sorted = [...gaps].sort((a, b) => a - b);
         return { worst: sorted.at(-1) ?? 0, p95: sorted[Math.floor(sorted.length * 0.95)] ?? 0, frames: gaps.length };
       };
       // A click on a folder row: the page's own work (the click and what it set off, up to the
       // next turn of the event loop, for a folder already listed) and the time until the frame
       // that shows the wanted rows.
       const toggle = async (dir, shown) => {
         await frame();
         const t0 = performance.now();
         rowOf(dir).click();
         await turn();
         const work = performance.now() - t0;
         while (!shown()) await frame();
         await frame();
         return { work, painted: performance.now() - t0 };
       };
       (async () => { ${script} })().then(done, (e) => done({ error: String(e) }));`,
      args,
    );

  const listing = await run(
    `const times = [];
     for (let i = 0; i < 5; i++) {
       const t0 = performance.now();
       const list = await window.scrivletHost.invoke('list_dir', { path: args[0] });
       times.push(performance.now() - t0);
       if (list.length !== ${BIG}) throw new Error('listed ' + list.length);
     }
     return Math.min(...times);`,
    [big],
  );

  const figures = await run(
    `const [big, small] = args;
     const bigShown = () => !!tree.querySelector('.tree-row[data-path^="' + CSS.escape(big) + '/"]');
     const bigGone = () => !bigShown();
     const smallShown = () => !!tree.querySelector('.tree-row[data-path^="' + CSS.escape(small) + '/"]');
     const smallGone = () => !smallShown();
     const out = {};
     out.smallFirst = await toggle(small, smallShown);
     out.smallCloseBigClosed = await toggle(small, smallGone);
     out.smallOpenBigClosed = await toggle(small, smallShown);
     await toggle(small, smallGone);
     out.bigFirst = await toggle(big, bigShown);
     out.bigClose = await toggle(big, bigGone);
     out.bigAgain = await toggle(big, bigShown);
     out.smallOpenBigOpen = await toggle(small, smallShown);
     out.smallCloseBigOpen = await toggle(small, smallGone);
     out.noteClick = await (async () => {
       const row = tree.querySelector('.tree-row[data-file="1"][data-path^="' + CSS.escape(big) + '/"]');
       await frame();
       const t0 = performance.now();
       row.querySelector('.tree-assign').dispatchEvent(new MouseEvent('click', { bubbles: true }));
       const work = performance.now() - t0;
       document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
       return { work };
     })();
     out.drawnRows = tree.querySelectorAll('.tree-row').length;
     out.height = tree.scrollHeight;

     // Scrolling the open tree a little more than a screen per second, frame by frame, then
     // the idle page for as many frames.
     const gaps = [];
     let last = await frame();
     for (let i = 0; i < 240; i++) {
       tree.scrollTop += 60;
       const t = await frame();
       gaps.push(t - last);
       last = t;
     }
     out.scroll = stats(gaps);
     const idle = [];
     last = await frame();
     for (let i = 0; i < 240; i++) {
       const t = await frame();
       idle.push(t - last);
       last = t;
     }
     out.idle = stats(idle);
     return out;`,
    [big, small],
  );
  if (figures.error) throw new Error(figures.error);

  const f = (x) => x.toFixed(1).padStart(8);
  console.log(`folder: ${BIG} notes in ${big}`);
  console.log(`list_dir of the big folder (best of 5):   ${f(listing)} ms   reference ls: ${f(lsBest)} ms`);
  console.log('open/close, ms: page work (click to next event-loop turn) | click to the frame showing it');
  const line = (label, r) => console.log(`  ${label.padEnd(44)} ${f(r.work)} | ${f(r.painted)}`);
  line('open small folder, first time (listing)', figures.smallFirst);
  line('open small folder, big closed (reference)', figures.smallOpenBigClosed);
  line('close small folder, big closed (reference)', figures.smallCloseBigClosed);
  line('open big folder, first time (listing)', figures.bigFirst);
  line('close big folder', figures.bigClose);
  line('open big folder again', figures.bigAgain);
  line('open small folder, big open', figures.smallOpenBigOpen);
  line('close small folder, big open', figures.smallCloseBigOpen);
  console.log(`  assign-button click on a big-folder note      ${f(figures.noteClick.work)} ms`);
  console.log(`rows drawn with the big folder open: ${figures.drawnRows} (tree height ${figures.height} px)`);
  const fr = (r) => `worst ${f(r.worst)} ms, p95 ${f(r.p95)} ms over ${r.frames} frames`;
  console.log(`scrolling the open tree: ${fr(figures.scroll)}`);
  console.log(`idle page (reference):   ${fr(figures.idle)}`);
} finally {
  await host.close();
}
