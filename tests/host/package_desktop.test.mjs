// The Debian package as a desktop installs it: built by scripts/build-deb.sh (which runs lintian
// on it: the build fails on any error or warning), unpacked into a temporary root with its own
// XDG data folder (never the machine's), the desktop's caches made the way the package's
// triggers make them. A note opened through the desktop entry with
// "gio open" reaches the running window as a new tab, and so do files given to a second start;
// the entry's "新建笔记" action gives the running window a new untitled tab.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { HOST_BIN, startHost } from './webdriver.mjs';
import { sleep, startDesktop } from './shell_desktop.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const ID = 'app.scrivlet.editor';

let desk;
let host;
let root;
let env;
let deb;

before(async () => {
  const work = fs.mkdtempSync(path.join(process.env.TMPDIR || '/tmp', 'scrivlet-deb-'));
  deb = execFileSync('bash', [path.join(repo, 'scripts/build-deb.sh'), path.dirname(HOST_BIN), path.join(work, 'out')], {
    env: { ...process.env, DEB_COMPRESSION: 'gzip' },
  }).toString().trim();
  root = path.join(work, 'root');
  execFileSync('dpkg-deb', ['-x', deb, root]);
  const share = path.join(root, 'usr/share');
  execFileSync('update-mime-database', [path.join(share, 'mime')]);
  execFileSync('update-desktop-database', [path.join(share, 'applications')]);

  desk = await startDesktop();
  env = {
    ...desk.env,
    XDG_DATA_DIRS: `${share}:/usr/share`,
    PATH: `${path.join(root, 'usr/bin')}:${process.env.PATH}`,
  };
  host = await startHost({ binary: path.join(root, 'usr/bin/scrivlet'), env });
  await host.session.waitFor('return !!(window.__test && document.title === "未命名 - 松窗手账")');
});

after(async () => {
  await host?.close();
  desk?.stop();
});

// The environment of a program the user starts on this desktop: the running window's folders.
const userEnv = () => ({
  ...process.env,
  ...env,
  XDG_CONFIG_HOME: host.dirs.config,
  XDG_DATA_HOME: host.dirs.data,
  XDG_CACHE_HOME: host.dirs.cache,
  TMPDIR: host.dirs.tmp,
});

const tabNames = () => host.session.execute('return window.__test.getTabs().map((t) => t.name)');

test('the package holds the programs, desktop entry, icons, metainfo and Markdown association', () => {
  for (const file of [
    'usr/bin/scrivlet',
    'usr/bin/scrivlet-clip',
    `usr/share/applications/${ID}.desktop`,
    `usr/share/metainfo/${ID}.metainfo.xml`,
    `usr/share/mime/packages/${ID}.xml`,
    ...['32x32', '128x128', '256x256', '512x512'].map((s) => `usr/share/icons/hicolor/${s}/apps/${ID}.png`),
    `usr/share/icons/hicolor/scalable/apps/${ID}.svg`,
  ]) {
    assert.ok(fs.existsSync(path.join(root, file)), file);
  }
  // The manual pages, as gzip'd roff; the editor's documents its file arguments and --selftest.
  const man = (name) => zlib.gunzipSync(fs.readFileSync(path.join(root, `usr/share/man/man1/${name}.1.gz`))).toString();
  assert.match(man('scrivlet'), /^\.TH "?SCRIVLET"? "?1"?/m);
  assert.match(man('scrivlet'), /selftest/);
  assert.match(man('scrivlet'), /FILE/);
  assert.match(man('scrivlet-clip'), /^\.TH "?SCRIVLET-CLIP"? "?1"?/m);
  const control = execFileSync('dpkg-deb', ['-f', deb, 'Package', 'Version', 'Depends']).toString();
  assert.match(control, /Package: scrivlet\nVersion: 1\.0\.3\.0\.3\nDepends: .*libwebkit2gtk-4\.1/);
  execFileSync('desktop-file-validate', [path.join(root, `usr/share/applications/${ID}.desktop`)]);
  execFileSync('appstreamcli', ['validate', '--no-net', path.join(root, `usr/share/metainfo/${ID}.metainfo.xml`)]);
  // Debian's files beside the programs: changelog, machine-readable copyright with the licences of
  // what the page bundles, and the md5sums.
  const doc = path.join(root, 'usr/share/doc/scrivlet');
  assert.match(zlib.gunzipSync(fs.readFileSync(path.join(doc, 'changelog.gz'))).toString(), /^scrivlet \(1\.0\.3\.0\.3\) /);
  const copyright = fs.readFileSync(path.join(doc, 'copyright'), 'utf8');
  assert.match(copyright, /^Format: https:\/\/www\.debian\.org\/doc\/packaging-manuals\/copyright-format\/1\.0\//);
  assert.match(copyright, /^Files: node_modules\/marked\/\*\n.*\nLicense: Expat$/m);
  assert.match(execFileSync('dpkg-deb', ['-I', deb, 'md5sums']).toString(), /  usr\/bin\/scrivlet\n/);
  // The editor claims Markdown only: text files keep their own program.
  const entry = fs.readFileSync(path.join(root, `usr/share/applications/${ID}.desktop`), 'utf8');
  assert.match(entry, /^MimeType=text\/markdown;text\/x-markdown;$/m);
  assert.match(entry, /^Name\[zh_CN\]=新建笔记$/m);
  // --help answers without a window; --version as the About row shows it.
  const bin = path.join(root, 'usr/bin/scrivlet');
  assert.match(execFileSync(bin, ['--help'], { env: { ...process.env, DISPLAY: '' } }).toString(), /^Usage: scrivlet \[FILE\.\.\.\]/);
  assert.equal(execFileSync(path.join(root, 'usr/bin/scrivlet-clip'), ['--version']).toString(), 'scrivlet-clip (Scrivlet) 1.0.3.0.3\n');
  // Every note extension is Markdown, and the editor handles Markdown.
  const cache = fs.readFileSync(path.join(root, 'usr/share/applications/mimeinfo.cache'), 'utf8');
  assert.match(cache, new RegExp(`text/markdown=.*${ID}\\.desktop`));
  assert.match(execFileSync('gio', ['mime', 'text/markdown'], { env: userEnv() }).toString(), new RegExp(`${ID}\\.desktop`));
  const probe = fs.mkdtempSync(path.join(host.dirs.tmp, 'types-'));
  for (const ext of ['md', 'markdown', 'mdown', 'mkd']) {
    const file = path.join(probe, `note.${ext}`);
    fs.writeFileSync(file, '# note\n');
    const info = execFileSync('gio', ['info', '-a', 'standard::content-type', file], { env: userEnv() }).toString();
    assert.match(info, /standard::content-type: text\/markdown/, ext);
  }
});

test('a note opened from the desktop becomes a tab of the running window', async () => {
  const notes = fs.mkdtempSync(path.join(host.dirs.tmp, 'notes-'));
  const note = path.join(notes, '桌面打开.mkd');
  fs.writeFileSync(note, '# 来自桌面\n');
  execFileSync('gio', ['open', note], { env: userEnv() });
  await host.session.waitFor('return window.__test.getTabs().some((t) => t.name === "桌面打开.mkd")', [], 30000);
  assert.equal(await host.session.execute('return window.__test.getDoc()'), '# 来自桌面\n');

  // A second start with several files: they open in order; a missing one is named in a lasting notice.
  const a = path.join(notes, 'a.md');
  const b = path.join(notes, 'b.md');
  fs.writeFileSync(a, 'A\n');
  fs.writeFileSync(b, 'B\n');
  const second = spawn(path.join(root, 'usr/bin/scrivlet'), [a, path.join(notes, 'missing.md'), b], {
    env: userEnv(),
    stdio: 'ignore',
  });
  const exited = new Promise((r) => second.on('exit', r));
  await host.session
    .waitFor('return window.__test.recovery.notice() === "无法打开「missing.md」（读取失败: 文件或文件夹不存在）"', [], 30000)
    .catch(async (e) => {
      throw new Error(`${e.message}; notice: ${await host.session.execute('return window.__test.recovery.notice()')}`);
    });
  await host.session.waitFor('return window.__test.getTabs().some((t) => t.name === "b.md")', [], 30000);
  assert.deepEqual((await tabNames()).slice(-3), ['桌面打开.mkd', 'a.md', 'b.md']);
  assert.equal(await Promise.race([exited, sleep(5000).then(() => 'still running')]), 0, 'the second start hands over and ends');
});

test('the desktop entry\'s "新建笔记" gives the running window one more untitled tab, in front', async () => {
  const entry = fs.readFileSync(path.join(root, `usr/share/applications/${ID}.desktop`), 'utf8');
  const exec = entry.split('[Desktop Action new-note]')[1].match(/^Exec=(.*)$/m)[1].split(' ');
  assert.deepEqual(exec, ['scrivlet', '--new-note']);
  const untitled = 'return window.__test.recovery.tabs().filter((t) => !t.path).length';
  const before = await host.session.execute(untitled);
  const second = spawn(exec[0], exec.slice(1), { env: userEnv(), stdio: 'ignore' });
  const exited = new Promise((r) => second.on('exit', r));
  await host.session.waitFor(`${untitled} === ${before + 1}`, [], 30000);
  assert.equal(await Promise.race([exited, sleep(5000).then(() => 'still running')]), 0, 'the second start hands over and ends');
  // The new tab is the one shown, and no other request came with it.
  assert.equal(await host.session.execute(untitled), before + 1);
  assert.deepEqual(await host.session.execute('return [document.title, window.__test.getDoc()]'), ['未命名 - 松窗手账', '']);
});
