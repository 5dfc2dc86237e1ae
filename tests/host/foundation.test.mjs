// The real host under Xvfb: the page comes from the asset table under its content-security
// policy, and host commands round-trip through the injected command object.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startHost } from './webdriver.mjs';

let host;
before(async () => {
  host = await startHost();
});
after(async () => {
  await host?.close();
});

test('the page loads from the asset table', async () => {
  const url = await host.session.url();
  assert.equal(url, 'scrivlet://localhost/index.html');
  const scripts = await host.session.execute(
    'return [...document.scripts].map((s) => s.getAttribute("src"))',
  );
  assert.deepEqual(scripts, ['bundle.js']);
});

test('list_dir, write_text and read_text round-trip through the command object', async () => {
  const dir = fs.mkdtempSync(path.join(host.dirs.tmp, 'notes-'));
  fs.writeFileSync(path.join(dir, 'b.md'), 'b');
  fs.mkdirSync(path.join(dir, 'Alpha'));
  const listed = await host.session.invoke('list_dir', { path: dir });
  assert.deepEqual(listed, {
    ok: true,
    value: [
      { name: 'Alpha', path: `${dir}/Alpha`, is_dir: true },
      { name: 'b.md', path: `${dir}/b.md`, is_dir: false },
    ],
  });
  const note = path.join(dir, 'new', '笔记.md');
  assert.deepEqual(await host.session.invoke('write_text', { path: note, content: '# 你好\r\n' }), {
    ok: true,
    value: null,
  });
  assert.equal(fs.readFileSync(note, 'utf8'), '# 你好\r\n');
  assert.deepEqual(await host.session.invoke('read_text', { path: note }), {
    ok: true,
    value: '# 你好\r\n',
  });
});

test('text answers keep every character, NUL and astral ones included', async () => {
  const file = path.join(host.dirs.tmp, 'odd.md');
  const text = 'a\u0000b 😀 中文\r\n\uFEFF"quote" \\ end';
  fs.writeFileSync(file, text);
  assert.deepEqual(await host.session.invoke('read_text', { path: file }), { ok: true, value: text });
  assert.deepEqual(await host.session.invoke('read_file_base64', { path: file }), {
    ok: true,
    value: Buffer.from(text).toString('base64'),
  });
});

test('failures arrive as plain strings', async () => {
  const cases = [
    ['read_text', { path: '/nonexistent/x.md' }, '读取失败: No such file or directory (os error 2)'],
    ['read_text', {}, 'invalid args `path` for command `read_text`: command read_text missing required key path'],
    ['List_dir', { path: '/' }, 'command List_dir not found'],
  ];
  for (const [name, args, text] of cases) {
    assert.deepEqual(await host.session.invoke(name, args), { ok: false, value: text }, name);
  }
});

test('malformed, deeply nested and odd requests each get an answer, and the host stays', async () => {
  const s = host.session;
  const raw = (message) => s.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.webkit.messageHandlers.scrivlet.postMessage(arguments[0])
       .then((reply) => done(typeof reply === 'string' ? JSON.parse(reply) : reply), (e) => done(String(e)));`,
    [message],
  );
  const malformed = { ok: false, value: 'malformed command request' };
  assert.deepEqual(await raw('not json'), malformed);
  assert.deepEqual(await raw('{"args":{}}'), malformed);
  const deep = `{"cmd":"list_dir","args":{"path":${'['.repeat(100000)}${']'.repeat(100000)}}}`;
  assert.deepEqual(await raw(deep), malformed);

  // A lone surrogate is saved as U+FFFD; a NUL in a path is refused, not cut short.
  const note = path.join(host.dirs.tmp, 'surrogate.md');
  const saved = await s.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.scrivletHost.invoke('write_text', { path: arguments[0], content: 'a' + String.fromCharCode(0xD800) + 'b' })
       .then((v) => done({ ok: true, value: v }), (v) => done({ ok: false, value: v }));`,
    [note],
  );
  assert.deepEqual(saved, { ok: true, value: null });
  assert.equal(fs.readFileSync(note, 'utf8'), 'a\uFFFDb');
  assert.deepEqual(await s.invoke('read_text', { path: `${note}\u0000.secret` }), {
    ok: false,
    value: '读取失败: path contains a NUL byte',
  });
  assert.deepEqual(await s.invoke('read_text', { path: note }), { ok: true, value: 'a\uFFFDb' });
});

test('requests are answered in the order they came, a large one decoded off the window thread included', async () => {
  const s = host.session;
  const note = path.join(host.dirs.tmp, 'order.md');
  const long = '松风入窗，字句生花。\n'.repeat(40000); // over a megabyte of request
  // Sent without waiting: a large write, a read of the same file, a large malformed request, a
  // small write and a read again. Each read sees the write before it.
  const answers = await s.executeAsync(
    `const [file, long, done] = arguments;
     const host = window.scrivletHost;
     const settle = (p) => p.then((v) => ({ ok: true, value: v }), (v) => ({ ok: false, value: v }));
     const raw = (message) => window.webkit.messageHandlers.scrivlet.postMessage(message)
       .then((reply) => (typeof reply === 'string' ? JSON.parse(reply) : reply));
     Promise.all([
       settle(host.invoke('write_text', { path: file, content: long })),
       settle(host.invoke('read_text', { path: file })),
       raw('{"cmd":"write_text","args":' + 'x'.repeat(400000)),
       settle(host.invoke('write_text', { path: file, content: 'short' })),
       settle(host.invoke('read_text', { path: file })),
     ]).then((all) => done(all.map((a) => ({ ok: a.ok, size: typeof a.value === 'string' ? a.value.length : a.value }))));`,
    [note, long],
  );
  assert.deepEqual(answers, [
    { ok: true, size: null },
    { ok: true, size: long.length },
    { ok: false, size: 'malformed command request'.length },
    { ok: true, size: null },
    { ok: true, size: 'short'.length },
  ]);
  assert.equal(fs.readFileSync(note, 'utf8'), 'short');
});

test('an inline event handler inserted into the page does not run', async () => {
  await host.session.execute(`
    const img = document.createElement('img');
    img.setAttribute('onerror', 'window.__inlineRan = true');
    img.src = 'data:image/png;base64,broken';
    document.body.appendChild(img);
    const s = document.createElement('script');
    s.textContent = 'window.__inlineScriptRan = true';
    document.body.appendChild(s);`);
  await new Promise((r) => setTimeout(r, 500));
  const ran = await host.session.execute('return [!!window.__inlineRan, !!window.__inlineScriptRan]');
  assert.deepEqual(ran, [false, false]);
});

test('"/app" answers the page itself and "/app/app.js" the module', async () => {
  const text = (p) =>
    host.session.executeAsync(
      'const done = arguments[1]; fetch(arguments[0]).then((r) => r.text()).then(done, (e) => done("ERR " + e));',
      [p],
    );
  const index = await text('/index.html');
  assert.match(index, /bundle\.js/);
  assert.equal(await text('/app'), index);
  assert.equal(await text('/brand/'), index);
  assert.notEqual(await text('/app/app.js'), index);
});
