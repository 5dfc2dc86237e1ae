// Colour maths and colour tables of the themes. Pure: no DOM.
//
// app.js and the settings dialog use BASE_COLORS, CUSTOM_COLOR_KEYS, isDarkColor and hexToRgb;
// theme.js turns customThemeCss(colors) into the "custom-theme-style" element.

export const CUSTOM_COLOR_KEYS = ['accent', 'bg', 'panel', 'text', 'border'];

// Starting points for custom colours, one record per built-in theme.
export const BASE_COLORS = {
  light: { accent: '#0d9488', bg: '#faf7f2', panel: '#ffffff', text: '#1a2233', border: '#e4e7ee' },
  dark: { accent: '#3fbcaf', bg: '#161a24', panel: '#1e2430', text: '#e8ebf2', border: '#2c3648' },
  warm: { accent: '#0d9488', bg: '#fceddd', panel: '#f6e8d4', text: '#1a2233', border: '#e8d4b8' },
  green: { accent: '#15803d', bg: '#e8f2e9', panel: '#ddebe0', text: '#1f3d2b', border: '#c9dccc' },
};

export const THEMES = ['light', 'dark', 'warm', 'green', 'custom'];

// A fresh copy of a theme's base colours; the light ones for a name without base colours.
export function baseColorsOf(theme) {
  return { ...(BASE_COLORS[theme] ?? BASE_COLORS.light) };
}

// {r, g, b} for six hex digits with or without "#", any case, white space around ignored;
// null for anything else.
export function hexToRgb(hex) {
  if (typeof hex !== 'string') return null;
  const m = /^#?([0-9a-f]{6})$/i.exec(hex.trim());
  if (!m) return null;
  const n = parseInt(m[1], 16);
  return { r: (n >> 16) & 255, g: (n >> 8) & 255, b: n & 255 };
}

// Whether a colour reads as dark (perceived brightness below one half). False for non-colours.
export function isDarkColor(hex) {
  const rgb = hexToRgb(hex);
  if (!rgb) return false;
  return (0.299 * rgb.r + 0.587 * rgb.g + 0.114 * rgb.b) / 255 < 0.5;
}

// Rounds to the nearest integer, halves upwards. The small epsilon keeps products such as
// 0.12 * 25 (= 3.0000000000000004 or 2.9999999999999996) on the side their exact value is.
function roundHalfUp(x) {
  return Math.floor(x + 0.5 + 1e-9);
}

function hex2(n) {
  return n.toString(16).padStart(2, '0');
}

// The colour a + (b - a) * t per channel as "#rrggbb"; `a` unchanged when either is not a colour.
export function mix(a, b, t) {
  const x = hexToRgb(a);
  const y = hexToRgb(b);
  if (!x || !y) return a;
  const channel = (p, q) => Math.min(255, Math.max(0, roundHalfUp(p + (q - p) * t)));
  return '#' + hex2(channel(x.r, y.r)) + hex2(channel(x.g, y.g)) + hex2(channel(x.b, y.b));
}

// The five custom colours with the light base colour for every missing one.
export function completeCustomColors(colors) {
  const out = {};
  for (const key of CUSTOM_COLOR_KEYS) {
    const value = colors && typeof colors[key] === 'string' && colors[key] ? colors[key] : null;
    out[key] = value ?? BASE_COLORS.light[key];
  }
  return out;
}

// The custom theme's 22 variables as [name, value] pairs, derived from five colours.
export function customThemeVars(colors) {
  const { accent, bg, panel, text, border } = completeCustomColors(colors);
  const dark = isDarkColor(bg);
  return [
    ['--bg', bg],
    ['--bg-panel', panel],
    ['--bg-editor', bg],
    ['--bg-preview', bg],
    ['--bg-sidebar', panel],
    ['--bg-hover', mix(panel, text, dark ? 0.12 : 0.06)],
    ['--bg-active', mix(panel, text, dark ? 0.2 : 0.12)],
    ['--border', border],
    ['--text', text],
    ['--text-dim', mix(text, bg, 0.42)],
    ['--accent', accent],
    ['--accent-soft', mix(accent, bg, dark ? 0.72 : 0.84)],
    ['--code-bg', mix(bg, text, dark ? 0.1 : 0.05)],
    ['--quote-bg', mix(bg, text, dark ? 0.1 : 0.05)],
    ['--quote-border', accent],
    ['--table-border', border],
    ['--scrollbar', mix(text, bg, 0.42)],
    ['--shadow', dark ? 'rgba(0,0,0,.45)' : 'rgba(26,34,51,.08)'],
    ['--shadow-lg', dark ? 'rgba(0,0,0,.7)' : 'rgba(26,34,51,.12)'],
    ['--mark-bg', dark ? '#7c6f1f' : '#fbe7a8'],
    ['--danger', dark ? '#e08a8a' : '#a32d2d'],
    ['--link', '#378ADD'],
  ];
}

// Keeps a user's colour text from closing the rule it is written into.
function cssValue(value) {
  return String(value).replace(/[;{}<>\\]/g, '');
}

// The text of the custom theme's style element: one rule for body[data-theme="custom"].
export function customThemeCss(colors) {
  const lines = customThemeVars(colors).map(([name, value]) => `  ${name}: ${cssValue(value)};`);
  return `body[data-theme="custom"] {\n${lines.join('\n')}\n}\n`;
}

// Whether the appearance is dark: "dark"; for "custom" a dark background (white when unset).
export function isDarkTheme(theme, customColors) {
  if (theme === 'dark') return true;
  if (theme === 'custom') return isDarkColor(customColors?.bg || '#ffffff');
  return false;
}

// The start-up rule for custom colours: which colours fill the controls and the custom style
// element, and whether they become the stored custom colours.
export function startupCustomColors(theme, stored) {
  if (stored) return { colors: { ...stored }, store: false };
  if (theme === 'custom') return { colors: baseColorsOf('light'), store: true };
  return { colors: baseColorsOf(theme), store: false };
}
