// Work run at quiet moments only: never right after input, never in a short idle period.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { quietIdle, QUIET_AFTER_INPUT_MS } from '../../../src/renderer/preview/quiet_idle.js';

// A window whose idle periods, timers and clock are driven by the test.
function fakeWindow() {
  const win = {
    clock: 0,
    idles: [],
    timers: [],
    listeners: {},
    requestIdleCallback(fn) {
      this.idles.push(fn);
    },
    setTimeout(fn, ms) {
      this.timers.push({ fn, at: this.clock + ms });
    },
    addEventListener(type, fn) {
      this.listeners[type] = fn;
    },
    // Gives the next idle period, of `remaining` ms.
    idle(remaining) {
      const fn = this.idles.shift();
      fn({ timeRemaining: () => remaining, didTimeout: false });
    },
    advance(ms) {
      this.clock += ms;
      const due = this.timers.filter((t) => t.at <= this.clock);
      this.timers = this.timers.filter((t) => t.at > this.clock);
      for (const t of due) t.fn();
    },
  };
  return win;
}

test('work waits for a long idle period and for a moment without input', () => {
  const cases = [
    { name: 'a quiet page runs it at once', steps: [['idle', 49]], ran: true },
    { name: 'a short idle period is passed over', steps: [['idle', 12], ['idle', 5]], ran: false },
    { name: 'the next long one is taken', steps: [['idle', 12], ['idle', 45]], ran: true },
    { name: 'a key just pressed puts it off', steps: [['key'], ['advance', 200], ['idle', 49]], ran: false },
    {
      name: 'until the input is a second old',
      steps: [['key'], ['advance', 200], ['idle', 49], ['advance', QUIET_AFTER_INPUT_MS - 200], ['idle', 49]],
      ran: true,
    },
    {
      name: 'a key meanwhile puts it off again',
      steps: [['key'], ['advance', 200], ['idle', 49], ['advance', 500], ['key'], ['advance', 300], ['idle', 49]],
      ran: false,
    },
  ];
  for (const c of cases) {
    const win = fakeWindow();
    const quiet = quietIdle(win, { now: () => win.clock });
    let ran = 0;
    quiet.run(() => ran++);
    for (const [what, arg] of c.steps) {
      if (what === 'idle') win.idle(arg);
      if (what === 'advance') win.advance(arg);
      if (what === 'key') win.listeners.keydown();
    }
    assert.equal(ran, c.ran ? 1 : 0, c.name);
  }
});
