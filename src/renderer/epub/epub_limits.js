// How much of one chapter the page takes: the head of the chapter's file that is parsed at all,
// and the characters and elements of it that are laid out. A chapter past these shows its start
// and a line saying where it was cut. Works on any DOM (the page's, or jsdom's in node tests).

export const CHAPTER_LIMITS = Object.freeze({
  // Bytes of the chapter's file that are parsed; the rest is never decoded.
  sourceBytes: 1024 * 1024,
  // Characters of text (white space not counted) and elements laid out.
  chars: 120000,
  elements: 10000,
  // Elements nested deeper than this are cut with everything after them.
  depth: 200,
});

export const cutLineText = (shown) => `本章过长，只显示前 ${shown} 字`;

const SPACE = /\s/;
const SPACES = /\s+/g;

const visibleLength = (text) => text.length - (text.match(SPACES)?.join('').length ?? 0);

// The start of `text` holding `budget` visible characters.
function visiblePrefix(text, budget) {
  let n = 0;
  for (let i = 0; i < text.length; i++) {
    if (SPACE.test(text[i])) continue;
    if (n === budget) return text.slice(0, i);
    n++;
  }
  return text;
}

// Removes everything after `node` in document order, up to `root`.
function removeAfter(node, root) {
  for (let n = node; n && n !== root; n = n.parentNode) {
    while (n.nextSibling) n.parentNode.removeChild(n.nextSibling);
  }
}

// Cuts the tree under `root` in place to the limits. Answers the visible characters kept and
// whether anything was cut.
export function capTree(root, limits = CHAPTER_LIMITS) {
  let shown = 0;
  let count = 0;
  let level = 1;
  let node = root.firstChild;
  while (node) {
    if (node.nodeType === 1) {
      count++;
      if (count > limits.elements || level > limits.depth) {
        removeAfter(node, root);
        node.parentNode.removeChild(node);
        return { shown, cut: true };
      }
      if (node.firstChild) {
        node = node.firstChild;
        level++;
        continue;
      }
    } else if (node.nodeType === 3) {
      const n = visibleLength(node.data);
      if (shown + n > limits.chars) {
        node.data = visiblePrefix(node.data, limits.chars - shown);
        removeAfter(node, root);
        return { shown: limits.chars, cut: true };
      }
      shown += n;
    }
    while (node && node !== root && !node.nextSibling) {
      node = node.parentNode;
      level--;
    }
    node = node && node !== root ? node.nextSibling : null;
  }
  return { shown, cut: false };
}
