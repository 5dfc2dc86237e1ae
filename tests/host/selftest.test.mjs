// The self-test mode in the real host: started with "--selftest", the page writes its report into
// the host's temporary folder; started without it, nothing is written.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startHost } from './webdriver.mjs';

const REPORT = 'dbe-selftest.json';
const PROBE = 'dbe-ipc-probe.txt';
const MEMBERS = [
  'ok', 'title', 'inHost', 'theme', 'mode', 'layout', 'treeRows', 'treeNames', 'tabs', 'previewLen',
  'statLines', 'statWords', 'cssApplied', 'editbar', 'ua', 'ipcListDir', 'ipcRoundTrip', 'render', 'timestamp',
];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitForFile(file, timeoutMs) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    // The page writes the whole report in one command; a half-written file is not expected, but
    // an unparsable one is retried rather than failed at once.
    if (fs.existsSync(file)) {
      try {
        return { text: fs.readFileSync(file, 'utf8'), report: JSON.parse(fs.readFileSync(file, 'utf8')) };
      } catch {
        /* not complete yet */
      }
    }
    await sleep(200);
  }
  return null;
}

test('with --selftest the report lands in the host temporary folder', async () => {
  const host = await startHost({ args: ['--selftest'] });
  try {
    const found = await waitForFile(path.join(host.dirs.tmp, REPORT), 20000);
    assert.ok(found, 'no report in the temporary folder');
    const { text, report } = found;
    assert.deepEqual(Object.keys(report), MEMBERS);
    assert.ok(text.startsWith('{\n  "ok": true,\n  "title": '), 'two-space indentation');
    assert.equal(report.ok, true);
    assert.equal(report.inHost, true);
    assert.equal(report.ipcRoundTrip, 'OK');
    assert.deepEqual(report.render, { h1: 1, table: 1, mark: 1 });
    assert.equal(typeof report.ipcListDir, 'number', `ipcListDir ${report.ipcListDir}`);
    assert.ok(report.ipcListDir > 0);
    assert.deepEqual([report.theme, report.mode, report.tabs], ['light', 'split', 1]);
    assert.ok(report.layout.editor.w > 0 && report.layout.preview.w > 0, JSON.stringify(report.layout));
    assert.match(report.timestamp, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    // The probe stays beside the report.
    assert.match(fs.readFileSync(path.join(host.dirs.tmp, PROBE), 'utf8'), /^probe-\d+$/);
    // The page keeps running with the probe document in its unsaved tab.
    const state = await host.session.execute(
      'return [window.__test.getDoc(), window.__test.getTabs()[0].dirty, document.querySelectorAll("#preview mark").length]',
    );
    assert.deepEqual(state, ['# 自检\n\n| A | B |\n| --- | --- |\n| 1 | 2 |\n\n==高亮==\n', true, 1]);
  } finally {
    await host.close();
  }
});

test('without --selftest nothing is written', async () => {
  const host = await startHost();
  try {
    await host.session.waitFor('return !!window.__test');
    // The report would come 4 s after start.
    await sleep(5500);
    assert.deepEqual(fs.readdirSync(host.dirs.tmp).filter((n) => n === REPORT || n === PROBE), []);
  } finally {
    await host.close();
  }
});
