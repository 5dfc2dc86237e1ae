import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DEFAULT_SETTINGS, SETTINGS_KEY, loadSettings, mergeSettings, persistSettings } from '../../../src/renderer/settings/settings.js';

const memoryStorage = (initial) => {
  const map = new Map(initial === undefined ? [] : [[SETTINGS_KEY, initial]]);
  return { getItem: (k) => (map.has(k) ? map.get(k) : null), setItem: (k, v) => map.set(k, v), map };
};

test('stored values merge over the defaults, one level deep', () => {
  const cases = [
    ['empty storage', undefined, {}],
    ['only a theme', '{"theme":"dark"}', { theme: 'dark' }],
    ['not JSON', '{theme:', {}],
    ['a number', '42', {}],
    ['null', 'null', {}],
    ['an array', '["dark"]', {}],
    ['custom colours replace null as a whole', '{"customColors":{"accent":"#112233"}}', { customColors: { accent: '#112233' } }],
  ];
  for (const [name, stored, overrides] of cases) {
    assert.deepEqual(loadSettings(memoryStorage(stored)), { ...DEFAULT_SETTINGS, ...overrides }, name);
  }
});

test('stored values are brought into their controls\' ranges on load', () => {
  const cases = [
    // [stored record, what it loads as]
    [{ fontSize: 400 }, { fontSize: 24 }],
    [{ fontSize: 3 }, { fontSize: 12 }],
    [{ fontSize: '18' }, { fontSize: 18 }],
    [{ fontSize: 'big' }, { fontSize: DEFAULT_SETTINGS.fontSize }],
    [{ fontSize: null }, { fontSize: DEFAULT_SETTINGS.fontSize }],
    [{ lineHeight: 9 }, { lineHeight: 2.4 }],
    [{ lineHeight: -1 }, { lineHeight: 1.4 }],
    [{ firstLineIndent: 'NaN' }, { firstLineIndent: DEFAULT_SETTINGS.firstLineIndent }],
    [{ firstLineIndent: 99 }, { firstLineIndent: 8 }],
    [{ firstLineIndent: 4 }, { firstLineIndent: 4 }],
    [{ theme: 'neon' }, { theme: 'light' }],
    [{ theme: 'green' }, { theme: 'green' }],
    [{ mode: 'preview', sidebar: 'gone', editbar: 'closed' }, { mode: 'preview', editbar: 'closed' }],
    [{ lineNumbers: 0, zen: 'yes', autosave: true }, { autosave: true }],
    [{ uiFont: 12, docFont: 'Noto Serif CJK SC' }, { docFont: 'Noto Serif CJK SC' }],
    [{ customColors: ['#000'] }, {}],
  ];
  for (const [stored, overrides] of cases) {
    assert.deepEqual(loadSettings(memoryStorage(JSON.stringify(stored))), { ...DEFAULT_SETTINGS, ...overrides }, JSON.stringify(stored));
  }
});

test('unknown stored keys survive and follow the default keys in order', () => {
  const merged = mergeSettings({ extra: 1, mode: 'preview' });
  const keys = Object.keys(merged);
  assert.deepEqual(keys.slice(0, -1), Object.keys(DEFAULT_SETTINGS));
  assert.equal(keys.at(-1), 'extra');
  const storage = memoryStorage();
  persistSettings(merged, storage);
  assert.deepEqual(JSON.parse(storage.map.get(SETTINGS_KEY)), merged);
  assert.equal(loadSettings(storage).extra, 1);
});

test('a merged record never shares its defaults', () => {
  const a = loadSettings(memoryStorage());
  a.theme = 'dark';
  assert.equal(loadSettings(memoryStorage()).theme, 'light');
  assert.equal(DEFAULT_SETTINGS.theme, 'light');
});

test('storage that cannot be read or written is survived', () => {
  const broken = {
    getItem() {
      throw new Error('denied');
    },
    setItem() {
      throw new Error('quota');
    },
  };
  assert.deepEqual(loadSettings(broken), { ...DEFAULT_SETTINGS });
  assert.doesNotThrow(() => persistSettings({ ...DEFAULT_SETTINGS }, broken));
});
