// The notes folder's path rules, and the file tree's answers from the host: stale answers are
// dropped, an unreadable folder says why, reveal opens the right folders.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  relativeToRoot,
  folderChain,
  describeHit,
  visibleEntries,
  lastSegment,
} from '../../../src/renderer/files/tree_paths.js';
import { highlightName } from '../../../src/renderer/files/tree_rows.js';
import { FileTree } from '../../../src/renderer/files/file_tree.js';

test('a path is inside the root only below a separator', () => {
  const cases = [
    // [path, root, relative part or null]
    ['/notes/a.md', '/notes', 'a.md'],
    ['/notes/sub/a.md', '/notes/', 'sub/a.md'],
    ['/notes2/a.md', '/notes', null],
    ['/notes', '/notes', ''],
    ['/a.md', '/', 'a.md'],
    ['/other/a.md', '/notes', null],
    ['/notes//deep/a.md', '/notes', 'deep/a.md'],
    ['C:\\mock\\notes\\写作\\一.md', 'C:\\mock\\notes', '写作\\一.md'],
    ['C:\\mock\\notes2\\a.md', 'C:\\mock\\notes', null],
    ['/notes/a.md', null, null],
  ];
  for (const [path, root, want] of cases) assert.equal(relativeToRoot(path, root), want, `${path} in ${root}`);
});

test('reveal opens the folders between the root and the file, split on "/" only', () => {
  const cases = [
    ['/notes', '/notes/a/b/c.md', ['/notes/a', '/notes/a/b']],
    ['/notes/', '/notes/a/c.md', ['/notes/a']],
    ['/notes', '/notes/c.md', []],
    ['/', '/x/y.md', ['/x']],
    ['/notes', '/notes/back\\slash/n.md', ['/notes/back\\slash']],
    ['/notes', '/notes2/a/c.md', null],
    ['C:\\mock\\notes', 'C:\\mock\\notes\\写作\\一.md', ['C:\\mock\\notes\\写作']],
  ];
  for (const [root, path, want] of cases) assert.deepEqual(folderChain(root, path), want, `${path} under ${root}`);
});

test('search hits show their name and folder relative to the root', () => {
  const cases = [
    [{ name: 'a.md', path: '/notes/a.md' }, '/notes', { name: 'a.md', folder: '.' }],
    [{ name: 'a.md', path: '/notes/x/y/a.md' }, '/notes', { name: 'a.md', folder: 'x/y' }],
    [{ name: '', path: '/notes/x/b.md' }, '/notes', { name: 'b.md', folder: 'x' }],
    [{ name: 'c.md', path: '/notes2/c.md' }, '/notes', { name: 'c.md', folder: '/notes2' }],
    [{ name: 'a\\b.md', path: '/n/a\\b.md' }, '/n', { name: 'a\\b.md', folder: '.' }],
  ];
  for (const [hit, root, want] of cases) assert.deepEqual(describeHit(hit, root), want, hit.path);
  assert.equal(lastSegment('/n/dir\\name.md'), 'dir\\name.md');
  assert.equal(lastSegment('/'), '/');
});

test('the tree shows folders not beginning with "." and note files only', () => {
  const listing = [
    { name: '.git', path: '/n/.git', is_dir: true },
    { name: 'alpha', path: '/n/alpha', is_dir: true },
    { name: 'ideas.md', path: '/n/ideas.md', is_dir: true },
    { name: 'a.MD', path: '/n/a.MD', is_dir: false },
    { name: 'b.mkd', path: '/n/b.mkd', is_dir: false },
    { name: 'pic.png', path: '/n/pic.png', is_dir: false },
    { name: 'README', path: '/n/README', is_dir: false },
  ];
  const { folders, notes } = visibleEntries(listing);
  assert.deepEqual(folders.map((e) => e.name), ['alpha', 'ideas.md']);
  assert.deepEqual(notes.map((e) => e.name), ['a.MD', 'b.mkd']);
  assert.deepEqual(visibleEntries(null), { folders: [], notes: [] });
});

test('the first occurrence of the query is bold and everything is escaped', () => {
  const cases = [
    ['Notes.md', 'NOTE', '<b>Note</b>s.md'],
    ['a<b>.md', '<b', 'a<b>&lt;b</b>&gt;.md'],
    ['x"y.md', 'zz', 'x&quot;y.md'],
    ['aa.md', 'a', '<b>a</b>a.md'],
  ];
  for (const [name, q, want] of cases) assert.equal(highlightName(name, q), want, name);
});

// A tree on a stand-in element whose host answers are released by the test, in any order.
function treeWithHost() {
  const el = { innerHTML: '', addEventListener() {}, querySelectorAll: () => [] };
  const pending = [];
  const ask = (kind) => (...args) =>
    new Promise((resolve, reject) => pending.push({ kind, args, resolve, reject }));
  const tree = new FileTree(el, () => {}, { listDir: ask('list'), searchFiles: ask('search') });
  const take = (pred) => {
    const at = pending.findIndex(pred);
    return pending.splice(at, 1)[0];
  };
  return { el, tree, pending, take };
}
const settle = () => new Promise((r) => setTimeout(r, 0));
const note = (dir, name) => ({ name, path: `${dir}/${name}`, is_dir: false });

test('an older search answer arriving last does not replace newer results', async () => {
  const { el, tree, take } = treeWithHost();
  tree.rootPath = '/n';
  const first = tree.search('al');
  const second = tree.search('alpha');
  take((p) => p.args[1] === 'alpha').resolve([note('/n', 'alpha.md')]);
  assert.equal(await second, true);
  take((p) => p.args[1] === 'al').resolve([note('/n', 'al.md'), note('/n', 'alpha.md')]);
  assert.equal(await first, false);
  assert.equal(tree.query, 'alpha');
  assert.deepEqual(tree.matches.map((m) => m.name), ['alpha.md']);
  assert.match(el.innerHTML, /alpha\.md/);
  assert.doesNotMatch(el.innerHTML, /al\.md/);
});

test("a listing of the old root arriving late does not replace the new root's tree", async () => {
  const { el, tree, take } = treeWithHost();
  const old = tree.setRoot('/old');
  const fresh = tree.setRoot('/new');
  take((p) => p.args[0] === '/new').resolve([note('/new', 'fresh.md')]);
  await fresh;
  take((p) => p.args[0] === '/old').resolve([note('/old', 'stale.md')]);
  await old;
  assert.match(el.innerHTML, /fresh\.md/);
  assert.doesNotMatch(el.innerHTML, /stale\.md/);
  assert.equal(tree.cache.has('/old'), false, "the new root's cache holds no old listing");
});

test('a folder that cannot be listed shows why, in Chinese with the host text as tooltip, and is asked again', async () => {
  const { el, tree, take, pending } = treeWithHost();
  const shown = tree.setRoot('/n');
  take((p) => p.kind === 'list').reject('Permission denied (os error 13)');
  await shown;
  assert.match(el.innerHTML, /title="Permission denied \(os error 13\)">没有权限</);
  assert.doesNotMatch(el.innerHTML, /空目录/);
  const again = tree.render();
  await settle();
  assert.equal(pending.length, 1, 'a failed listing is not cached');
  take(() => true).resolve([]);
  await again;
  assert.match(el.innerHTML, /空目录/);
});

test('reveal opens the chain of a file below the root and nothing for one outside', async () => {
  const { tree, pending } = treeWithHost();
  tree.rootPath = '/notes';
  const answerAll = async (work) => {
    const done = work();
    for (let i = 0; i < 10; i++) {
      await settle();
      while (pending.length) pending.shift().resolve([]);
    }
    return done;
  };
  assert.equal(await answerAll(() => tree.revealPath('/notes/a/b/c.md')), true);
  assert.deepEqual([...tree.expanded], ['/notes/a', '/notes/a/b']);
  assert.equal(await answerAll(() => tree.revealPath('/notes2/x/c.md')), false);
  assert.deepEqual([...tree.expanded], ['/notes/a', '/notes/a/b']);
});

test('refreshing a shown folder lists it again and keeps what is open', async () => {
  const { el, tree, take, pending } = treeWithHost();
  const shown = tree.setRoot('/n');
  take(() => true).resolve([{ name: 'sub', path: '/n/sub', is_dir: true }]);
  await shown;
  tree.expanded.add('/n/sub');
  const opened = tree.render();
  await settle();
  take(() => true).resolve([note('/n/sub', 'one.md')]);
  await opened;
  const refreshed = tree.refreshDir('/n/sub');
  await settle();
  assert.deepEqual(pending.map((p) => p.args[0]), ['/n/sub'], 'only the changed folder is listed');
  take(() => true).resolve([note('/n/sub', 'one.md'), note('/n/sub', 'two.md')]);
  await refreshed;
  assert.match(el.innerHTML, /two\.md/);
  assert.ok(tree.expanded.has('/n/sub'));
  await tree.refreshDir('/elsewhere');
  assert.equal(pending.length, 0, 'a folder never listed needs nothing');
});

test('more matches than shown: the first 300 are kept and the counter says there are more', async () => {
  const { el, tree, take } = treeWithHost();
  const count = { textContent: '' };
  tree.d.countEl = count;
  tree.rootPath = '/n';
  const cases = [
    // [matches the host has, rows shown, counter, note about more]
    [301, 300, '1/300+', true],
    [300, 300, '1/300', false],
    [2, 2, '1/2', false],
  ];
  for (const [have, shown, counter, more] of cases) {
    const searching = tree.search(`q${have}`);
    const asked = take((p) => p.kind === 'search');
    assert.equal(asked.args[2], 301, 'asks for one more than it shows');
    asked.resolve(Array.from({ length: Math.min(have, asked.args[2]) }, (_, i) => note('/n', `q${String(i).padStart(3, '0')}.md`)));
    await searching;
    assert.equal(tree.matches.length, shown);
    assert.equal(count.textContent, counter);
    el.scrollTop = 1e9; // the note follows the last result
    tree.paint();
    assert.equal(/还有更多/.test(el.innerHTML), more, `${have} matches`);
    el.scrollTop = 0;
  }
});

test('revealing a search result opens its folders without marking it active', async () => {
  const { el, tree, pending } = treeWithHost();
  tree.rootPath = '/n';
  tree.setActive('/n/open.md');
  const revealed = tree.revealPath('/n/a/b.md');
  for (let i = 0; i < 5; i++) {
    await settle();
    while (pending.length) {
      const p = pending.shift();
      p.resolve(p.args[0] === '/n' ? [{ name: 'a', path: '/n/a', is_dir: true }] : [note('/n/a', 'b.md')]);
    }
  }
  await revealed;
  assert.equal(tree.activePath, '/n/open.md');
  assert.match(el.innerHTML, /data-path="\/n\/a\/b\.md"/);
});
