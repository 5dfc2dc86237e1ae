// Large notes in the real host under Xvfb, typed into with real key events through WebDriver:
//   - keystroke to the next painted frame at the end of a 1 MB note, edit and split mode;
//   - the changed block painted in the preview after a one-line change and a pause;
//   - the first full preview of 1 MB: first paint of the visible part and the longest frame gap
//     while the rest is put in (and typing goes on);
//   - a 10 MB note: opening, scrolling and typing;
//   - a note of one long paragraph (single line breaks only): its first preview, and typing.
// (Launch to ready is in launch.bench.mjs.)
// Each figure is printed next to a reference measured in the same run. Prints figures only.
import { startHost } from '../tests/host/webdriver.mjs';
import { sampleNote } from './sample_note.mjs';

const note = (bytes) => sampleNote(bytes) + '结尾的一行。\n';

const pct = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(s.length * p))];
};
const ms = (x) => (x == null ? '     n/a' : x.toFixed(1).padStart(8));

// Installs the page-side recorders once: every key press gets the time from its event to the
// frame after it was handled.
const RECORDER = `
  if (!window.__bench) {
    window.__bench = { keys: [] };
    const paintAfter = (t0, sink) =>
      requestAnimationFrame(() => setTimeout(() => sink.push(performance.now() - t0), 0));
    window.addEventListener('keydown', (e) => paintAfter(e.timeStamp, window.__bench.keys), true);
  }
  window.__bench.keys = [];
`;

const host = await startHost();
const s = host.session;
const keyboard = (keys, gapMs) => {
  const actions = [];
  for (const value of keys) {
    actions.push({ type: 'keyDown', value }, { type: 'keyUp', value }, { type: 'pause', duration: gapMs });
  }
  return s.actions([{ type: 'key', id: 'keyboard', actions }]);
};

// Presses `count` keys at the end of the note in `mode`; answers the p95 key-to-frame time.
async function typingP95(mode, count = 120) {
  await s.execute(`window.__test.setMode(arguments[0]); window.__test.cursorToEnd(); ${RECORDER}`, [mode]);
  await s.executeAsync('const d = arguments[0]; setTimeout(d, 400);');
  await keyboard(Array.from({ length: count }, (_, i) => (i % 2 ? 'b' : 'a')), 60);
  await s.executeAsync('const d = arguments[0]; setTimeout(d, 300);');
  const keys = await s.execute('return window.__bench.keys');
  return { p95: pct(keys, 0.95), median: pct(keys, 0.5), n: keys.length };
}

// In split mode: one character typed at the end, then a pause; answers the time from the key
// to the frame after the preview showed the change.
async function previewAfterChange() {
  await s.execute(`window.__test.setMode('split'); window.__test.cursorToEnd(); ${RECORDER}`);
  const samples = [];
  for (let i = 0; i < 5; i++) {
    await s.executeAsync('const d = arguments[0]; setTimeout(d, 500);');
    const key = i % 2 ? '字' : 'x';
    // The last paragraph shows the typed key: other blocks may still be going in meanwhile.
    await s.execute(`
      const preview = document.getElementById('preview');
      const doc = window.__test.getDoc();
      const expect = doc.slice(doc.lastIndexOf('\\n') + 1) + arguments[0];
      window.__bench.change = null;
      window.__bench.keyAt = null;
      window.addEventListener('keydown', (e) => { window.__bench.keyAt = e.timeStamp; }, { capture: true, once: true });
      const observer = new MutationObserver(() => {
        const last = preview.lastElementChild;
        if (!last || !last.textContent.trimEnd().endsWith(expect)) return;
        observer.disconnect();
        const at = window.__bench.keyAt;
        requestAnimationFrame(() => setTimeout(() => { window.__bench.change = performance.now() - at; }, 0));
      });
      observer.observe(preview, { childList: true });
    `, [key]);
    await keyboard([key], 0);
    await s.waitFor('return window.__bench.change !== null', [], 20000);
    samples.push(await s.execute('return window.__bench.change'));
  }
  return { median: pct(samples, 0.5), worst: Math.max(...samples) };
}

// Puts `text` in while the preview is hidden, then shows the preview: the time to the frame
// after its first slice, to the whole note, and the longest gap between frames meanwhile, with
// keys typed during the render.
async function firstPreview(text) {
  await s.execute(`window.__test.setMode('edit'); window.__test.setDoc(arguments[0]); window.__test.cursorToEnd(); ${RECORDER}`, [text]);
  await s.executeAsync('const d = arguments[0]; setTimeout(d, 600);');
  await s.execute(`
    const b = window.__bench;
    b.first = null; b.done = null; b.gap = 0; b.stop = false;
    const preview = document.getElementById('preview');
    const t0 = performance.now();
    const observer = new MutationObserver(() => {
      observer.disconnect();
      requestAnimationFrame(() => setTimeout(() => { b.first = performance.now() - t0; }, 0));
    });
    observer.observe(preview, { childList: true });
    let last = t0;
    const frame = (t) => {
      b.gap = Math.max(b.gap, t - last);
      last = t;
      if (b.done === null && !b.stop) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    window.__test.setMode('split');
    // The mode change reaches the preview once the change is reported (a microtask later).
    setTimeout(() => window.__test.previewSettled().then(() => { b.done = performance.now() - t0; }), 0);
  `);
  await keyboard(Array.from({ length: 20 }, () => 'k'), 40);
  // Watched for at most WINDOW_MS; hiding the preview then stops the rest of the work.
  try {
    await s.waitFor('return window.__bench.done !== null', [], WINDOW_MS);
  } catch {
    // Not finished in the window: reported as such.
  }
  const result = await s.execute('const b = window.__bench; b.stop = true; return { first: b.first, done: b.done, gap: b.gap, keys: b.keys, blocks: document.getElementById("preview").childElementCount };');
  await s.execute("window.__test.setMode('edit')");
  return result;
}

// How long a first preview is watched.
const WINDOW_MS = Number(process.env.LARGE_NOTE_WINDOW_MS || 15000);

const stage = (name) => console.error(`[${new Date().toISOString().slice(11, 19)}] ${name}`);
try {
  await s.cmd('POST', '/timeouts', { script: 1800000 });
  await s.waitFor('return !!(window.__test && document.title === "未命名 - 松窗手账")');
  await s.execute('window.__test.setDoc("开始\\n")');

  // References: the same measures on a nearly empty note.
  stage('references');
  const emptyEdit = await typingP95('edit');
  const emptySplit = await typingP95('split');
  const emptyPreview = await previewAfterChange();

  const mb = note(1_000_000);
  const hundred = note(100_000);
  stage('first preview, 100 KB');
  const first100 = await firstPreview(hundred);
  stage('first preview, 1 MB');
  const first = await firstPreview(mb);
  stage('typing, 1 MB');
  const edit = await typingP95('edit');
  const split = await typingP95('split');
  stage('preview after a change, 1 MB');
  const change = await previewAfterChange();

  console.log(`1 MB note: ${mb.length} characters (reference: a one-line note, or 100 KB where stated)`);
  console.log(`  keystroke to frame, edit,  p95: ${ms(edit.p95)} ms  (median ${ms(edit.median)}, n=${edit.n})   reference ${ms(emptyEdit.p95)} ms   goal <= 16.7`);
  console.log(`  keystroke to frame, split, p95: ${ms(split.p95)} ms  (median ${ms(split.median)}, n=${split.n})   reference ${ms(emptySplit.p95)} ms   goal <= 25${first.done === null ? '  (the first preview still being put in)' : ''}`);
  console.log(`  key to changed block painted:   ${ms(change.median)} ms  (worst ${ms(change.worst)})   reference ${ms(emptyPreview.median)} ms   goal <= 150 after the pause`);
  console.log(`  first preview, visible part:    ${ms(first.first)} ms   reference (100 KB) ${ms(first100.first)} ms   goal <= 1500`);
  const whole = (r) => (r.done === null ? `not yet after ${WINDOW_MS} ms (${r.blocks} elements in)` : `${ms(r.done)} ms`);
  console.log(`  first preview, whole note:      ${whole(first)}   reference (100 KB) ${whole(first100)}`);
  console.log(`  longest frame gap meanwhile:    ${ms(first.gap)} ms   reference (100 KB) ${ms(first100.gap)} ms   goal <= 50`);
  console.log(`  keys typed meanwhile, p95:      ${ms(pct(first.keys, 0.95))} ms   (worst ${ms(Math.max(...first.keys))}, n=${first.keys.length})`);

  // 10 MB: put in while split, scrolled through and typed into.
  stage('10 MB');
  const ten = note(10_000_000);
  const open10 = await s.executeAsync(`
    const [text, done] = arguments;
    window.__test.setMode('split');
    const t0 = performance.now();
    window.__test.setDoc(text);
    const handled = performance.now() - t0;
    requestAnimationFrame(() => setTimeout(() => done({ handled, frame: performance.now() - t0 }), 0));
  `, [ten]);
  // From a render asked for at once (a new text of 10 MB) to the frame after the preview shows
  // the view.
  const firstPaint10 = await s.executeAsync(`
    const [text, done] = arguments;
    const t0 = performance.now();
    window.__test.setDoc(text);
    window.__test.renderPreviewNow();
    window.__test.previewSettled().then(() => requestAnimationFrame(() => setTimeout(() => done(performance.now() - t0), 0)));
  `, [ten.replace('第 0 节', '第 〇 节')]);
  // Scrolled and typed into in edit mode: the preview, hidden, stops putting the note in.
  await s.execute("window.__test.setMode('edit')");
  const scroll10 = await s.executeAsync(`
    const done = arguments[0];
    const scroller = document.querySelector('.cm-scroller');
    const gaps = [];
    let i = 0;
    const step = () => {
      const t0 = performance.now();
      scroller.scrollTop = (scroller.scrollHeight * i) / 20;
      requestAnimationFrame(() => setTimeout(() => {
        gaps.push(performance.now() - t0);
        if (++i <= 20) step(); else done(gaps);
      }, 0));
    };
    step();
  `);
  const type10 = await typingP95('edit', 30);
  const blocks10 = await s.execute('return document.getElementById("preview").childElementCount');
  console.log(`10 MB note: ${ten.length} characters`);
  console.log(`  put in, handled / next frame:   ${ms(open10.handled)} / ${ms(open10.frame)} ms`);
  console.log(`  put in and previewed, at once:  ${ms(firstPaint10)} ms   reference (1 MB) ${ms(first.first)} ms`);
  console.log(`  scrolling, worst frame:         ${ms(Math.max(...scroll10))} ms over ${scroll10.length} jumps`);
  console.log(`  typing, edit, p95:              ${ms(type10.p95)} ms   (median ${ms(type10.median)}, n=${type10.n})   reference (1 MB) ${ms(edit.p95)} ms`);
  console.log(`  preview elements put in before it was hidden: ${blocks10}`);

  // A note written with single line breaks only: one paragraph, which the preview cuts at line
  // breaks; then typed into at its end.
  stage('one paragraph');
  const lines = (bytes) =>
    Array.from({ length: Math.ceil(bytes / 48) }, (_, i) => `第 ${i} 行，松风入窗，**字句**生花，\`代码\` 在行内。`).join('\n') +
    '\n结尾的一行。'; // (plain, for previewAfterChange to find in the preview)
  const para100 = await firstPreview(lines(100_000));
  const para1 = await firstPreview(lines(1_000_000));
  const paraEdit = await typingP95('edit');
  const paraSplit = await typingP95('split');
  const paraChange = await previewAfterChange();
  console.log('one paragraph of single line breaks (reference: the notes above, with blank lines)');
  console.log(`  first preview, whole, 100 KB:   ${whole(para100)}   reference ${whole(first100)}`);
  console.log(`  first preview, whole, 1 MB:     ${whole(para1)}   reference ${whole(first)}`);
  console.log(`  longest frame gap, 1 MB:        ${ms(para1.gap)} ms`);
  console.log(`  keystroke to frame, edit,  p95: ${ms(paraEdit.p95)} ms  (median ${ms(paraEdit.median)}, n=${paraEdit.n})   reference ${ms(edit.p95)} ms`);
  console.log(`  keystroke to frame, split, p95: ${ms(paraSplit.p95)} ms  (median ${ms(paraSplit.median)}, n=${paraSplit.n})   reference ${ms(split.p95)} ms`);
  console.log(`  key to changed block painted:   ${ms(paraChange.median)} ms  (worst ${ms(paraChange.worst)})   reference ${ms(change.median)} ms`);
} finally {
  await host.close();
}
