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
    ['wrong types are kept as stored', '{"fontSize":"big","lineNumbers":0}', { fontSize: 'big', lineNumbers: 0 }],
    ['custom colours replace null as a whole', '{"customColors":{"accent":"#112233"}}', { customColors: { accent: '#112233' } }],
  ];
  for (const [name, stored, overrides] of cases) {
    assert.deepEqual(loadSettings(memoryStorage(stored)), { ...DEFAULT_SETTINGS, ...overrides }, name);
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
