// read_text of a 10 MB note through the real command channel, next to reading the same file
// from disk in node, as a ratio. Needs a display: run under xvfb-run (make bench does).
import fs from 'node:fs';
import path from 'node:path';
import { startHost } from '../tests/host/webdriver.mjs';

const host = await startHost();
try {
  const file = path.join(host.dirs.tmp, 'big-note.md');
  const line = '松窗手账 — a line of a long note with some **Markdown** in it.\n';
  fs.writeFileSync(file, line.repeat(Math.ceil((10 * 1024 * 1024) / Buffer.byteLength(line))));
  const bytes = fs.statSync(file).size;

  const runs = 5;
  let diskMs = Infinity;
  for (let i = 0; i < runs; i++) {
    const t = process.hrtime.bigint();
    fs.readFileSync(file, 'utf8');
    diskMs = Math.min(diskMs, Number(process.hrtime.bigint() - t) / 1e6);
  }
  const channelMs = await host.session.executeAsync(
    `const [file, runs, done] = arguments;
     (async () => {
       let best = Infinity, length = 0;
       for (let i = 0; i < runs; i++) {
         const t = performance.now();
         const text = await window.scrivletHost.invoke('read_text', { path: file });
         best = Math.min(best, performance.now() - t);
         length = text.length;
       }
       done([best, length]);
     })();`,
    [file, runs],
  );
  console.log(`note: ${(bytes / 1048576).toFixed(1)} MB, ${channelMs[1]} characters`);
  console.log(`read_text through the channel: ${channelMs[0].toFixed(1)} ms (best of ${runs})`);
  console.log(`read from disk in node:        ${diskMs.toFixed(1)} ms (best of ${runs})`);
  console.log(`ratio channel/disk: ${(channelMs[0] / diskMs).toFixed(1)}`);
} finally {
  await host.close();
}
