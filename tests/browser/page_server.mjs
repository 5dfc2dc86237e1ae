// Shared set-up of the browser tests: builds the page folder once, serves it from 127.0.0.1 and
// drives it in headless Chromium through playwright-core (browser-preview mode of the page).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.woff2': 'font/woff2',
};

// The host's policy for a page document without inline scripts: its base policy, read from the
// same file the host is built from, and scripts from the page itself only.
export const CSP = `${fs.readFileSync(path.join(repo, 'src/core/protocol/page_policy.txt'), 'utf8').trim()}; script-src 'self'`;

export function buildPage() {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'scrivlet-page-'));
  execFileSync(process.execPath, [path.join(repo, 'tools/build_page.mjs'), path.join(repo, 'src/renderer'), out], {
    cwd: repo,
    stdio: 'inherit',
  });
  return out;
}

// Serves `dir` on 127.0.0.1; HTML goes out under the host's content-security policy unless
// `csp` is false.
export function serve(dir, { csp = true } = {}) {
  const server = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(dir, rel);
    if (!file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    const headers = { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream' };
    if (csp && file.endsWith('.html')) headers['content-security-policy'] = CSP;
    res.writeHead(200, headers);
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({ server, url: `http://127.0.0.1:${server.address().port}/` }));
  });
}

export async function launch({ viewport = { width: 1400, height: 860 } } = {}) {
  const userDir = fs.mkdtempSync(path.join(os.tmpdir(), 'scrivlet-chromium-'));
  const context = await chromium.launchPersistentContext(userDir, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  return { context, userDir };
}

// One built page, one server and one browser for a test file; `open()` gives a fresh page whose
// local storage starts empty unless `storage` is given.
export async function startPageEnv() {
  const dir = buildPage();
  const { server, url } = await serve(dir);
  const { context, userDir } = await launch();
  const errors = [];

  async function open({ storage } = {}) {
    for (const p of context.pages()) await p.close();
    const page = await context.newPage();
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('console', (m) => {
      if (m.type() === 'error') errors.push(m.text());
    });
    await page.goto(url + 'index.html');
    await page.evaluate((s) => {
      localStorage.clear();
      if (s) for (const [k, v] of Object.entries(s)) localStorage.setItem(k, v);
    }, storage || null);
    await page.reload();
    await page.waitForFunction(() => window.__test && document.title.endsWith('松窗手账'));
    return page;
  }

  async function stop() {
    await context.close();
    server.close();
    fs.rmSync(dir, { recursive: true, force: true });
    fs.rmSync(userDir, { recursive: true, force: true });
  }

  return { url, open, stop, errors };
}

// Reloads keeping local storage, and waits for the start-up to finish again.
export async function reload(page) {
  await page.reload();
  await page.waitForFunction(() => window.__test && document.title.endsWith('松窗手账'));
}

// The tabs as the strip shows them: label, classes and tooltip.
export function stripTabs(page) {
  return page.$$eval('#tabs .tab', (tabs) =>
    tabs.map((t) => ({
      name: t.querySelector('.tab-label').textContent,
      active: t.classList.contains('active'),
      dirty: t.classList.contains('dirty'),
      title: t.title,
    })),
  );
}
