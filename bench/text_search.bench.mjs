// Full-text search of a 20,000-note (200 MB) folder: search_text against ripgrep on the same
// folder in the same run, both warm, for every kind of query (fixed strings and regular
// expressions, exact and any case, whole words), each the median of three runs; then the
// same searches run from the files panel of the real program, with the window's largest gap
// between frames while the results come in, next to the largest gap of an idle page over the
// same time. The folder is made afresh in the temporary folder for each run and removed after
// it. Prints figures only. Needs a display (make bench runs it under xvfb-run).
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost } from '../tests/host/webdriver.mjs';
import { makeTextTree } from './text_search_tree.mjs';

const buildDir = process.env.BUILD_DIR || path.resolve('build');
const timing = path.join(buildDir, 'bench', 'search_text_timing');
const RUNS = 3;

const QUERIES = [
  { label: 'fixed, exact case', query: 'Serendipity', options: { case_sensitive: true } },
  { label: 'fixed, exact case, Chinese', query: '量子纠缠', options: { case_sensitive: true } },
  { label: 'fixed, any case', query: 'serendipity', options: {} },
  { label: 'fixed, any case, Chinese', query: '量子纠缠', options: {} },
  { label: 'regex, exact case, dates', query: '20\\d\\d-\\d\\d-\\d\\d', options: { case_sensitive: true, regex: true } },
  { label: 'regex, any case', query: '(meeting|budget) report', options: { regex: true } },
  { label: 'whole word, fixed, exact case', query: 'Serendipity', options: { case_sensitive: true, whole_word: true } },
  { label: 'whole word, fixed, any case', query: 'serendipity', options: { whole_word: true } },
  { label: 'whole word, regex, any case', query: '(meeting|budget) report', options: { regex: true, whole_word: true } },
];

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// ripgrep's arguments for the same search; its output is read through a pipe (ripgrep stops at
// the first match of a file when it writes to /dev/null).
function rgArgs({ query, options }, root) {
  const args = ['--line-number', '--no-heading', '--color', 'never'];
  if (!options.case_sensitive) args.push('--ignore-case');
  if (!options.regex) args.push('--fixed-strings');
  if (options.whole_word) args.push('--word-regexp');
  return [...args, '--', query, root];
}

function runRg(q, root) {
  return new Promise((resolve, reject) => {
    const t0 = process.hrtime.bigint();
    const child = spawn('rg', rgArgs(q, root), { stdio: ['ignore', 'pipe', 'ignore'] });
    let lines = 0;
    child.stdout.on('data', (chunk) => {
      for (let i = chunk.indexOf(10); i >= 0; i = chunk.indexOf(10, i + 1)) lines++;
    });
    child.on('error', reject);
    child.on('close', () => resolve({ ms: Number(process.hrtime.bigint() - t0) / 1e6, lines }));
  });
}

function runCore(q, root) {
  const flags = [];
  if (q.options.case_sensitive) flags.push('--case');
  if (q.options.regex) flags.push('--regex');
  if (q.options.whole_word) flags.push('--word');
  const out = spawnSync(timing, [root, q.query, ...flags, '--runs', String(RUNS)], { encoding: 'utf8' });
  if (out.status !== 0) throw new Error(`search_text_timing failed: ${out.stderr}`);
  return JSON.parse(out.stdout);
}

const f = (x) => x.toFixed(1).padStart(7);

const load = os.loadavg().map((x) => x.toFixed(2)).join(' ');
console.log(`load average at start: ${load} (${os.cpus().length} cores)`);
const tree = makeTextTree();
console.log(`tree: ${tree.notes} notes, ${(tree.bytes / 1e6).toFixed(0)} MB under ${tree.root}`);
// Warm: every note read once, so that both programs read from memory.
await runRg({ query: 'warm-up-no-such-text', options: { case_sensitive: true } }, tree.root);

const rows = [];
for (const q of QUERIES) {
  const rgRuns = [];
  for (let i = 0; i < RUNS; i++) rgRuns.push(await runRg(q, tree.root));
  const rg = { ms: median(rgRuns.map((r) => r.ms)), lines: rgRuns[0].lines };
  const core = runCore(q, tree.root);
  rows.push({ q, rg, core });
  console.log(`${q.label} ("${q.query}"):`);
  console.log(`  search_text core: ${f(core.median_ms)} ms median (best ${f(core.best_ms)}), ${core.totals.lines_matched} lines, ${core.totals.skipped_not_utf8} non-UTF-8 notes skipped`);
  console.log(`  ripgrep:          ${f(rg.ms)} ms median, ${rg.lines} lines`);
  console.log(`  ratio:            ${(core.median_ms / rg.ms).toFixed(2)}x ripgrep's time`);
}

const host = await startHost();
try {
  const s = host.session;
  await s.cmd('POST', '/timeouts', { script: 600000 });
  await s.waitFor('return !!(window.__test && document.title === "未命名 - 松窗手账")');
  await s.execute('return window.__test.setNotesFolder(arguments[0])', [tree.root]);
  // Frames are recorded while `work` runs (a search from the files panel, or an idle wait):
  // answers the largest gap between two frames, how long the work took, and when the first
  // results were drawn.
  const measure = (work, query, options) =>
    s.executeAsync(
      `const [work, query, options, done] = arguments;
       const stamps = [];
       let running = true;
       const frame = (t) => { stamps.push(t); if (running) requestAnimationFrame(frame); };
       requestAnimationFrame(frame);
       const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
       (async () => {
         await sleep(300);
         const t0 = performance.now();
         let first = null;
         const list = document.getElementById('fulltext-results');
         const seen = new MutationObserver(() => {
           if (first === null && list.querySelector('.ft-note')) first = performance.now() - t0;
         });
         seen.observe(list, { childList: true, subtree: true });
         let state = null;
         if (work === 'search') state = await window.__test.fullTextSearch(query, options);
         else await sleep(Number(query));
         const took = performance.now() - t0;
         seen.disconnect();
         await sleep(100);
         running = false;
         const inside = stamps.filter((t) => t >= t0 - 20);
         let worst = 0;
         for (let i = 1; i < inside.length; i++) worst = Math.max(worst, inside[i] - inside[i - 1]);
         done({ worst, took, first, frames: inside.length, lines: state ? state.totals.lines_matched : 0 });
       })();`,
      [work, query, options],
    );
  await measure('search', 'warm-up-no-such-text', { case_sensitive: true });
  console.log('from the files panel of the real program:');
  for (const { q } of rows) {
    const runs = [];
    for (let i = 0; i < RUNS; i++) runs.push(await measure('search', q.query, q.options));
    // The run with the median time to the totals.
    const search = [...runs].sort((a, b) => a.took - b.took)[Math.floor(runs.length / 2)];
    const idle = await measure('idle', String(Math.max(500, Math.round(search.took))));
    console.log(`  ${q.label}: ${f(search.took)} ms to the totals, first results drawn after ${search.first === null ? '   none' : f(search.first)} ms, ${search.lines} lines`);
    console.log(`    largest frame gap while searching: ${f(search.worst)} ms over ${search.frames} frames`);
    console.log(`    largest frame gap, idle page:      ${f(idle.worst)} ms over ${idle.frames} frames`);
  }
} finally {
  await host.close();
  fs.rmSync(tree.root, { recursive: true, force: true });
}
