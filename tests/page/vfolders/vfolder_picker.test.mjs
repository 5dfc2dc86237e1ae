// The folder picker's place: below its button, above it near the window's bottom, and inside
// the window always.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pickerPlace } from '../../../src/renderer/vfolders/vfolder_picker.js';

test('the picker stays inside the window', () => {
  const view = { width: 1000, height: 700 };
  const size = { width: 240, height: 200 };
  const button = (top, left = 200) => ({ top, bottom: top + 20, left });
  const cases = [
    // [button, place]
    [button(100), { top: 124, left: 200 }],
    [button(600), { top: 396, left: 200 }],
    [button(150, 900), { top: 174, left: 754 }],
    [button(0, -30), { top: 24, left: 6 }],
  ];
  for (const [b, want] of cases) assert.deepEqual(pickerPlace(b, size, view), want, JSON.stringify(b));
  // Too tall for either side: as low as fits, its top still inside.
  assert.deepEqual(pickerPlace(button(150), { width: 240, height: 650 }, view), { top: 44, left: 200 });
  assert.deepEqual(pickerPlace(button(150), { width: 240, height: 900 }, view), { top: 6, left: 200 });
});
