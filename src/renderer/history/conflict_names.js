// Conflict copies that sync tools leave beside a note when two devices changed it, recognised by
// name alone, and which note each belongs to. Plain strings only; no DOM, no host.
//   Syncthing:  名字.sync-conflict-20240105-093000-ABCDEFG.md
//   Nextcloud:  名字 (conflicted copy 2024-01-05 093000).md
//   Dropbox:    名字 (小王's conflicted copy 2024-01-05).md   (also "… (1))" for a second one)

const NOTE_EXT = '(\\.(?:md|markdown|txt|mdown|mkd))';

const PATTERNS = [
  {
    kind: 'syncthing',
    re: new RegExp(`^(.+)\\.sync-conflict-\\d{8}-\\d{6}-[A-Z0-9]{7}${NOTE_EXT}$`, 'i'),
  },
  {
    kind: 'nextcloud',
    re: new RegExp(`^(.+?) \\(conflicted copy \\d{4}-\\d{2}-\\d{2} \\d{6}\\)${NOTE_EXT}$`, 'i'),
  },
  {
    // The device or user name in front may hold anything but the closing of the brackets.
    kind: 'dropbox',
    re: new RegExp(`^(.+?) \\([^()]*\\S[^()]* conflicted copy \\d{4}-\\d{2}-\\d{2}(?: \\(\\d+\\))?\\)${NOTE_EXT}$`, 'i'),
  },
];

// Folders and files of the sync tools themselves: never listed, marked or touched.
const SYNC_TOOL_NAMES = new Set(['.stversions', '.stfolder', '.stignore', '.sync', '.syncthing']);

// Whether a path lies in, or is, a sync tool's own (hidden) entry. Any segment beginning with "."
// counts: the tree never shows hidden entries either.
export function isSyncToolPath(path) {
  return String(path)
    .split('/')
    .some((segment) => SYNC_TOOL_NAMES.has(segment.toLowerCase()) || segment.startsWith('.'));
}

// The note a conflict copy's name stands for: { original, kind }, or null when `name` is no
// conflict copy. The original keeps the copy's extension.
export function parseConflictName(name) {
  const text = String(name ?? '');
  if (text.startsWith('.')) return null;
  for (const { kind, re } of PATTERNS) {
    const m = re.exec(text);
    if (!m) continue;
    const base = m[1];
    // A name made only of the pattern ("(conflicted copy …).md" alone) names no note.
    if (!base.trim()) return null;
    return { original: base + m[2], kind };
  }
  return null;
}

const folderOf = (path) => {
  const cut = path.lastIndexOf('/');
  return cut < 0 ? '' : cut === 0 ? '/' : path.slice(0, cut);
};
const joinPath = (folder, name) => (folder === '' ? name : folder.endsWith('/') ? folder + name : `${folder}/${name}`);

// The conflict copies among `paths` (note paths, of one folder or many), each with the note it
// belongs to in the same folder: [{ note, copy, kind }], in the order of `paths`. Entries inside
// a sync tool's hidden folders are left out.
export function conflictPairs(paths) {
  const out = [];
  for (const path of paths) {
    const p = String(path);
    if (isSyncToolPath(p)) continue;
    const folder = folderOf(p);
    const parsed = parseConflictName(p.slice(p.lastIndexOf('/') + 1));
    if (parsed) out.push({ note: joinPath(folder, parsed.original), copy: p, kind: parsed.kind });
  }
  return out;
}

// The marks of one folder's notes, by name: a copy names its note; a note that exists and has
// copies lists them. Map name -> { role: 'copy', note, kind } | { role: 'note', copies: [names] }.
export function conflictMarks(names) {
  const present = new Set(names.map(String));
  const marks = new Map();
  for (const name of present) {
    const parsed = parseConflictName(name);
    if (!parsed) continue;
    marks.set(name, { role: 'copy', note: parsed.original, kind: parsed.kind });
    if (!present.has(parsed.original)) continue;
    const mark = marks.get(parsed.original);
    if (mark?.role === 'note') mark.copies.push(name);
    // A note that is itself a copy of another keeps its copy mark.
    else if (!mark) marks.set(parsed.original, { role: 'note', copies: [name] });
  }
  return marks;
}

// The tooltip of a mark.
export function markTip(mark) {
  if (!mark) return '';
  if (mark.role === 'copy') return `同步冲突副本，原笔记：${mark.note}`;
  return `有同步冲突副本：${mark.copies.join('、')}`;
}
