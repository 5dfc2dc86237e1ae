// A 10 MB note read in the real host three ways in the same run: `read_text` (the text as JSON
// through the command channel), the page's own route for large notes (`read_text_url`, then the
// bytes fetched once from the page protocol and decoded), and node reading the same file from
// disk, as ratios. Needs a display: run under xvfb-run (make bench does).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost } from '../tests/host/webdriver.mjs';

const RUNS = 7;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const load = () => os.loadavg().map((x) => x.toFixed(2)).join(' ');

console.log(`load average at start: ${load()}`);
const host = await startHost();
try {
  const s = host.session;
  await s.cmd('POST', '/timeouts', { script: 600000 });
  await s.waitFor('return !!(window.__test && document.title === "未命名 - 松窗手账")');
  const file = path.join(host.dirs.tmp, 'big-note.md');
  const line = '松窗手账 — a line of a long note with some **Markdown** in it.\n';
  fs.writeFileSync(file, line.repeat(Math.ceil((10 * 1024 * 1024) / Buffer.byteLength(line))));
  const bytes = fs.statSync(file).size;

  const disk = () => {
    const t = process.hrtime.bigint();
    fs.readFileSync(file, 'utf8');
    return Number(process.hrtime.bigint() - t) / 1e6;
  };
  const inPage = (how) =>
    s.executeAsync(
      `const [file, how, done] = arguments;
       (async () => {
         const t = performance.now();
         const text = how === 'read_text'
           ? await window.scrivletHost.invoke('read_text', { path: file })
           : await window.__test.readNote(file);
         done([performance.now() - t, text.length]);
       })().catch((e) => done([NaN, String(e)]));`,
      [file, how],
    );

  // Interleaved, so that each way meets the same moments of the machine's load.
  const times = { read_text: [], route: [], disk: [] };
  let length = 0;
  for (let i = 0; i < RUNS; i++) {
    const [a, n] = await inPage('read_text');
    const [b, m] = await inPage('route');
    if (n !== m) throw new Error(`the two reads differ: ${n} and ${m} characters`);
    length = n;
    times.read_text.push(a);
    times.route.push(b);
    times.disk.push(disk());
  }
  const d = median(times.disk);
  const row = (label, xs) =>
    console.log(`${label} median ${median(xs).toFixed(1).padStart(6)} ms, best ${Math.min(...xs).toFixed(1).padStart(6)} ms, ${(median(xs) / d).toFixed(2)}× disk`);
  console.log(`note: ${(bytes / 1048576).toFixed(1)} MB, ${length} characters, ${RUNS} runs each`);
  row('read_text through the channel:   ', times.read_text);
  row('read_text_url, fetched, decoded: ', times.route);
  row('read from disk in node:          ', times.disk);
  console.log(`load average at end: ${load()}`);
} finally {
  await host.close();
}
