import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openFailureText, openPaths, wireOpenRequests } from '../../../src/renderer/host/open_requests.js';

test('files that cannot be opened are named with the reason, told in Chinese; the rest open in order', async () => {
  const opened = [];
  const reads = [];
  const bridge = {
    readFile: async (p) => {
      reads.push(p);
      if (p.includes('missing')) throw '读取失败: No such file or directory (os error 2)';
      if (p.endsWith('/dir')) throw '读取失败: Is a directory (os error 21)';
      return 'text';
    },
  };
  const docs = { openReadNote: (p, text) => opened.push([p, text]) };
  const failures = await openPaths(['/n/a.md', '/n/missing.md', '/n/dir', '/n/b.md'], { bridge, docs });
  assert.deepEqual(opened, [['/n/a.md', 'text'], ['/n/b.md', 'text']]);
  assert.deepEqual(reads, ['/n/a.md', '/n/missing.md', '/n/dir', '/n/b.md'], 'each file is read once');
  assert.equal(
    openFailureText(failures),
    '2 个文件无法打开：「missing.md」（读取失败: 文件或文件夹不存在）、「dir」（读取失败: 这是一个文件夹，不是文件）',
  );
  assert.equal(openFailureText(failures.slice(0, 1)), '无法打开「missing.md」（读取失败: 文件或文件夹不存在）');
  assert.equal(openFailureText([]), null);
});

test('new notes asked for by later starts open after that request\'s files, each request in turn', async () => {
  const events = [];
  let deliver;
  const bridge = {
    readFile: async (p) => {
      if (p.includes('missing')) throw '读取失败: No such file or directory (os error 2)';
      return 'text';
    },
    onOpenFiles: (handler) => {
      deliver = handler;
      return () => {};
    },
  };
  const docs = {
    openReadNote: (p) => events.push(`open ${p}`),
    newFile: () => events.push('new'),
  };
  const notices = [];
  wireOpenRequests({ bridge, docs, notify: (t) => notices.push(t) });
  deliver(['/n/a.md', '/n/missing.md'], { newNotes: 2 });
  deliver([], { newNotes: 1 });
  deliver(['/n/b.md']);
  for (const end = Date.now() + 10000; events.length < 5 && Date.now() < end; ) {
    await new Promise((r) => setTimeout(r, 1));
  }
  assert.deepEqual(events, ['open /n/a.md', 'new', 'new', 'new', 'open /n/b.md']);
  assert.deepEqual(notices, ['无法打开「missing.md」（读取失败: 文件或文件夹不存在）']);
});
