// The settings dialog's colour rows and typography controls brought in line with the theme state.
// Only the values shown change here; the dialog's own listeners are elsewhere.
import { BASE_COLORS, CUSTOM_COLOR_KEYS } from './theme_colors.js';

// Puts each custom colour (the light base colour for a missing one) into its picker and hex field.
export function syncColorControls(doc, colors) {
  for (const key of CUSTOM_COLOR_KEYS) {
    const value = colors?.[key] || BASE_COLORS.light[key];
    const picker = doc.getElementById(`color-${key}`);
    const hex = doc.getElementById(`hex-${key}`);
    // A colour picker only holds "#rrggbb"; anything else would be replaced by black.
    if (picker && /^#[0-9a-f]{6}$/i.test(value)) picker.value = value.toLowerCase();
    if (hex) hex.value = value;
  }
}

// The labels next to the typography sliders.
export function typographyLabels(s) {
  return {
    fontSize: `${s.fontSize}px`,
    lineHeight: String(s.lineHeight),
    indent: Number(s.firstLineIndent ?? 0) === 0 ? '关闭' : `${Number(s.firstLineIndent)} 字符`,
    epubFontSize: `${s.epubFontSize}px`,
    epubWidth: `${s.epubWidth}px`,
  };
}

export function syncTypographyControls(doc, s) {
  const set = (id, apply) => {
    const el = doc.getElementById(id);
    if (el) apply(el);
  };
  const labels = typographyLabels(s);
  set('set-fontsize', (el) => (el.value = String(s.fontSize)));
  set('set-fontsize-val', (el) => (el.textContent = labels.fontSize));
  set('set-lineheight', (el) => (el.value = String(s.lineHeight)));
  set('set-lineheight-val', (el) => (el.textContent = labels.lineHeight));
  set('set-indent', (el) => (el.value = String(Number(s.firstLineIndent ?? 0))));
  set('set-indent-val', (el) => (el.textContent = labels.indent));
  set('set-justify', (el) => (el.checked = !!s.justify));
  set('set-epub-fontsize', (el) => (el.value = String(s.epubFontSize)));
  set('set-epub-fontsize-val', (el) => (el.textContent = labels.epubFontSize));
  set('set-epub-width', (el) => (el.value = String(s.epubWidth)));
  set('set-epub-width-val', (el) => (el.textContent = labels.epubWidth));
}
