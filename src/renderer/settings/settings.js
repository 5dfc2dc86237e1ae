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
  // Local history of the notes: versions older than this many days go first, and all of them
  // together stay under this many megabytes (the host keeps each note's newest version anyway).
  historyDays: 30,
  historyMegabytes: 500,
});

export function defaultSettings() {
  return { ...DEFAULT_SETTINGS };
}

// What each known key may hold, as its control offers it: a number range (the slider's), a set
// of choices, a flag, a text, or a record.
const NUMBER_RANGES = {
  fontSize: [12, 24],
  lineHeight: [1.4, 2.4],
  firstLineIndent: [0, 8],
  historyDays: [1, 3650],
  historyMegabytes: [10, 100000],
};
// Keys whose number is a whole one.
const WHOLE_NUMBERS = new Set(['historyDays', 'historyMegabytes']);
const CHOICES = {
  theme: ['light', 'dark', 'warm', 'green', 'custom'],
  sidebar: ['open', 'closed'],
  editbar: ['open', 'closed'],
  mode: ['edit', 'split', 'preview'],
};

// A stored value brought into what its key may hold: a number is clamped to its control's range
// (a numeric text counts as its number), anything else of the wrong kind gives the default.
export function normalizeSetting(key, value) {
  const fallback = DEFAULT_SETTINGS[key];
  if (Object.hasOwn(NUMBER_RANGES, key)) {
    const [min, max] = NUMBER_RANGES[key];
    const n = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
    if (typeof n !== 'number' || !Number.isFinite(n)) return fallback;
    const clamped = Math.min(max, Math.max(min, n));
    return WHOLE_NUMBERS.has(key) ? Math.round(clamped) : clamped;
  }
  if (Object.hasOwn(CHOICES, key)) return CHOICES[key].includes(value) ? value : fallback;
  if (typeof fallback === 'boolean') return typeof value === 'boolean' ? value : fallback;
  if (typeof fallback === 'string') return typeof value === 'string' ? value : fallback;
  if (key === 'customColors') return value && typeof value === 'object' && !Array.isArray(value) ? value : null;
  return value;
}

// Merges a parsed stored value over fresh defaults, one level deep, each known key normalised.
// Keys the defaults know keep their place in the order; unknown stored keys follow. Anything
// that is not a plain object contributes nothing.
export function mergeSettings(stored) {
  const merged = defaultSettings();
  if (stored && typeof stored === 'object' && !Array.isArray(stored)) {
    for (const key of Object.keys(stored)) merged[key] = normalizeSetting(key, stored[key]);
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
