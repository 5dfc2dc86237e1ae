// The recovery journal's cost on a 1 MB note in the real host: the time per keystroke with the
// journal on and off (the journal only restarts a timer while typing), and what one flush of the
// note's entry costs the page thread and takes until the entry is on disk. Needs a display: run
// under xvfb-run (make bench does).
import { startHost } from '../tests/host/webdriver.mjs';

const host = await startHost();
try {
  const s = host.session;
  await s.waitFor('return !!(window.__test && window.__test.recovery)');
  const line = '松窗手账 — a line of a long note with some **Markdown** in it.\n';
  const note = line.repeat(Math.ceil((1024 * 1024) / line.length));
  await s.execute('window.__test.setMode("edit"); window.__test.setDoc(arguments[0])', [note]);
  await s.executeAsync('window.__test.recovery.flush().then(arguments[0])');

  const keystrokes = 10;
  const rounds = 1;
  const best = { off: Infinity, on: Infinity };
  for (let r = 0; r < rounds; r++) {
    for (const mode of ['off', 'on']) {
      const ms = await s.executeAsync(
        'const [n, on, done] = arguments; window.__test.recovery.typeAtEnd(n, on).then(done);',
        [keystrokes, mode === 'on'],
      );
      best[mode] = Math.min(best[mode], ms);
    }
  }
  const flushes = [];
  for (let r = 0; r < 3; r++) {
    flushes.push(await s.executeAsync('window.__test.recovery.timeFlush().then(arguments[0])'));
  }
  const min = (i) => Math.min(...flushes.map((f) => f[i]));
  console.log(`note: ${(note.length / 1048576).toFixed(2)} M characters`);
  console.log(`keystroke, journal off: ${best.off.toFixed(3)} ms (best mean of ${keystrokes} x ${rounds})`);
  console.log(`keystroke, journal on:  ${best.on.toFixed(3)} ms`);
  console.log(`journal's share per keystroke: ${(best.on - best.off).toFixed(3)} ms`);
  console.log(`one flush of the note's entry: ${min(0).toFixed(1)} ms longest hold-up of the page thread, ${min(1).toFixed(1)} ms until on disk (best of 3)`);
} finally {
  await host.close();
}
