// The rendering, mode and theme members of the page's test object `window.__test`.
//
// app/app.js use, just before start-up:
//   installRenderTestHooks(window.__test, {
//     themes,                      // ThemeManager
//     modes,                       // ViewModes
//     getSettings: () => settings,
//     preview,                     // Preview (optional): previewSettled()
//   });
// Optional deps: renderMarkdown (defaults to markdown.js's), doc (defaults to document).
import { loadRenderLibraries, renderMarkdown as pageRenderMarkdown } from '../markdown/markdown.js';
import { BASE_COLORS, CUSTOM_COLOR_KEYS } from '../theme/theme_colors.js';

// Counts of the rendered parts that the test object reports for a Markdown text.
export const RENDER_STAT_SELECTORS = {
  katex: '.katex',
  mathBlock: '.katex-display',
  mermaid: '.mermaid-box',
  table: 'table',
  mark: 'mark',
  u: 'u',
};

export function installRenderTestHooks(target, deps) {
  const {
    themes,
    modes,
    getSettings,
    preview = null,
    renderMarkdown = pageRenderMarkdown,
    doc = document,
  } = deps;

  // Settles once the preview shows the whole note of its latest render (a large note is put in
  // slice by slice).
  if (preview) target.previewSettled = () => preview.settled().then(() => true);

  // Renders off screen: the HTML goes into a detached element, nothing is drawn. (Answers a
  // promise: the rendering libraries load on first use.)
  target.renderStats = async (md) => {
    if (renderMarkdown === pageRenderMarkdown) await loadRenderLibraries();
    const holder = doc.createElement('div');
    holder.innerHTML = renderMarkdown(md);
    const stats = {};
    for (const [name, selector] of Object.entries(RENDER_STAT_SELECTORS)) {
      stats[name] = holder.querySelectorAll(selector).length;
    }
    return stats;
  };

  target.setTheme = (theme) => themes.applyTheme(theme);
  target.setMode = (mode) => modes.setMode(mode);

  // Sets a colour picker and its hex field, then fires the picker's input event, as a user would.
  target.setCustomColor = (key, value) => {
    if (!CUSTOM_COLOR_KEYS.includes(key)) return false;
    const picker = doc.getElementById(`color-${key}`);
    if (!picker) return false;
    picker.value = value;
    const hex = doc.getElementById(`hex-${key}`);
    if (hex) hex.value = value;
    picker.dispatchEvent(new doc.defaultView.Event('input', { bubbles: true }));
    return true;
  };

  target.getThemeVar = (name) =>
    doc.defaultView.getComputedStyle(doc.body).getPropertyValue(name).trim();

  target.getCustomColors = () => {
    const stored = getSettings().customColors;
    return stored ? { ...stored } : null;
  };

  target.isDarkNow = () => themes.isDark();

  target.baseColors = () => JSON.parse(JSON.stringify(BASE_COLORS));

  return target;
}
