// The preview and the editor in the real host with a 1 MB note of prose, code, formulas and
// tables: the preview's full render time (render, then the next frame), and keystroke-to-frame
// latency while typing at the end of the note. Prints figures only.
import { startHost } from '../tests/host/webdriver.mjs';
import { sampleNote } from './sample_note.mjs';

const note = sampleNote;

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return { median: s[Math.floor(s.length / 2)], worst: s[s.length - 1], n: s.length };
};
const ms = (x) => x.toFixed(1).padStart(8);

// Sizes in KB; RENDER_BENCH_KB=100 gives a quick run.
const SIZES = (process.env.RENDER_BENCH_KB || '100,1000').split(',').map(Number);

const host = await startHost();
try {
  const s = host.session;
  // A render of a large note can take minutes in this web view.
  await s.cmd('POST', '/timeouts', { script: 1800000 });
  await s.waitFor('return !!(window.__test && document.title === "未命名 - 松窗手账")');
  for (const kb of SIZES) {
    const text = note(kb * 1000);
    // The editor takes the text; the render is timed on its own, then once more with every
    // formula in the cache (as while typing), each until the following frame.
    const [first, again] = await s.executeAsync(`
      const [text, done] = arguments;
      window.__test.setDoc(text);
      const timeRender = () => new Promise((resolve) => {
        const t0 = performance.now();
        window.__test.renderPreviewNow();
        const rendered = performance.now() - t0;
        requestAnimationFrame(() => setTimeout(() => resolve([rendered, performance.now() - t0]), 0));
      });
      (async () => done([await timeRender(), await timeRender()]))();
    `, [text]);
    const formulas = await s.execute('return document.querySelectorAll("#preview .katex").length');
    console.log(`${kb} KB note: ${text.length} characters, ${formulas} formulas`);
    console.log(`  preview full render, first:  ${ms(first[0])} ms (next frame ${ms(first[1])} ms)`);
    console.log(`  preview full render, cached: ${ms(again[0])} ms (next frame ${ms(again[1])} ms)`);

    // Typing at the end: one character inserted through the editor's own input path (as an
    // input method or a key press does), then the next frame. 50 ms apart, like brisk typing,
    // so the debounced preview waits until the burst ends.
    const typed = await s.executeAsync(`
      const done = arguments[0];
      window.__test.cursorToEnd();
      const before = window.__test.getDoc().length;
      const samples = [];
      const sleep = (t) => new Promise((r) => setTimeout(r, t));
      (async () => {
        await sleep(300);
        for (let i = 0; i < 40; i++) {
          const t0 = performance.now();
          document.execCommand('insertText', false, i % 2 ? '字' : 'a');
          await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
          samples.push(performance.now() - t0);
          await sleep(50);
        }
        done({ samples, added: window.__test.getDoc().length - before });
      })();
    `);
    const k = stats(typed.samples);
    console.log(`  keystroke to next frame: median ${ms(k.median)} ms, worst ${ms(k.worst)} ms over ${k.n} keys (${typed.added} characters added)`);
    // The preview renders once after the burst; wait for it before the next size.
    await s.executeAsync('const d = arguments[0]; setTimeout(() => requestAnimationFrame(() => d()), 200);');
  }
} finally {
  await host.close();
}
