// Runs work that may take tens of milliseconds in one go only when the page is quiet: idle with
// a long idle period ahead (no frame due soon) and no key or click for a moment, so that it never
// falls between the keystrokes of someone typing.
//
//   const quiet = quietIdle(window);
//   quiet.run(() => costlyStep());   // once, at the next quiet moment
//   quiet.isQuiet(deadline)          // in an idle callback of one's own

// Idle time the work asks for (an idle page gives up to 50 ms).
export const QUIET_IDLE_MS = 40;
// How long after the last key or click the page counts as busy.
export const QUIET_AFTER_INPUT_MS = 1000;

export function quietIdle(win, { idleMs = QUIET_IDLE_MS, afterInputMs = QUIET_AFTER_INPUT_MS, now = () => performance.now() } = {}) {
  let lastInput = -Infinity;
  const mark = () => {
    lastInput = now();
  };
  for (const type of ['keydown', 'pointerdown', 'wheel']) win.addEventListener?.(type, mark, { capture: true, passive: true });
  const idle = (fn) => {
    if (typeof win.requestIdleCallback === 'function') win.requestIdleCallback(fn);
    else win.setTimeout(() => fn(null), 50);
  };
  // Whether an idle period with `deadline` (null: unknown) is a quiet moment.
  const isQuiet = (deadline) => now() - lastInput >= afterInputMs && !(deadline && deadline.timeRemaining() < idleMs);
  const run = (fn) => {
    idle((deadline) => {
      const sinceInput = now() - lastInput;
      if (sinceInput < afterInputMs) win.setTimeout(() => run(fn), afterInputMs - sinceInput);
      else if (!isQuiet(deadline)) run(fn);
      else fn();
    });
  };
  return { run, isQuiet };
}
