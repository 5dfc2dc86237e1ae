// The editor's token colours follow the appearance: One Dark's highlight style when the look is
// dark, CodeMirror's default highlight style otherwise, with headings in the theme's own look.
// Only token colours change; the editor's own colours come from the theme variables.
//
// app/app.js use: put `highlightExtension(themes.isDark())` into the highlighting compartment when an
// editor state is built, and reconfigure that compartment with it from the `onHighlightChange`
// callback of ThemeManager.
import { HighlightStyle, syntaxHighlighting, defaultHighlightStyle } from '@codemirror/language';
import { tags } from '@lezer/highlight';
import { oneDarkHighlightStyle } from '@codemirror/theme-one-dark';

// Headings in the edit pane look like the theme's headings: its weight and text colour, never
// underlined (the default style underlines them, which reads as a link in Chinese text).
const HEADING = { tag: tags.heading, fontWeight: '600', color: 'var(--text)', textDecoration: 'none' };
// Code spans and code blocks keep a monospace font whatever the document font is.
const CODE = { tag: tags.monospace, fontFamily: 'var(--pine-font-mono, monospace)' };

function withThemeHeadings(style) {
  const specs = style.specs.filter((spec) => ![spec.tag].flat().includes(tags.heading));
  return HighlightStyle.define([...specs, HEADING, CODE]);
}

const LIGHT = withThemeHeadings(defaultHighlightStyle);
const DARK = withThemeHeadings(oneDarkHighlightStyle);

export function highlightStyleFor(dark) {
  return dark ? DARK : LIGHT;
}

export function highlightExtension(dark) {
  return syntaxHighlighting(highlightStyleFor(dark));
}
