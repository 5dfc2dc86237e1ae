import { test } from 'node:test';
import assert from 'node:assert/strict';
import { clipAddress, clipDocument, clipFailure } from '../../../src/renderer/clip/clip_document.js';

test('an article record becomes the new tab: heading, source line, body, final line feed', () => {
  const cases = [
    ['a titled page', { title: '周报', markdown: '正文' }, 'https://a.example/x',
      { text: '# 周报\n\n> 来源：https://a.example/x\n\n正文\n', name: '周报.md' }],
    ['the host fallback title', { title: '未命名', markdown: 'b' }, 'u', { text: '# 未命名\n\n> 来源：u\n\nb\n', name: '未命名.md' }],
    ['an empty title', { title: '', markdown: 'b' }, 'u', { text: '# 未命名\n\n> 来源：u\n\nb\n', name: '剪藏.md' }],
    ['a name unfit for files stays a label', { title: 'a/b: c', markdown: 'b' }, 'u', { text: '# a/b: c\n\n> 来源：u\n\nb\n', name: 'a/b: c.md' }],
    ['the trimmed address, not the record source', { title: 't', markdown: 'm', source: ' x ' }, 'x', { text: '# t\n\n> 来源：x\n\nm\n', name: 't.md' }],
    ['no record', null, 'u', null],
    ['an empty body', { title: 't', markdown: '' }, 'u', null],
    ['a body that is not text', { title: 't', markdown: 5 }, 'u', null],
  ];
  for (const [name, record, address, want] of cases) assert.deepEqual(clipDocument(record, address), want, name);
});

test('the address is trimmed and spaces alone give nothing to fetch', () => {
  assert.equal(clipAddress('  https://a.example/ \n'), 'https://a.example/');
  assert.equal(clipAddress(' \t '), '');
});

test('failures follow the prefix directly: a message when there is one, the value otherwise', () => {
  assert.equal(clipFailure('HTTP 404 Not Found'), '抓取失败：HTTP 404 Not Found');
  assert.equal(clipFailure(new Error('浏览器预览模式不支持抓取')), '抓取失败：浏览器预览模式不支持抓取');
  assert.equal(clipFailure(undefined), '抓取失败：undefined');
});

test('an article that starts with its own title does not repeat it under the note heading', () => {
  const cases = [
    // [title, markdown, body of the note]
    ['周报', '# 周报\n\n正文', '正文'],
    ['周报', '## 周报 ##\r\n正文', '正文'],
    ['周报', '# 周报（续）\n\n正文', '# 周报（续）\n\n正文'],
    ['周报', '正文\n\n# 周报', '正文\n\n# 周报'],
    ['周报', '# 周报', '# 周报'],
    ['', '# 未命名\n\n正文', '正文'],
  ];
  for (const [title, markdown, body] of cases) {
    const doc = clipDocument({ title, markdown }, 'https://x.test/a');
    assert.equal(doc.text, `# ${title || '未命名'}\n\n> 来源：https://x.test/a\n\n${body}\n`, JSON.stringify(markdown));
  }
});
