// The editor's token colours follow the appearance: One Dark's highlight style when the look is
// dark, CodeMirror's default highlight style otherwise. Only token colours change; the editor's
// own colours come from the theme variables.
//
// app/app.js use: put `highlightExtension(themes.isDark())` into the highlighting compartment when an
// editor state is built, and reconfigure that compartment with it from the `onHighlightChange`
// callback of ThemeManager.
import { syntaxHighlighting, defaultHighlightStyle } from '@codemirror/language';
import { oneDarkHighlightStyle } from '@codemirror/theme-one-dark';

export function highlightStyleFor(dark) {
  return dark ? oneDarkHighlightStyle : defaultHighlightStyle;
}

export function highlightExtension(dark) {
  return syntaxHighlighting(highlightStyleFor(dark));
}
