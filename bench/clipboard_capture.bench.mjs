// A capture into the clipboard history in the real program: into an empty history (reference)
// and into a history filled to its size budget, each the page's own time for one capture, and
// the deferred write of the whole history that follows, timed on its own. Prints figures only.
// Needs a display (make bench runs it under xvfb-run).
import { startHost } from '../tests/host/webdriver.mjs';

const host = await startHost();
try {
  const s = host.session;
  await s.cmd('POST', '/timeouts', { script: 600000 });
  await s.waitFor('return !!(window.__test && document.title === "未命名 - 松窗手账")');
  // Polling stays off, so that only the captures made here are timed.
  await s.execute('window.__test.clip.pause()');
  await s.execute('window.__test.showSidebarTab("clipboard")');

  const figures = await s.executeAsync(
    `const done = arguments[0];
     const clip = window.__test.clip;
     const frame = () => new Promise((r) => requestAnimationFrame(r));
     const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
     const captures = async (label, n) => {
       const times = [];
       for (let i = 0; i < n; i++) {
         await frame();
         const t0 = performance.now();
         clip.add(label + ' ' + i + ' ' + 'capture text '.repeat(40));
         times.push(performance.now() - t0);
       }
       const t0 = performance.now();
       clip.flush();
       const write = performance.now() - t0;
       return { median: median(times), worst: Math.max(...times), write };
     };
     (async () => {
       clip.clearHistory();
       const empty = await captures('empty', 20);
       // 200 entries of about 4,900 characters each: the history at its size budget.
       clip.addMany(Array.from({ length: 200 }, (_, i) => String(i) + ' ' + '填充文本 fill '.repeat(490)));
       clip.flush();
       const stats = clip.stats();
       const full = await captures('full', 20);
       return { empty, full, stats };
     })().then(done, (e) => done({ error: String(e) }));`,
  );
  if (figures.error) throw new Error(figures.error);
  const f = (x) => x.toFixed(2).padStart(8);
  console.log(`history before the full run: ${figures.stats.history} entries, ${(figures.stats.bytes / 1024).toFixed(0)} KB stored`);
  const line = (label, r) =>
    console.log(`  ${label.padEnd(34)} median ${f(r.median)} ms, worst ${f(r.worst)} ms; deferred write ${f(r.write)} ms`);
  console.log('one capture (page time, 20 captures):');
  line('empty history (reference)', figures.empty);
  line('full history', figures.full);
} finally {
  await host.close();
}
