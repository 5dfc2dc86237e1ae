// The shared start and end of two versions of an editor document, found from its leaves, against
// the same lengths found by comparing the two texts character by character.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Text } from '@codemirror/state';
import { sharedEnds } from '../../../src/renderer/preview/shared_ends.js';

// The longest shared start, then the longest shared end of what is left.
function byText(a, b) {
  const min = Math.min(a.length, b.length);
  let prefix = 0;
  while (prefix < min && a[prefix] === b[prefix]) prefix++;
  let suffix = 0;
  while (suffix < min - prefix && a[a.length - 1 - suffix] === b[b.length - 1 - suffix]) suffix++;
  return { prefix, suffix };
}

const doc = (text) => Text.of(text.split('\n'));
// About 3,000 lines: a tree of several levels.
const LONG = Array.from({ length: 3000 }, (_, i) => (i % 7 === 0 ? '' : `第 ${i} 行 line ${i % 13}`)).join('\n');

test('edits anywhere in a long document share what a text comparison shares', () => {
  const base = doc(LONG);
  const mid = Math.floor(LONG.length / 2);
  const cases = [
    ['one character typed in the middle', (d) => d.replace(mid, mid, doc('x'))],
    ['a character deleted at the start', (d) => d.replace(0, 1, Text.empty)],
    ['a line break typed at the end', (d) => d.replace(d.length, d.length, doc('\n'))],
    ['the last character deleted', (d) => d.replace(d.length - 1, d.length, Text.empty)],
    ['a thousand lines pasted (leaves split)', (d) => d.replace(mid, mid, doc(LONG.slice(0, 30000)))],
    ['most of the note deleted', (d) => d.replace(100, d.length - 100, Text.empty)],
    ['a repeated run typed next to itself', (d) => d.replace(9, 9, doc(LONG.slice(0, 9)))],
    ['the same text in a new document', () => doc(LONG)],
    ['a different note', () => doc('另一篇笔记\n\n完全不同。')],
    ['an empty note', () => Text.empty],
    ['two edits far apart', (d) => d.replace(d.length - 5, d.length - 5, doc('尾')).replace(5, 5, doc('头'))],
  ];
  for (const [name, change] of cases) {
    const next = change(base);
    assert.deepEqual(sharedEnds(base, next), byText(LONG, next.toString()), name);
    assert.deepEqual(sharedEnds(next, base), byText(next.toString(), LONG), `${name}, the other way`);
  }
  assert.deepEqual(sharedEnds(base, base), { prefix: base.length, suffix: 0 });
});

test('a run of random edits keeps agreeing with the text comparison', () => {
  let s = 12345;
  const rnd = () => ((s = (s * 1664525 + 1013904223) >>> 0) / 2 ** 32);
  let d = doc(LONG);
  for (let step = 0; step < 200; step++) {
    const from = Math.floor(rnd() * d.length);
    const to = Math.min(d.length, from + Math.floor(rnd() * (rnd() < 0.1 ? 5000 : 20)));
    const insert = rnd() < 0.5 ? '' : ['x', '\n', '\n\n字', LONG.slice(from, from + 2000)][Math.floor(rnd() * 4)];
    const next = d.replace(from, to, doc(insert));
    assert.deepEqual(sharedEnds(d, next), byText(d.toString(), next.toString()), `step ${step}`);
    d = next;
  }
});
