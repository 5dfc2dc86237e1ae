// The user's guide and the window's tooltips stay true to the program: every key the guide's
// shortcut table names is bound where the table says (the window's key map, the editor's
// bindings, the palette, the book reader), and every picture the guide shows exists. The
// tooltips of the window's buttons name only keys that are bound.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { defaultKeymap, historyKeymap } from '@codemirror/commands';
import { searchKeymap } from '@codemirror/search';
import { resolveShortcut } from '../../../src/renderer/workspace/keymap.js';
import { COMMAND_TABLE } from '../../../src/renderer/palette/command_list.js';
import { CommandPalette } from '../../../src/renderer/palette/command_palette.js';
import { EpubReader } from '../../../src/renderer/epub/epub_reader.js';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const guideFile = path.join(root, 'docs/guide.md');
const guide = fs.readFileSync(guideFile, 'utf8');

const NAMED_KEYS = { '↑': 'ArrowUp', '↓': 'ArrowDown', '←': 'ArrowLeft', '→': 'ArrowRight', Esc: 'Escape', '⌫': 'Backspace' };

// "Ctrl+Shift+." as the keydown the window would see (Linux: Ctrl is the platform modifier).
function pressFor(keys) {
  const parts = keys.split('+');
  let key = parts.pop();
  if (key === '') key = '+';
  key = NAMED_KEYS[key] ?? key;
  return { key, ctrlKey: parts.includes('Ctrl'), altKey: parts.includes('Alt'), shiftKey: parts.includes('Shift'), metaKey: false };
}

// The editor's bindings as the editor installs them (its own Ctrl+I goes to the window's map),
// in one spelling: "Ctrl-Shift-z".
function editorBindings() {
  const spell = (k) => {
    const parts = k.split('-');
    const key = parts.pop();
    const mods = new Set(parts.map((m) => (m === 'Mod' ? 'Ctrl' : m)));
    return [...['Ctrl', 'Alt', 'Shift'].filter((m) => mods.has(m)), key.length === 1 ? key.toLowerCase() : key].join('-');
  };
  const out = new Set(['Ctrl-Alt-Backspace', 'Ctrl-Alt-Shift-Backspace']);
  for (const b of [...defaultKeymap.filter((x) => x.key !== 'Mod-i'), ...historyKeymap, ...searchKeymap]) {
    const key = b.linux ?? b.key;
    if (!key) continue;
    out.add(spell(key));
    if (b.shift) out.add(spell(key.replace(/^((?:[A-Za-z]+-)*)/, '$1Shift-')));
  }
  return out;
}
const EDITOR = editorBindings();
const editorBinds = (keys) => {
  const e = pressFor(keys);
  const spelled = [e.ctrlKey && 'Ctrl', e.altKey && 'Alt', e.shiftKey && 'Shift', e.key.length === 1 ? e.key.toLowerCase() : e.key]
    .filter(Boolean)
    .join('-');
  return EDITOR.has(spelled);
};

// What the palette does with a key while open: answers the effect's name, or null.
function paletteEffect(keys) {
  const el = () => ({ hidden: false, querySelectorAll: () => [], querySelector: () => null });
  const palette = new CommandPalette({ panel: el(), input: el(), list: el() });
  palette.shown = [{ label: 'a', run: () => {} }, { label: 'b', run: () => {} }];
  palette.render = () => {};
  let ran = null;
  palette.execute = () => (ran = 'run');
  const before = palette.active;
  palette.onKey({ ...pressFor(keys), preventDefault() {}, stopPropagation() {} });
  if (ran) return ran;
  if (palette.panel.hidden) return 'close';
  return palette.active !== before ? 'move' : null;
}

// What the book reader does with a key over the open book: "prev", "next" or null.
function readerEffect(keys) {
  globalThis.Element ??= class {};
  let did = null;
  const reader = Object.create(EpubReader.prototype);
  Object.assign(reader, { isBookTab: () => true, prev: () => (did = 'prev'), next: () => (did = 'next') });
  reader.onKey({ ...pressFor(keys), target: null, defaultPrevented: false, preventDefault() {} });
  return did;
}

// The rows of the table under the "键盘快捷键" heading: [keys, what, where].
function shortcutRows() {
  const section = guide.split(/^## /m).find((s) => s.startsWith('键盘快捷键'));
  assert.ok(section, 'the guide has a shortcut section');
  return section
    .split('\n')
    .filter((l) => l.startsWith('|') && !/^\|\s*(按键|---)/.test(l))
    .map((l) => l.split('|').slice(1, -1).map((c) => c.trim()));
}

test('every key in the guide\'s shortcut table is bound where the table says', () => {
  const rows = shortcutRows();
  assert.ok(rows.length > 0);
  const commands = new Map(COMMAND_TABLE.map((c) => [c.label, c.action]));
  // The key toggles the palette; the palette's own entry can only open it.
  const aliases = { showPalette: 'togglePalette' };
  for (const [keys, what, where] of rows) {
    const press = pressFor(keys);
    if (where === '全局') {
      const action = resolveShortcut(press);
      assert.ok(action, `${keys} (${what}) has no binding in the key map`);
      if (commands.has(what)) assert.equal(action, aliases[commands.get(what)] ?? commands.get(what), `${keys} does not run ${what}`);
    } else if (where === '编辑器') {
      assert.equal(resolveShortcut(press), null, `${keys} is taken by the window before the editor sees it`);
      assert.ok(editorBinds(keys), `${keys} (${what}) has no binding in the editor`);
    } else if (where === '命令面板') {
      assert.ok(paletteEffect(keys), `${keys} (${what}) does nothing in the palette`);
    } else if (where === 'EPUB 阅读') {
      assert.ok(readerEffect(keys), `${keys} (${what}) does nothing in the book reader`);
    } else {
      assert.fail(`${keys}: unknown place "${where}"`);
    }
  }
});

test('a key the table names that nothing binds is caught', () => {
  assert.equal(resolveShortcut(pressFor('Ctrl+Shift+Q')), null);
  assert.equal(editorBinds('Ctrl+Shift+Q'), false);
  assert.equal(paletteEffect('Tab'), null);
  assert.equal(readerEffect('↑'), null);
});

test('every picture the guide shows exists', () => {
  // Pictures, not code: an image link inside backticks is an example of what the editor writes.
  const prose = guide.replace(/^```[\s\S]*?^```/gm, '').replace(/`[^`\n]*`/g, '');
  const links = [...prose.matchAll(/!\[[^\]]*\]\(([^)\s]+)\)/g)].map((m) => m[1]).filter((l) => !/^[a-z]+:/.test(l));
  assert.ok(links.length > 0);
  const missing = links.filter((l) => !fs.existsSync(path.resolve(path.dirname(guideFile), decodeURI(l))));
  assert.deepEqual(missing, []);
});

test('the window\'s tooltips name only keys that are bound', () => {
  const html = fs.readFileSync(path.join(root, 'src/renderer/index.html'), 'utf8');
  const named = [...html.matchAll(/title="[^"]*?\((Ctrl\+[^)\s]+)\)[^"]*"/g)].map((m) => m[1]);
  assert.ok(named.length > 10);
  const unbound = named.filter((keys) => !resolveShortcut(pressFor(keys)) && !editorBinds(keys));
  assert.deepEqual(unbound, []);
  // A key named beside another command's name would be a false promise: Ctrl+Shift+T is
  // typewriter mode, and only its own button names it.
  const typewriter = [...html.matchAll(/title="([^"]*Ctrl\+Shift\+T[^"]*)"/g)].map((m) => m[1]);
  assert.deepEqual(typewriter, ['打字机模式 (Ctrl+Shift+T)']);
});
