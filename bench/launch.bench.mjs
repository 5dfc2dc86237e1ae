// Launch to ready: from the program's exec to the end of the first frame painted with the editor
// ready for keys, against Debian's Chromium opening the same page (the built page folder, served
// from 127.0.0.1) in the same run. Each side starts three times with a fresh profile and three
// times with the profile of an earlier start; the medians are printed with their ratio, the load
// average at the start, and where the program's time went. Prints figures only.
//
// Both sides are timed the same way: the exec time is the process's start time from /proc, the
// ready time the wall clock the page wrote when its first frame after start-up was painted
// (common/ready_mark.js), so neither the driver's start nor its polling is counted.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { HOST_BIN, startHost } from '../tests/host/webdriver.mjs';
import { buildPage, serve } from '../tests/browser/page_server.mjs';

const RUNS = Number(process.env.LAUNCH_BENCH_RUNS || 3);
const TICKS = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim()) || 100;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => (x == null || Number.isNaN(x) ? '     n/a' : x.toFixed(0).padStart(6));

// The wall-clock time a process was started (exec), from its start time in clock ticks since
// boot; good to one tick (10 ms).
function execEpoch(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  const startTicks = Number(fields[19]);
  const uptime = Number(fs.readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  const boot = Date.now() - uptime * 1000;
  return boot + (startTicks / TICKS) * 1000;
}

// The program's own process (not the driver, not the web processes), known by its executable
// and its private config folder.
function programPid(configDir) {
  const exe = fs.realpathSync(HOST_BIN);
  for (const pid of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    try {
      if (fs.readlinkSync(`/proc/${pid}/exe`) !== exe) continue;
      if (fs.readFileSync(`/proc/${pid}/environ`, 'latin1').includes(`XDG_CONFIG_HOME=${configDir}\0`)) return Number(pid);
    } catch {
      /* gone or not ours */
    }
  }
  return null;
}

// Read in the page once it is ready: the ready time and the marks on the way, relative to the
// page's time origin (the start of its navigation).
const PAGE_FIGURES = `
  const at = (name) => performance.getEntriesByName('scrivlet-' + name)[0]?.startTime ?? null;
  const nav = performance.getEntriesByType('navigation')[0];
  const res = (name) => performance.getEntriesByType('resource').find((r) => r.name.endsWith('/' + name));
  const scripts = performance.getEntriesByType('resource').filter((r) => r.initiatorType === 'script' || r.name.endsWith('.js'));
  return {
    readyAt: window.__scrivletReadyAt,
    origin: performance.timeOrigin,
    domInteractive: nav ? nav.domInteractive : null,
    script: at('script'), startup: at('startup'), preview: at('preview'), ready: at('ready'),
    bundleEnd: res('bundle.js')?.responseEnd ?? null,
    scripts: scripts.length,
  };
`;

async function programLaunch(home) {
  const host = await startHost(home ? { home } : {});
  try {
    const pid = programPid(host.dirs.config);
    const exec = pid ? execEpoch(pid) : NaN;
    await host.session.waitFor('return !!window.__scrivletReadyAt', [], 60000);
    const page = await host.session.execute(PAGE_FIGURES);
    return { total: page.readyAt - exec, toOrigin: page.origin - exec, page, dirs: host.dirs };
  } finally {
    await host.close();
  }
}

async function chromiumLaunch(url, userDir) {
  const context = await chromium.launchPersistentContext(userDir, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1400, height: 860 },
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  try {
    // The browser's own process: the one started with this profile and no process type.
    const pid = fs
      .readdirSync('/proc')
      .filter((p) => /^\d+$/.test(p))
      .find((p) => {
        try {
          const cmd = fs.readFileSync(`/proc/${p}/cmdline`, 'utf8');
          return cmd.includes(`--user-data-dir=${userDir}`) && !cmd.includes('--type=');
        } catch {
          return false;
        }
      });
    const exec = pid ? execEpoch(pid) : NaN;
    const page = context.pages()[0] || (await context.newPage());
    await page.goto(url + 'index.html');
    await page.waitForFunction(() => !!window.__scrivletReadyAt, null, { timeout: 60000 });
    const figures = await page.evaluate(new Function(PAGE_FIGURES));
    return { total: figures.readyAt - exec, toOrigin: figures.origin - exec, page: figures };
  } finally {
    await context.close();
  }
}

const load = os.loadavg();
console.log(`load average at start: ${load.map((x) => x.toFixed(2)).join(' ')} (${os.cpus().length} cores)`);

const program = { fresh: [], again: [] };
const homes = [];
for (let i = 0; i < RUNS; i++) {
  const first = await programLaunch();
  program.fresh.push(first);
  homes.push(first.dirs.root);
  await sleep(300);
  program.again.push(await programLaunch(first.dirs.root));
  await sleep(300);
}
for (const home of homes) fs.rmSync(home, { recursive: true, force: true });

const dir = buildPage();
const { server, url } = await serve(dir);
const browser = { fresh: [], again: [] };
try {
  for (let i = 0; i < RUNS; i++) {
    const userDir = fs.mkdtempSync(path.join(os.tmpdir(), 'scrivlet-launch-'));
    try {
      browser.fresh.push(await chromiumLaunch(url, userDir));
      await sleep(300);
      browser.again.push(await chromiumLaunch(url, userDir));
      await sleep(300);
    } finally {
      fs.rmSync(userDir, { recursive: true, force: true });
    }
  }
} finally {
  server.close();
  fs.rmSync(dir, { recursive: true, force: true });
}

const total = (runs) => median(runs.map((r) => r.total));
for (const kind of ['fresh', 'again']) {
  const p = total(program[kind]);
  const c = total(browser[kind]);
  const label = kind === 'fresh' ? 'first start (fresh profile)' : 'later start (same profile) ';
  console.log(
    `launch to ready, ${label}: program ${ms(p)} ms   Chromium (headless), same page ${ms(c)} ms   ratio ${(p / c).toFixed(2)}   goal <= 0.70` +
      `   (runs: ${program[kind].map((r) => r.total.toFixed(0)).join(', ')} / ${browser[kind].map((r) => r.total.toFixed(0)).join(', ')})`,
  );
}
// Where the program's time goes (medians of the later starts), from exec: the page's navigation
// start, its document parsed, the bundle received, the bundle's modules evaluated (script), the
// start-up sequence begun, the first preview built, the first frame painted.
const steps = (runs) => {
  const m = (f) => median(runs.map(f));
  return [
    ['navigation start', m((r) => r.toOrigin)],
    ['document parsed', m((r) => r.toOrigin + r.page.domInteractive)],
    ['bundle received', m((r) => r.toOrigin + (r.page.bundleEnd ?? NaN))],
    ['modules evaluated', m((r) => r.toOrigin + r.page.script)],
    ['start-up begun', m((r) => r.toOrigin + r.page.startup)],
    ['first preview built', m((r) => r.toOrigin + r.page.preview)],
    ['first frame, ready', m((r) => r.toOrigin + r.page.ready)],
  ]
    .map(([name, t]) => `${name} ${ms(t)}`)
    .join(' |');
};
console.log(`  program from exec (ms): ${steps(program.again)}`);
// The slowest start of the program, step by step: an outlier shows where it lost its time.
const slowest = [...program.fresh, ...program.again].sort((a, b) => b.total - a.total)[0];
console.log(`  program, slowest start (ms): ${steps([slowest])}`);
console.log(`  Chromium from exec (ms): ${steps(browser.again)}`);
const sizes = fs
  .readdirSync(`${process.env.BUILD_DIR || 'build'}/page`)
  .filter((name) => /\.(js|css)$/.test(name) && !name.includes('/'))
  .filter((name) => /^(bundle|chunk|mermaid)/.test(name) || name.startsWith('lazy'))
  .map((name) => `${name} ${(fs.statSync(`${process.env.BUILD_DIR || 'build'}/page/${name}`).size / 1024).toFixed(0)} KB`);
console.log(`page scripts and sheets: ${sizes.join(', ')}`);
