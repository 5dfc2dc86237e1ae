import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openFailureText, openPaths } from '../../../src/renderer/host/open_requests.js';

test('files that cannot be opened are named with the reason, told in Chinese; the rest open in order', async () => {
  const opened = [];
  const bridge = {
    readFile: async (p) => {
      if (p.includes('missing')) throw '读取失败: No such file or directory (os error 2)';
      if (p.endsWith('/dir')) throw '读取失败: Is a directory (os error 21)';
      return 'text';
    },
  };
  const docs = { openFileByPath: async (p) => opened.push(p) };
  const failures = await openPaths(['/n/a.md', '/n/missing.md', '/n/dir', '/n/b.md'], { bridge, docs });
  assert.deepEqual(opened, ['/n/a.md', '/n/b.md']);
  assert.equal(
    openFailureText(failures),
    '2 个文件无法打开：「missing.md」（读取失败: 文件或文件夹不存在）、「dir」（读取失败: 这是一个文件夹，不是文件）',
  );
  assert.equal(openFailureText(failures.slice(0, 1)), '无法打开「missing.md」（读取失败: 文件或文件夹不存在）');
  assert.equal(openFailureText([]), null);
});
