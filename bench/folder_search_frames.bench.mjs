// The window's frames while a 100,000-file tree is searched by name in the real host: the
// largest gap between animation frames during the search, next to the largest gap of an idle
// page over the same time in the same run. Prints figures only. Needs a display (make bench
// runs it under xvfb-run).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost } from '../tests/host/webdriver.mjs';

// The tree of the search benchmark: 100,000 files in 1,000 folders, three levels deep. Kept
// between runs; made here when missing.
const root = path.join(os.tmpdir(), 'scrivlet-search-bench');
if (!fs.existsSync(path.join(root, 'done'))) {
  fs.rmSync(root, { recursive: true, force: true });
  for (let f = 0; f < 1000; f++) {
    const dir = path.join(root, `area${f % 10}`, `topic${f % 100}`, `f${f}`);
    fs.mkdirSync(dir, { recursive: true });
    for (let i = 0; i < 100; i++) {
      const ext = i % 4 === 0 ? '.png' : i % 4 === 1 ? '.txt' : '.md';
      fs.writeFileSync(path.join(dir, `note-${f}-${i}${ext}`), '');
    }
  }
  fs.writeFileSync(path.join(root, 'done'), '');
}

const host = await startHost();
try {
  const s = host.session;
  await s.cmd('POST', '/timeouts', { script: 600000 });
  await s.waitFor('return !!(window.__test && document.title === "未命名 - 松窗手账")');
  // Frames are recorded for as long as `work` runs (at least `minMs`); answers the largest gap
  // between two frames and how long the work took.
  const measure = (work, query) =>
    s.executeAsync(
      `const [work, root, query, done] = arguments;
       const stamps = [];
       let running = true;
       const frame = (t) => { stamps.push(t); if (running) requestAnimationFrame(frame); };
       requestAnimationFrame(frame);
       const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
       (async () => {
         await sleep(300);
         const t0 = performance.now();
         let found = null;
         if (work === 'search') {
           found = (await window.scrivletHost.invoke('search_files', { root, query, limit: 300 })).length;
         } else {
           await sleep(Number(query));
         }
         const took = performance.now() - t0;
         await sleep(100);
         running = false;
         const inside = stamps.filter((t) => t >= t0 - 20);
         let worst = 0;
         for (let i = 1; i < inside.length; i++) worst = Math.max(worst, inside[i] - inside[i - 1]);
         done({ worst, took, frames: inside.length, found });
       })();`,
      [work, root, query],
    );

  // Warm the folder cache so every search reads from memory, as the second search of a day does.
  await s.invoke('search_files', { root, query: 'no-such-name', limit: 300 });
  const rows = [];
  for (const query of ['no-such-name', 'note-7']) {
    const search = await measure('search', query);
    const idle = await measure('idle', String(Math.max(500, Math.round(search.took))));
    rows.push({ query, search, idle });
  }
  const f = (x) => x.toFixed(1).padStart(7);
  console.log(`tree: 100000 files in 1000 folders under ${root}`);
  for (const { query, search, idle } of rows) {
    console.log(`search "${query}": ${search.found} results in ${f(search.took)} ms`);
    console.log(`  largest frame gap while searching: ${f(search.worst)} ms over ${search.frames} frames`);
    console.log(`  largest frame gap, idle page:      ${f(idle.worst)} ms over ${idle.frames} frames`);
  }
} finally {
  await host.close();
}
