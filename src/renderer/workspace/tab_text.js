// A tab's text while it is edited: the editor's document (a rope of lines) is kept as it is, and
// turned into one string only when someone reads `tab.doc` (a save, the journal, the preview),
// never on every keystroke. The status bar's counts follow the editor's changes: each change
// costs as much as the text it removes and inserts, not the whole note.
//
// documents.js use:
//   keepTabText(tab);               // once, when the tab is made: `tab.doc` becomes lazy
//   setTabText(tab, update.state.doc);   // on an edit (a string is taken as well)
//   showTabText(tab, view.state.doc);     // the editor was given the tab's string
// app/app.js use (on every editor update with a document change):
//   followCounts(update);
// preview use:
//   tabDocument(tab);               // the editor document, or null
// recovery journal use:
//   tabText(tab);                   // the string when current, else the editor document
// statusbar.js use:
//   const { lines, chars } = tabCounts(tab);
import { countChars, countLines } from '../common/status_text.js';

const texts = new WeakMap(); // tab -> { string, rope }: one of the two is current
const charsOfRope = new WeakMap(); // editor document -> its count of characters that are not white space

// Turns the tab's `doc` field into an accessor over a string or an editor document.
export function keepTabText(tab) {
  // `string` is current unless `rope` is newer than the document it was made from (`from`).
  const held = { string: typeof tab.doc === 'string' ? tab.doc : '', rope: null, from: null };
  texts.set(tab, held);
  Object.defineProperty(tab, 'doc', {
    configurable: true,
    enumerable: true,
    get() {
      if (held.rope && held.from !== held.rope) {
        held.string = held.rope.toString();
        held.from = held.rope;
      }
      return held.string;
    },
    set(value) {
      setTabText(tab, value);
    },
  });
  return tab;
}

// The tab's text is now `text`: a string or an editor document (read lazily).
export function setTabText(tab, text) {
  const held = texts.get(tab);
  if (!held) {
    tab.doc = String(text);
    return;
  }
  if (typeof text === 'string') {
    held.string = text;
    held.rope = null;
  } else {
    held.rope = text;
  }
}

// The editor now shows the tab's text (the string it holds) as `doc`: the document is kept with
// the string, which stays what `tab.doc` answers until the next edit.
export function showTabText(tab, doc) {
  const held = texts.get(tab);
  // (An edit not read as a string yet is the newer text.)
  if (!held || (held.rope && held.from !== held.rope)) return;
  held.rope = doc;
  held.from = doc;
}

// The editor document that holds the tab's text, or null when there is none (a text set but not
// shown yet); the preview reads it around its changes instead of as one string.
export function tabDocument(tab) {
  return (tab && texts.get(tab)?.rope) ?? null;
}

// The tab's text as it is held, without making a string of it: the string while it is current
// (with the file's own line breaks), else the editor's newer document. A new edit answers a new
// document; reading `tab.doc` makes the string current again.
export function tabText(tab) {
  const held = tab ? texts.get(tab) : null;
  if (!held) return tab?.doc ?? '';
  return held.rope && held.from !== held.rope ? held.rope : held.string;
}

// The count for an editor document, by walking its lines once (the first time it is seen).
function charsOf(rope) {
  let n = charsOfRope.get(rope);
  if (n === undefined) {
    n = 0;
    for (const iter = rope.iter(); !iter.next().done; ) {
      if (!iter.lineBreak) n += countChars(iter.value);
    }
    charsOfRope.set(rope, n);
  }
  return n;
}

// Carries the count over an editor update from the text the changes removed and inserted.
export function followCounts(update) {
  if (!update.docChanged) return;
  const before = charsOfRope.get(update.startState.doc);
  if (before === undefined) return; // counted from scratch when asked
  let n = before;
  update.changes.iterChanges((fromA, toA, fromB, toB, inserted) => {
    if (toA > fromA) n -= countChars(update.startState.doc.sliceString(fromA, toA));
    if (inserted.length > 0) n += countChars(inserted.toString());
  });
  charsOfRope.set(update.state.doc, n);
}

let lastString = null;
let lastCounts = null;

// Lines and characters that are not white space of the tab's text ({ 0, 0 } for no tab).
export function tabCounts(tab) {
  if (!tab) return { lines: 0, chars: 0 };
  const held = texts.get(tab);
  if (held?.rope) {
    const rope = held.rope;
    return { lines: rope.length === 0 ? 0 : rope.lines, chars: charsOf(rope) };
  }
  const text = tab.doc;
  if (text !== lastString) {
    lastString = text;
    lastCounts = { lines: countLines(text), chars: countChars(text) };
  }
  return lastCounts;
}
