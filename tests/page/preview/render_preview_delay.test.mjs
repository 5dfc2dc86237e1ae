// The preview's quiet period after the last change: the base delay for notes that render
// quickly, about one render's cost for notes that do not, within a ceiling.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { quietPeriod, PREVIEW_DELAY_MS, PREVIEW_MAX_DELAY_MS } from '../../../src/renderer/preview/preview.js';

test('quiet period follows the cost of the last render', () => {
  const cases = [
    // [last render cost in ms, quiet period]
    [0, PREVIEW_DELAY_MS],
    [undefined, PREVIEW_DELAY_MS],
    [NaN, PREVIEW_DELAY_MS],
    [40, PREVIEW_DELAY_MS],
    [90, PREVIEW_DELAY_MS],
    [400.4, 400],
    [2999, 2999],
    [60000, PREVIEW_MAX_DELAY_MS],
  ];
  for (const [cost, expected] of cases) {
    assert.equal(quietPeriod(PREVIEW_DELAY_MS, cost), expected, `cost ${cost}`);
  }
});
