// What a crash costs: the real program is killed at random moments while keys are typed into
// three notes in turn, started again, and what comes back is compared with what was typed.
// Prints, per kill, the characters lost in each tab (typed but not restored), how many of those
// were typed in the last second before the kill, and the tabs unsaved for more than a second
// that did not come back at all. Figures only. Needs a display: run under xvfb-run (make bench
// does). KILLS sets the number of kills (default 8), SEED the random sequence.
import fs from 'node:fs';
import path from 'node:path';
import { startHost, stopHostProcesses } from '../tests/host/webdriver.mjs';

const KILLS = Number(process.env.KILLS ?? 8);
let seed = Number(process.env.SEED ?? 29) >>> 0;
const random = () => {
  seed = (seed + 0x6d2b79f5) >>> 0;
  let t = Math.imul(seed ^ (seed >>> 15), seed | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const LETTERS = 'abcdefghijklmnopqrstuvwxyz';
const BASE = 'on disk\n';

async function start(home) {
  const host = await startHost(home ? { home } : {});
  await host.session.waitFor('return !!(window.__test && window.__test.recovery)');
  return host;
}

const openNote = (host, p) =>
  host.session.executeAsync('const done = arguments[1]; window.__test.openFileByPath(arguments[0]).then(done, () => done(false));', [p]);

// Types `text` at the end of the note at `p`; answers when the keys have been delivered.
async function typeInto(host, p, text) {
  await openNote(host, p);
  await host.session.execute('window.__test.cursorToEnd()');
  const actions = [];
  for (const ch of text) actions.push({ type: 'keyDown', value: ch }, { type: 'keyUp', value: ch });
  await host.session.actions([{ type: 'key', id: 'kb', actions }]);
}

function commonPrefix(a, b) {
  let i = 0;
  while (i < a.length && i < b.length && a[i] === b[i]) i++;
  return i;
}

const rows = [];
for (let k = 0; k < KILLS; k++) {
  const first = await start();
  const home = first.dirs.root;
  const dir = fs.mkdtempSync(path.join(first.dirs.tmp, 'kill-'));
  const notes = ['一.md', '二.md', '三.md'].map((n) => path.join(dir, n));
  const typed = new Map(); // path -> [{ ch, at }]
  for (const n of notes) {
    fs.writeFileSync(n, BASE);
    typed.set(n, []);
  }
  // Typing for a random 2 to 8 s, a burst of a few keys into one note, then the next.
  const until = Date.now() + 2000 + random() * 6000;
  while (Date.now() < until) {
    const note = notes[Math.floor(random() * notes.length)];
    const burst = Array.from({ length: 1 + Math.floor(random() * 6) }, () => LETTERS[Math.floor(random() * 26)]).join('');
    await typeInto(first, note, burst);
    const at = Date.now();
    for (const ch of burst) typed.get(note).push({ ch, at });
  }
  const killedAt = Date.now();
  await stopHostProcesses(first.dirs.config, 0);
  await first.close();

  const second = await start(home);
  // The notice comes once the journal is read; nothing to restore leaves it empty.
  await second.session.waitFor('return window.__test.recovery.notice() !== ""', [], 10_000).catch(() => null);
  const tabs = await second.session.execute('return window.__test.recovery.tabs()');
  await second.close();
  fs.rmSync(home, { recursive: true, force: true });

  let lost = 0;
  let lostRecent = 0;
  let typedAll = 0;
  let missing = 0;
  for (const n of notes) {
    const keys = typed.get(n);
    if (keys.length === 0) continue;
    typedAll += keys.length;
    const expected = BASE + keys.map((key) => key.ch).join('');
    const tab = tabs.find((t) => t.path === n && t.dirty);
    if (!tab) {
      if (killedAt - keys[0].at > 1000) missing++;
      lost += keys.length;
      lostRecent += keys.filter((key) => killedAt - key.at <= 1000).length;
      continue;
    }
    const kept = Math.max(0, commonPrefix(tab.doc, expected) - BASE.length);
    lost += keys.length - kept;
    lostRecent += keys.slice(kept).filter((key) => killedAt - key.at <= 1000).length;
  }
  rows.push({ typedAll, lost, lostRecent, missing });
  console.log(`kill ${k + 1}: typed ${typedAll}, lost ${lost} (${lostRecent} of them in the last second), unsaved tabs older than 1 s not restored: ${missing}`);
  await sleep(200);
}

const sum = (key) => rows.reduce((n, r) => n + r[key], 0);
const lostSorted = rows.map((r) => r.lost).sort((a, b) => a - b);
console.log(`kills: ${rows.length}`);
console.log(`characters typed: ${sum('typedAll')}, lost: ${sum('lost')} (${sum('lostRecent')} of them typed in the last second before a kill)`);
console.log(`characters lost per kill: median ${lostSorted[Math.floor(lostSorted.length / 2)] ?? 0}, most ${lostSorted.at(-1) ?? 0}`);
console.log(`unsaved tabs older than 1 s not restored: ${sum('missing')}`);
