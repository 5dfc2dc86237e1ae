// html_to_markdown next to turndown on the same HTML files in the same run: prints both
// throughputs and their ratio. Needs BUILD_DIR (scripts/run-benchmarks.sh sets it).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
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

const buildDir = process.env.BUILD_DIR ?? 'build';
const files = corpus();
if (files.length === 0) {
  console.log('no HTML corpus found');
  process.exit(0);
}

const work = mkdtempSync(join(tmpdir(), 'clip-bench-'));
const list = join(work, 'files.txt');
writeFileSync(list, files.join('\n') + '\n');
const native = execFileSync(join(buildDir, 'bench', 'clip_html_to_markdown_bench'), ['--files', list, '--corpus-only'], {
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
