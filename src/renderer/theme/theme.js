// Themes and typography on the page: the body's data-theme, the custom theme's style element,
// the typography properties on the root element, and what follows a theme change (editor token
// colours, diagram theme, a fresh preview).
//
// app/app.js use:
//   const themes = new ThemeManager({
//     getSettings: () => settings, persist: persistSettings,
//     themeSelects: [$('theme-select'), $('set-theme')],
//     syncColorControls: syncColorUI,                // optional: settings dialog's colour rows
//     syncTypographyControls: (s) => ...,            // optional: settings dialog's sliders
//     onHighlightChange: (dark) => view.dispatch({ effects:
//       themeCompartment.reconfigure(highlightExtension(dark)) }),
//     onEditorRefresh: () => view.dispatch({}),
//     rerenderPreview: () => preview.renderNow(),
//   });
//   start-up: themes.applyTypography(); ... themes.startup();   (steps 3 and 6 of start-up)
//   theme selectors, palette, colour controls: themes.applyTheme(name)
//   anywhere the look matters: themes.isDark()
import { customThemeCss, isDarkTheme, startupCustomColors } from './theme_colors.js';
import { initMermaid, mermaidLoaded } from '../markdown/markdown_mermaid.js';

export const CUSTOM_STYLE_ID = 'custom-theme-style';

// Typography properties on the root element, from a settings record. A property whose setting is
// empty or not a usable number is removed, so the style sheet's fallback applies.
export function typographyProperties(settings) {
  const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : null);
  const text = (v) => (typeof v === 'string' && v.trim() !== '' ? v : null);
  const inRange = (v, lo, hi) => num(v) !== null && v >= lo && v <= hi;
  const size = num(settings.fontSize);
  const height = num(settings.lineHeight);
  const indent = num(Number(settings.firstLineIndent ?? 0));
  return {
    '--doc-font': text(settings.docFont),
    '--doc-fontsize': size === null ? null : `${size}px`,
    '--doc-lineheight': height === null ? null : String(height),
    '--doc-indent': `${indent ?? 0}em`,
    '--ui-font': text(settings.uiFont),
    // Books keep a font size and reading width of their own.
    '--epub-fontsize': inRange(settings.epubFontSize, 10, 40) ? `${settings.epubFontSize}px` : null,
    '--epub-width': inRange(settings.epubWidth, 400, 2000) ? `${settings.epubWidth}px` : null,
  };
}

export class ThemeManager {
  constructor({
    doc = document,
    getSettings,
    persist = () => {},
    themeSelects = [],
    syncColorControls = null,
    syncTypographyControls = null,
    onHighlightChange = null,
    onEditorRefresh = null,
    rerenderPreview = null,
  }) {
    if (typeof getSettings !== 'function') throw new Error('ThemeManager needs getSettings');
    this.doc = doc;
    this.getSettings = getSettings;
    this.persist = persist;
    this.themeSelects = themeSelects.filter(Boolean);
    this.syncColorControls = syncColorControls;
    this.syncTypographyControls = syncTypographyControls;
    this.onHighlightChange = onHighlightChange;
    this.onEditorRefresh = onEditorRefresh;
    this.rerenderPreview = rerenderPreview;
  }

  isDark() {
    const s = this.getSettings();
    return isDarkTheme(s.theme, s.customColors);
  }

  // Tells the engine whether the look is dark (`color-scheme`), so that its own parts (form
  // controls, scroll bars, the caret) are drawn for a dark background.
  markLook() {
    this.doc.body.setAttribute('data-look', this.isDark() ? 'dark' : 'light');
  }

  // Switches the theme. Answers a promise that settles once the preview has been rendered again.
  applyTheme(theme) {
    const s = this.getSettings();
    s.theme = theme;
    this.doc.body.setAttribute('data-theme', theme);
    for (const select of this.themeSelects) select.value = theme;
    if (theme === 'custom' && s.customColors) {
      this.applyCustomColors(s.customColors);
      this.syncColorControls?.(s.customColors);
    }
    const dark = this.isDark();
    this.markLook();
    // Native controls (check boxes, scroll bars) follow the theme's lightness.
    this.doc.body.style.colorScheme = dark ? 'dark' : 'light';
    this.onHighlightChange?.(dark);
    // mermaid is only initialised for the new look when it is in use already; otherwise the first
    // diagram loads it with the right theme.
    const diagrams = mermaidLoaded() ? initMermaid(dark ? 'dark' : 'light') : Promise.resolve(true);
    const rendered = diagrams
      .catch(() => false)
      .then(() => this.rerenderPreview?.());
    this.persist();
    return rendered;
  }

  // Writes the custom theme's variables into its style element (created on first use).
  applyCustomColors(colors) {
    let style = this.doc.getElementById(CUSTOM_STYLE_ID);
    if (!style) {
      style = this.doc.createElement('style');
      style.id = CUSTOM_STYLE_ID;
      this.doc.head.append(style);
    }
    style.textContent = customThemeCss(colors);
    this.markLook();
  }

  // Sets the typography properties and data-justify from the settings, then lets the settings
  // dialog and the editor follow, and persists.
  applyTypography() {
    const s = this.getSettings();
    const root = this.doc.documentElement;
    for (const [name, value] of Object.entries(typographyProperties(s))) {
      if (value === null) root.style.removeProperty(name);
      else root.style.setProperty(name, value);
    }
    this.doc.body.setAttribute('data-justify', s.justify ? 'on' : 'off');
    this.syncTypographyControls?.(s);
    this.onEditorRefresh?.();
    this.persist();
  }

  // Start-up: fills the colour controls and the custom style element once. With the custom theme
  // and no stored colours, a copy of the light base colours becomes the stored colours.
  startup() {
    const s = this.getSettings();
    const { colors, store } = startupCustomColors(s.theme, s.customColors);
    if (store) {
      s.customColors = { ...colors };
      this.persist();
    }
    this.applyCustomColors(colors);
    this.syncColorControls?.(colors);
  }

  // A copy of the stored custom colours, or null.
  customColors() {
    const stored = this.getSettings().customColors;
    if (!stored) return null;
    const copy = {};
    for (const key of Object.keys(stored)) copy[key] = stored[key];
    return copy;
  }
}
