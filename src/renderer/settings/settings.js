// The settings record: one flat object of preferences kept in local storage under
// "dbe-settings". Setters elsewhere change a key and call persistSettings() at once.

export const SETTINGS_KEY = 'dbe-settings';

export const DEFAULT_SETTINGS = Object.freeze({
  theme: 'light',
  uiFont: '',
  docFont: '',
  fontSize: 15.5,
  lineHeight: 1.75,
  firstLineIndent: 2,
  justify: false,
  macTraffic: false,
  lineNumbers: true,
  typewriter: false,
  zen: false,
  autosave: false,
  sidebar: 'open',
  editbar: 'open',
  customColors: null,
  mode: 'split',
  clipboardPaused: false,
  restoreSession: false,
  updateCheckAtStart: true,
  // Books: font size (px) and reading width (px), apart from the note preview's.
  epubFontSize: 17,
  epubWidth: 760,
});

export function defaultSettings() {
  return { ...DEFAULT_SETTINGS };
}

// Merges a parsed stored value over fresh defaults, one level deep. Keys the defaults know keep
// their place in the order; unknown stored keys follow. Anything that is not a plain object
// contributes nothing.
export function mergeSettings(stored) {
  const merged = defaultSettings();
  if (stored && typeof stored === 'object' && !Array.isArray(stored)) {
    for (const key of Object.keys(stored)) merged[key] = stored[key];
  }
  return merged;
}

// Reads and merges the stored record; unreadable or unparsable storage yields the defaults.
export function loadSettings(storage = globalThis.localStorage) {
  try {
    const raw = storage.getItem(SETTINGS_KEY);
    return mergeSettings(raw == null ? {} : JSON.parse(raw));
  } catch {
    return defaultSettings();
  }
}

// Writes the whole record; a storage that is missing or full is ignored, the in-memory record
// stays authoritative.
export function persistSettings(settings, storage = globalThis.localStorage) {
  try {
    storage.setItem(SETTINGS_KEY, JSON.stringify(settings));
  } catch {
    /* storage unavailable or full */
  }
}
