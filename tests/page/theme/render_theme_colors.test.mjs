// Colour maths, the custom theme derived from five colours, and the built-in themes' style sheet.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { JSDOM } from 'jsdom';
import {
  BASE_COLORS,
  CUSTOM_COLOR_KEYS,
  customThemeCss,
  customThemeVars,
  hexToRgb,
  isDarkColor,
  isDarkTheme,
  mix,
  startupCustomColors,
} from '../../../src/renderer/theme/theme_colors.js';
import { ThemeManager, typographyProperties } from '../../../src/renderer/theme/theme.js';

test('custom theme values derived from the light and dark base colours', () => {
  const want = {
    light: { '--accent-soft': '#d4e7e1', '--bg-hover': '#f1f2f3', '--bg-active': '#e4e4e7', '--code-bg': '#efece8', '--text-dim': '#787b83', dark: false },
    dark: { '--accent-soft': '#21474b', '--bg-hover': '#363c47', '--bg-active': '#464c57', '--code-bg': '#2b2f39', '--text-dim': '#90939b', dark: true },
  };
  for (const [theme, expected] of Object.entries(want)) {
    const vars = Object.fromEntries(customThemeVars(BASE_COLORS[theme]));
    for (const [name, value] of Object.entries(expected)) {
      if (name === 'dark') assert.equal(isDarkTheme('custom', BASE_COLORS[theme]), value, theme);
      else assert.equal(vars[name], value, `${theme} ${name}`);
    }
    assert.equal(vars['--mark-bg'], expected.dark ? '#7c6f1f' : '#fbe7a8');
    assert.equal(vars['--quote-bg'], vars['--code-bg']);
    assert.equal(vars['--scrollbar'], vars['--text-dim']);
  }
});

test('brightness threshold and malformed colours', () => {
  const cases = [
    ['#808080', false],
    ['#7f7f7f', true],
    ['#000000', true],
    [' 161A24 ', true],
    ['#fff', false],
    ['#12345g', false],
    ['', false],
    [null, false],
  ];
  for (const [hex, dark] of cases) assert.equal(isDarkColor(hex), dark, String(hex));
  assert.deepEqual(hexToRgb('  #0D9488 '), { r: 13, g: 148, b: 136 });
  assert.deepEqual(hexToRgb('0d9488'), { r: 13, g: 148, b: 136 });
  for (const bad of ['#0d948', '#0d94888', 'red', '##0d9488', 42]) assert.equal(hexToRgb(bad), null, String(bad));
});

test('mix', () => {
  assert.equal(mix('#000000', '#ffffff', 0), '#000000');
  assert.equal(mix('#000000', '#FFFFFF', 1), '#ffffff');
  // 0 + 255 * 0.5 = 127.5 rounds up; 1 + 2 * 0.25 = 1.5 rounds up.
  assert.equal(mix('#000000', '#ffffff', 0.5), '#808080');
  assert.equal(mix('#010101', '#030303', 0.25), '#020202');
  for (const [a, b] of [['nope', '#ffffff'], ['#ffffff', 'nope'], ['#fff', '#000000']]) {
    assert.equal(mix(a, b, 0.5), a);
  }
});

test('appearance by theme', () => {
  assert.equal(isDarkTheme('dark', null), true);
  for (const theme of ['light', 'warm', 'green']) assert.equal(isDarkTheme(theme, { bg: '#000000' }), false);
  assert.equal(isDarkTheme('custom', null), false);
  assert.equal(isDarkTheme('custom', { bg: '#7f7f7f' }), true);
  assert.equal(isDarkTheme('custom', { accent: '#000000' }), false);
});

test('the custom style rule holds all variables for the custom theme only', () => {
  const css = customThemeCss({ bg: '#101010', text: '#eeeeee' });
  assert.match(css, /^body\[data-theme="custom"\] \{\n/);
  assert.equal(css.match(/;/g).length, 22);
  // Missing colours fall back to the light base colours.
  assert.match(css, /--accent: #0d9488;/);
  assert.match(css, /--danger: #e08a8a;/);
  // A colour text cannot end the rule.
  assert.doesNotMatch(customThemeCss({ bg: 'red;} body{display:none' }), /\}\s*body\{/);
});

test('start-up colours', () => {
  const mine = { accent: '#111111', bg: '#222222', panel: '#333333', text: '#444444', border: '#555555' };
  assert.deepEqual(startupCustomColors('custom', null), { colors: BASE_COLORS.light, store: true });
  assert.deepEqual(startupCustomColors('custom', mine), { colors: mine, store: false });
  assert.deepEqual(startupCustomColors('warm', null), { colors: BASE_COLORS.warm, store: false });
  assert.deepEqual(startupCustomColors('sepia', null), { colors: BASE_COLORS.light, store: false });
  const copy = startupCustomColors('green', null).colors;
  copy.bg = '#000000';
  assert.equal(BASE_COLORS.green.bg, '#e8f2e9', 'the table is not handed out');
});

test('themes.css defines every variable for every built-in theme, matching the base colours', () => {
  const css = fs.readFileSync(new URL('../../../src/renderer/themes.css', import.meta.url), 'utf8');
  const names = customThemeVars({}).map(([name]) => name);
  const baseVar = { accent: '--accent', bg: '--bg', panel: '--bg-panel', text: '--text', border: '--border' };
  for (const theme of Object.keys(BASE_COLORS)) {
    const block = new RegExp(`body\\[data-theme="${theme}"\\][^{]*\\{([^}]*)\\}`).exec(css);
    assert.ok(block, theme);
    const vars = Object.fromEntries(
      Array.from(block[1].matchAll(/(--[\w-]+):\s*([^;]+);/g), (m) => [m[1], m[2].trim()]),
    );
    assert.deepEqual(Object.keys(vars).sort(), [...names].sort(), theme);
    for (const key of CUSTOM_COLOR_KEYS) {
      assert.equal(vars[baseVar[key]].toLowerCase(), BASE_COLORS[theme][key], `${theme} ${key}`);
    }
  }
});

function themePage(settings) {
  const { window } = new JSDOM('<!doctype html><html><head></head><body data-theme="light"><select id="a"><option>light</option><option>dark</option><option>custom</option></select></body></html>');
  const calls = [];
  const manager = new ThemeManager({
    doc: window.document,
    getSettings: () => settings,
    persist: () => calls.push('persist'),
    themeSelects: [window.document.getElementById('a')],
    syncColorControls: (c) => calls.push(['colors', c.bg]),
    onHighlightChange: (dark) => calls.push(['highlight', dark]),
    onEditorRefresh: () => calls.push('refresh'),
    rerenderPreview: () => calls.push('render'),
  });
  return { window, manager, calls };
}

test('a theme change sets the page, the editor and the preview in order', async () => {
  const settings = { theme: 'light', customColors: { ...BASE_COLORS.dark } };
  const { window, manager, calls } = themePage(settings);
  await manager.applyTheme('custom');
  const doc = window.document;
  assert.equal(doc.body.getAttribute('data-theme'), 'custom');
  assert.equal(doc.getElementById('a').value, 'custom');
  assert.equal(settings.theme, 'custom');
  assert.match(doc.getElementById('custom-theme-style').textContent, /--bg: #161a24;/);
  assert.deepEqual(calls, [['colors', '#161a24'], ['highlight', true], 'persist', 'render']);
  assert.equal(doc.querySelectorAll('#custom-theme-style').length, 1);
  calls.length = 0;
  await manager.applyTheme('light');
  assert.deepEqual(calls, [['highlight', false], 'persist', 'render']);
});

test('start-up stores the light colours for a custom theme without colours', () => {
  const settings = { theme: 'custom', customColors: null };
  const { window, manager, calls } = themePage(settings);
  manager.startup();
  assert.deepEqual(settings.customColors, BASE_COLORS.light);
  assert.ok(calls.includes('persist'));
  assert.match(window.document.getElementById('custom-theme-style').textContent, /--bg: #faf7f2;/);
});

test('typography properties', () => {
  const cases = [
    [{ docFont: '', fontSize: 15.5, lineHeight: 1.75, firstLineIndent: 2, uiFont: '', epubFontSize: 17, epubWidth: 760 },
      { '--doc-font': null, '--doc-fontsize': '15.5px', '--doc-lineheight': '1.75', '--doc-indent': '2em', '--ui-font': null,
        '--epub-fontsize': '17px', '--epub-width': '760px' }],
    [{ docFont: "'KaiTi'", fontSize: 20, lineHeight: 2, firstLineIndent: 0, uiFont: "'SimSun', serif", epubFontSize: 99, epubWidth: 10 },
      { '--doc-font': "'KaiTi'", '--doc-fontsize': '20px', '--doc-lineheight': '2', '--doc-indent': '0em', '--ui-font': "'SimSun', serif",
        '--epub-fontsize': null, '--epub-width': null }],
    [{ fontSize: 'big', lineHeight: null, epubFontSize: '17' },
      { '--doc-font': null, '--doc-fontsize': null, '--doc-lineheight': null, '--doc-indent': '0em', '--ui-font': null,
        '--epub-fontsize': null, '--epub-width': null }],
  ];
  for (const [settings, want] of cases) assert.deepEqual(typographyProperties(settings), want);

  const settings = { docFont: 'Georgia', fontSize: 18, lineHeight: 2, firstLineIndent: 8, justify: true, uiFont: '' };
  const { window, manager, calls } = themePage(settings);
  const root = window.document.documentElement;
  root.style.setProperty('--ui-font', 'Old');
  manager.applyTypography();
  assert.equal(root.style.getPropertyValue('--doc-indent'), '8em');
  assert.equal(root.style.getPropertyValue('--doc-font'), 'Georgia');
  assert.equal(root.style.getPropertyValue('--ui-font'), '');
  assert.equal(window.document.body.getAttribute('data-justify'), 'on');
  assert.deepEqual(calls, ['refresh', 'persist']);
});
