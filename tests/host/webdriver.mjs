// Drives the real scrivlet executable through WebKitWebDriver (W3C WebDriver over HTTP).
// Each host gets its own XDG folders and temporary folder, so tests never share state.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

export const HOST_BIN = process.env.SCRIVLET_BIN || path.resolve('build/scrivlet');

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.unref();
    srv.on('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export class WebDriverError extends Error {}

// Host processes started for one test are known by the private config folder in their
// environment. A host that outlives its session would keep the test runner waiting on its
// inherited output, so it is asked to end and, failing that, killed.
export function hostPids(configDir) {
  const marker = `XDG_CONFIG_HOME=${configDir}\0`;
  const pids = [];
  for (const pid of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(pid) || Number(pid) === process.pid) continue;
    try {
      if (fs.readFileSync(`/proc/${pid}/environ`, 'latin1').includes(marker)) pids.push(Number(pid));
    } catch {
      /* gone or not ours */
    }
  }
  return pids;
}

export async function stopHostProcesses(configDir, graceMs = 3000) {
  const start = Date.now();
  const end = start + graceMs;
  let signalled = false;
  for (;;) {
    const pids = hostPids(configDir);
    if (pids.length === 0) return;
    if (Date.now() > end) {
      for (const pid of pids) {
        try {
          process.kill(pid, 'SIGKILL');
        } catch {
          /* already gone */
        }
      }
      return;
    }
    if (!signalled && Date.now() > start + 1000) {
      for (const pid of pids) {
        try {
          process.kill(pid, 'SIGTERM');
        } catch {
          /* already gone */
        }
      }
      signalled = true;
    }
    await sleep(100);
  }
}

class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  async cmd(method, route, body) {
    const res = await fetch(`${this.base}/session/${this.id}${route}`, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await res.json();
    if (!res.ok) throw new WebDriverError(`${route}: ${JSON.stringify(json.value)}`);
    return json.value;
  }

  // Runs `script` (a function body) in the page with `args` and answers its value.
  execute(script, args = []) {
    return this.cmd('POST', '/execute/sync', { script, args });
  }

  // Runs a function body whose last argument is the callback to answer with.
  executeAsync(script, args = []) {
    return this.cmd('POST', '/execute/async', { script, args });
  }

  // Calls window.scrivletHost.invoke and answers {ok, value}; failures arrive as values.
  invoke(name, args) {
    return this.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.scrivletHost.invoke(arguments[0], arguments[1])
         .then((value) => done({ ok: true, value }), (value) => done({ ok: false, value }));`,
      [name, args],
    );
  }

  // Calls window.scrivletShell.<dotted name>(...args) (say "window.setTitle") and answers
  // {ok, value}; failures arrive as values.
  shell(name, ...args) {
    return this.executeAsync(
      `const done = arguments[arguments.length - 1];
       const parts = arguments[0].split('.');
       const owner = parts.slice(0, -1).reduce((o, k) => o[k], window.scrivletShell);
       Promise.resolve()
         .then(() => owner[parts.at(-1)](...arguments[1]))
         .then((value) => done({ ok: true, value }), (value) => done({ ok: false, value: String(value) }));`,
      [name, args],
    );
  }

  url() {
    return this.cmd('GET', '/url');
  }
  title() {
    return this.cmd('GET', '/title');
  }
  navigate(url) {
    return this.cmd('POST', '/url', { url });
  }
  async findElement(css) {
    const v = await this.cmd('POST', '/element', { using: 'css selector', value: css });
    return Object.values(v)[0];
  }
  click(elementId) {
    return this.cmd('POST', `/element/${elementId}/click`, {});
  }
  sendKeys(elementId, text) {
    return this.cmd('POST', `/element/${elementId}/value`, { text });
  }
  actions(actions) {
    return this.cmd('POST', '/actions', { actions });
  }
  windowRect() {
    return this.cmd('GET', '/window/rect');
  }
  // Ctrl+key as real key events.
  pressCtrl(key) {
    const CTRL = '\uE009';
    return this.actions([
      {
        type: 'key',
        id: 'keyboard',
        actions: [
          { type: 'keyDown', value: CTRL },
          { type: 'keyDown', value: key },
          { type: 'keyUp', value: key },
          { type: 'keyUp', value: CTRL },
        ],
      },
    ]);
  }
  // Opens a note by path in a tab the way a user's open does; answers "ERR …" on failure.
  openNote(path) {
    return this.executeAsync(
      'const done = arguments[1]; window.__test.openFileByPath(arguments[0]).then(done, (e) => done("ERR " + e));',
      [path],
    );
  }
  async screenshot(file) {
    const b64 = await this.cmd('GET', '/screenshot');
    fs.writeFileSync(file, Buffer.from(b64, 'base64'));
  }

  // Polls `script` until it answers a truthy value; answers that value. The deadline is generous:
  // it only bounds a test that is failing, and a busy machine may take long to get there.
  async waitFor(script, args = [], timeoutMs = 30000) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const v = await this.execute(script, args).catch(() => undefined);
      if (v) return v;
      if (Date.now() > end) throw new WebDriverError(`timed out waiting for: ${script}`);
      await sleep(100);
    }
  }
}

// Runs `check` (an async function that throws while what it checks does not hold yet) until it
// passes, and answers what it answered; after `timeoutMs` its last error is thrown. For states
// that settle a moment after an action (a window's size, a scroll position, a reload).
export async function eventually(check, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    try {
      return await check();
    } catch (e) {
      if (Date.now() > end) throw e;
    }
    await sleep(100);
  }
}

// Starts WebKitWebDriver and a host session. Options: args (extra host arguments), env,
// home (reuse the XDG folders of an earlier host, to test what persists), binary (another copy
// of the program than HOST_BIN).
export async function startHost({ args = [], env = {}, home, binary = HOST_BIN } = {}) {
  const root = home || fs.mkdtempSync(path.join(os.tmpdir(), 'scrivlet-host-'));
  const dirs = {
    root,
    config: path.join(root, 'config'),
    data: path.join(root, 'data'),
    cache: path.join(root, 'cache'),
    tmp: path.join(root, 'tmp'),
  };
  for (const d of [dirs.config, dirs.data, dirs.cache, dirs.tmp]) fs.mkdirSync(d, { recursive: true });

  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: {
      ...process.env,
      XDG_CONFIG_HOME: dirs.config,
      XDG_DATA_HOME: dirs.data,
      XDG_CACHE_HOME: dirs.cache,
      TMPDIR: dirs.tmp,
      WEBKIT_DISABLE_DMABUF_RENDERER: '1',
      WEBKIT_DISABLE_COMPOSITING_MODE: '1',
      LIBGL_ALWAYS_SOFTWARE: '1',
      ...env,
    },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let driverLog = '';
  driver.stderr.on('data', (d) => (driverLog += d));

  const base = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + 60000;
  for (;;) {
    try {
      const r = await fetch(`${base}/status`);
      if (r.ok) break;
    } catch {
      /* not listening yet */
    }
    if (Date.now() > deadline) {
      driver.kill();
      throw new WebDriverError(`WebKitWebDriver did not start: ${driverLog}`);
    }
    await sleep(100);
  }

  const res = await fetch(`${base}/session`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] },
        },
      },
    }),
  });
  const json = await res.json();
  if (!res.ok) {
    driver.kill();
    throw new WebDriverError(`session not created: ${JSON.stringify(json.value)} ${driverLog}`);
  }
  const session = new Session(base, json.value.sessionId);
  // The page loads from the asset table; wait until its script ran.
  await session.waitFor('return document.readyState === "complete" && !!window.scrivletHost');

  const close = async () => {
    await fetch(`${base}/session/${session.id}`, { method: 'DELETE' }).catch(() => {});
    driver.kill();
    await stopHostProcesses(dirs.config);
  };
  return { session, dirs, close, driverLog: () => driverLog };
}
