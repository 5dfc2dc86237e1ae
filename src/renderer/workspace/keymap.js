// The window-level keyboard map: which action a key press made with the platform modifier names.
// The checks run in a fixed order and the first match wins.

const ALT_DIGITS = { 1: 'edit:h1', 2: 'edit:h2', 3: 'edit:h3' };
const ALT_LETTERS = { s: 'edit:strike', u: 'edit:underline', h: 'edit:highlight', c: 'edit:codeBlock' };
const PLAIN_EDITS = { b: 'edit:bold', i: 'edit:italic', k: 'edit:link', '`': 'edit:inlineCode' };
const SHIFT_PREFIXES = [
  [['8', '*'], 'edit:ul'],
  [['7', '&'], 'edit:ol'],
  [['9', '('], 'edit:task'],
  [['.', '>'], 'edit:quote'],
];
const MODES = { 1: 'mode:edit', 2: 'mode:split', 3: 'mode:preview' };

export function isMacPlatform(platform) {
  return String(platform || '').toUpperCase().includes('MAC');
}

// `event` needs key, ctrlKey, metaKey, altKey, shiftKey. Answers an action name or null.
export function resolveShortcut(event, isMac = false) {
  const mod = isMac ? event.metaKey : event.ctrlKey;
  if (!mod || typeof event.key !== 'string') return null;
  const k = event.key.toLowerCase();
  const alt = !!event.altKey;
  const shift = !!event.shiftKey;

  if (alt && !shift && k === 'backspace') return 'table:deleteColumns';
  if (alt && shift && k === 'backspace') return 'table:deleteRows';
  if (alt && !shift && ALT_DIGITS[k]) return ALT_DIGITS[k];
  if (alt && !shift && ALT_LETTERS[k]) return ALT_LETTERS[k];
  if (!alt && !shift && PLAIN_EDITS[k]) return PLAIN_EDITS[k];
  if (shift && !alt && k === 'e') return 'toggleEditbar';
  if (shift && !alt && k === 'b') return 'toggleSidebar';
  if (shift && !alt && k === 'i') return 'edit:image';
  if (shift && !alt && k === 'h') return 'showHistory';
  if (shift && !alt) {
    for (const [keys, action] of SHIFT_PREFIXES) if (keys.includes(k)) return action;
  }
  if (!shift && (k === 'n' || k === 't')) return 'newTab';
  if (!shift && k === 'o') return 'openFile';
  if (k === 's') return shift ? 'saveAs' : 'save';
  if (k === 'w') return 'closeTab';
  if (!shift && k === 'e') return 'exportHtml';
  if (shift && k === 'p') return 'togglePalette';
  if (k === 'p') return 'print';
  if (!alt && MODES[k]) return MODES[k];
  if (shift && k === 't') return 'toggleTypewriter';
  if (k === ',') return 'openSettings';
  // The focus-mode button's tooltip promises Ctrl+Shift+F; the editor's search is Ctrl+F alone.
  if (shift && !alt && k === 'f') return 'toggleZen';
  return null;
}

// Installs the listener. `actions` maps action names to functions; a name without a function
// (its panel does not exist yet) lets the key through untouched.
export function installKeymap(target, actions, isMac) {
  const listener = (event) => {
    // A key that ends or moves inside an input-method composition belongs to the input method.
    if (event.isComposing || event.keyCode === 229) return;
    const name = resolveShortcut(event, isMac);
    if (!name) return;
    const run = actions[name] || (name.startsWith('edit:') && actions.edit ? () => actions.edit(name.slice(5)) : null);
    if (!run) return;
    event.preventDefault();
    run(event);
  };
  target.addEventListener('keydown', listener);
  return () => target.removeEventListener('keydown', listener);
}
