import { test } from 'node:test';
import assert from 'node:assert/strict';
import { journalFailureText } from '../../../src/renderer/workspace/unsaved_work.js';

test('a failed journal write is shown with its prefix once', () => {
  const cases = [
    ['恢复记录失败: No space left on device (os error 28)', '恢复记录失败: No space left on device (os error 28)'],
    ['TypeError: x is undefined', '恢复记录失败: TypeError: x is undefined'],
  ];
  for (const [message, shown] of cases) assert.equal(journalFailureText(message), shown);
});
