// Font candidates and their filters, the installed-font check, and the colour and version rules
// of the settings dialog.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  FONT_CANDIDATES,
  UI_FONT_CHOICES,
  familySet,
  filterFonts,
  isInstalled,
  libraryFonts,
  primaryFamily,
} from '../../../src/renderer/settings/font_candidates.js';
import { colorsForOpening, colorsFromControls, displayVersion } from '../../../src/renderer/settings/settings_dialog.js';

const names = (list) => list.map((f) => f.name);

test('the library keeps the common fonts in order and adds the Linux families', () => {
  assert.deepEqual(names(FONT_CANDIDATES.slice(0, 10)), ['微软雅黑', '宋体', '黑体', '楷体', '仿宋', '思源黑体', '思源宋体', '霞鹜文楷', '等线', '苹方']);
  for (const family of ["'Noto Sans CJK SC'", "'Noto Serif CJK SC'", "'DejaVu Sans'", "'DejaVu Sans Mono'", "'LXGW WenKai'", "'WenQuanYi Micro Hei'"]) {
    assert.ok(FONT_CANDIDATES.some((f) => f.family === family), family);
  }
  assert.equal(new Set(FONT_CANDIDATES.map((f) => f.family)).size, FONT_CANDIDATES.length, 'no family twice');
  assert.deepEqual(UI_FONT_CHOICES.slice(0, 5).map((c) => c.label), ['系统默认', '微软雅黑', '宋体', '楷体', 'Cascadia Code']);
});

test('filters: language, style and search', () => {
  const cases = [
    [{ search: 'mono' }, (list) => list.includes('JetBrains Mono') && list.every((n) => n.toLowerCase().includes('mono'))],
    [{ search: '  JETBRAINS ' }, (list) => list.length === 1 && list[0] === 'JetBrains Mono'],
    [{ lang: 'zh', style: 'mono' }, (list) => list.length === 0],
    [{ lang: 'zh', style: 'serif' }, (list) => list[0] === '宋体' && list.includes('Noto Serif CJK 宋体')],
    [{ lang: 'en', style: 'sans', search: 'dejavu' }, (list) => list.length === 1 && list[0] === 'DejaVu Sans'],
    [{}, (list) => list.length === FONT_CANDIDATES.length],
  ];
  for (const [filter, check] of cases) {
    const list = names(filterFonts(FONT_CANDIDATES, filter));
    assert.ok(check(list), `${JSON.stringify(filter)} -> ${list.join(', ')}`);
  }
});

test('installed: the first named family against the installed list, in any case', () => {
  const installed = familySet(['DejaVu Sans', 'Noto Sans CJK SC', 'liberation sans', 42, null]);
  const cases = [
    ["'DejaVu Sans'", true],
    ["'dejavu sans', serif", true],
    ['"Noto Sans CJK SC", sans-serif', true],
    ["'Liberation Sans'", true],
    // An alias that fontconfig would resolve to another family is not an installed family.
    ["'Arial'", false],
    ["'DejaVu'", false],
    ['sans-serif', false],
    ['', false],
  ];
  for (const [family, want] of cases) assert.equal(isInstalled(family, installed), want, family);
  assert.equal(primaryFamily("serif, 'Noto Serif'"), 'Noto Serif');
  assert.equal(primaryFamily(' "A B" '), 'A B');
  assert.equal(primaryFamily('monospace'), null);
});

test('colour controls: a mistyped hex field stands for its picker; opening colours', () => {
  const controls = {
    accent: { hex: ' #ABCDEF ', picker: '#000000' },
    bg: { hex: '#12', picker: '#faf7f2' },
    panel: { hex: 'red', picker: '#ffffff' },
    text: { hex: '#1a2233', picker: '#1a2233' },
  };
  assert.deepEqual(colorsFromControls(controls), {
    accent: '#abcdef',
    bg: '#faf7f2',
    panel: '#ffffff',
    text: '#1a2233',
    border: '#e4e7ee',
  });
  assert.deepEqual(colorsForOpening({ theme: 'warm', customColors: null }).bg, '#fceddd');
  assert.deepEqual(colorsForOpening({ theme: 'custom', customColors: null }).bg, '#faf7f2');
  const stored = { accent: '#111111', bg: '#222222', panel: '#333333', text: '#444444', border: '#555555' };
  assert.deepEqual(colorsForOpening({ theme: 'dark', customColors: stored }), stored);
  assert.equal(displayVersion('1.0.3-0.3'), '1.0.3.0.3');
});

test('the library lists the installed families, candidates under their Chinese names, then the missing candidates', () => {
  const installed = ['Noto Sans CJK SC', 'noto sans cjk sc', 'Noto Sans Mono CJK SC', 'DejaVu Sans', 'Nimbus Mono PS', 'P052', '.hidden', 'Noto Serif CJK TC'];
  const list = libraryFonts(FONT_CANDIDATES, installed);
  // Installed candidates first in the candidates' order, then the other installed families.
  assert.deepEqual(names(list.slice(0, 7)), ['Noto Sans CJK 黑体', 'DejaVu Sans', 'Nimbus Mono PS', 'Noto Sans Mono CJK SC', 'P052', 'Noto Serif CJK TC', '微软雅黑']);
  assert.equal(list.length, FONT_CANDIDATES.length + 3, 'each family once, hidden names left out');
  // A Chinese monospace font installed makes "中文 + 等宽" hold it.
  assert.deepEqual(names(filterFonts(list, { lang: 'zh', style: 'mono' })), ['Noto Sans Mono CJK SC']);
  assert.deepEqual(names(filterFonts(list, { lang: 'zh', style: 'serif', search: 'tc' })), ['Noto Serif CJK TC']);
  assert.deepEqual(names(filterFonts(list, { lang: 'en', style: 'serif', search: 'p052' })), ['P052']);
  assert.equal(list.find((f) => f.name === 'P052').family, "'P052'");
  // Without the shell's listing, the candidates as they are.
  assert.equal(libraryFonts(FONT_CANDIDATES, null), FONT_CANDIDATES);
});
