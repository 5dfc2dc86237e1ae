// html_to_markdown next to turndown on the same HTML files in the same run: prints both
// throughputs and their ratio, then both times on the two hostile pages of
// clip_html_to_markdown_bench (1x, 10x, 100x). Needs BUILD_DIR (scripts/run-benchmarks.sh sets it).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { extname, join } from 'node:path';
import TurndownService from 'turndown';

const MAX_FILE_BYTES = 2 * 1024 * 1024;
const MAX_CORPUS_BYTES = 10 * 1024 * 1024;

// The same selection as clip_html_to_markdown_bench: sorted paths, files up to 2 MB, 10 MB in all.
function corpus() {
  const found = [];
  const walk = (dir) => {
    let entries;
    try {
      entries = readdirSync(dir, { withFileTypes: true });
    } catch {
      return;
    }
    for (const e of entries) {
      const p = join(dir, e.name);
      if (e.isDirectory()) walk(p);
      else if (e.isFile() && ['.html', '.htm'].includes(extname(p)) && statSync(p).size <= MAX_FILE_BYTES) found.push(p);
    }
  };
  walk('/usr/share/doc');
  found.sort((a, b) => (Buffer.from(a) < Buffer.from(b) ? -1 : Buffer.from(a) > Buffer.from(b) ? 1 : 0));
  const chosen = [];
  let total = 0;
  for (const p of found) {
    const size = statSync(p).size;
    if (total + size > MAX_CORPUS_BYTES) break;
    total += size;
    chosen.push(p);
  }
  return chosen;
}

console.log(`load average at start: ${loadavg().map((x) => x.toFixed(2)).join(' ')}`);
const buildDir = process.env.BUILD_DIR ?? 'build';
const files = corpus();
if (files.length === 0) {
  console.log('no HTML corpus found');
  process.exit(0);
}

const work = mkdtempSync(join(tmpdir(), 'clip-bench-'));
const list = join(work, 'files.txt');
writeFileSync(list, files.join('\n') + '\n');
const native = execFileSync(join(buildDir, 'bench', 'clip_html_to_markdown_bench'), ['--files', list], {
  encoding: 'utf8',
});
rmSync(work, { recursive: true, force: true });
process.stdout.write(native);
const nativeRate = Number(/([\d.]+) MB\/s/.exec(native)?.[1]);

const pages = files.map((p) => readFileSync(p, 'utf8'));
const bytes = pages.reduce((n, p) => n + Buffer.byteLength(p), 0);
const turndown = new TurndownService();
// The first round warms the JIT; the second is timed.
let seconds = Infinity;
for (let round = 0; round < 2; round++) {
  const start = process.hrtime.bigint();
  for (const page of pages) {
    try {
      turndown.turndown(page);
    } catch {
      // a page turndown cannot take still counts its time
    }
  }
  seconds = Number(process.hrtime.bigint() - start) / 1e9;
}
const turndownRate = bytes / 1e6 / seconds;
console.log(`turndown: ${seconds.toFixed(3)} s, ${turndownRate.toFixed(2)} MB/s`);
console.log(`html_to_markdown / turndown: ${(nativeRate / turndownRate).toFixed(2)}x`);

// The hostile pages, built as the native benchmark builds them.
const HOSTILE = [
  ['hostile page (unclosed tags)', "<script>x<a href='y'>z<b>w<li>v<img src='<pre><!--".repeat(1000)],
  ['hostile page (autolinks)', "<a href='https://a.example/'>https://a.example/</a> ".repeat(1600)],
];
for (const [name, unit] of HOSTILE) {
  const nativeMs = [...native.split(name)[1].matchAll(/bytes\s+([\d.]+) ms/g)].slice(0, 3).map((m) => Number(m[1]));
  for (const [i, times] of [1, 10, 100].entries()) {
    const page = unit.repeat(times);
    const start = process.hrtime.bigint();
    try {
      turndown.turndown(page);
    } catch {
      // counted all the same
    }
    const ms = Number(process.hrtime.bigint() - start) / 1e6;
    console.log(
      `${name} ${String(times).padStart(3)}x: turndown ${ms.toFixed(1).padStart(8)} ms, html_to_markdown ${nativeMs[i]?.toFixed(2).padStart(8)} ms, ${(ms / nativeMs[i]).toFixed(1)}x`,
    );
  }
}
