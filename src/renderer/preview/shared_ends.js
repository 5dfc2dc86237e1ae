// How much two versions of an editor document (@codemirror/state's Text, a tree of leaves of
// whole lines) share at the start and at the end, found without turning either into one string.
// An edit gives the new version new leaves only along the path to the change; every other leaf is
// the very same object in both versions, so comparing leaves by identity from either end finds
// most of the shared text at once, and only the neighbourhood of the change is compared as text.

// The leaves of `doc` in order (consecutive leaves are separated by one line break).
function leavesOf(doc) {
  const out = [];
  const walk = (node) => {
    if (node.children) for (const child of node.children) walk(child);
    else out.push(node);
  };
  walk(doc);
  return out;
}

// Compares `a` and `b` as text from `from` up to `limit` (both within each), in stretches that
// double in length; answers the first position where they differ, or `limit`.
function firstDifference(a, b, from, limit) {
  let at = from;
  let step = 64;
  while (at < limit) {
    const n = Math.min(step, limit - at);
    const x = a.sliceString(at, at + n);
    const y = b.sliceString(at, at + n);
    if (x !== y) {
      let k = 0;
      while (x.charCodeAt(k) === y.charCodeAt(k)) k++;
      return at + k;
    }
    at += n;
    step *= 2;
  }
  return limit;
}

// Like firstDifference from the ends: `shared` characters at the end are known to be the same;
// answers how many are, up to `limit`.
function sharedEnd(a, b, shared, limit) {
  let n = shared;
  let step = 64;
  while (n < limit) {
    const k = Math.min(step, limit - n);
    const x = a.sliceString(a.length - n - k, a.length - n);
    const y = b.sliceString(b.length - n - k, b.length - n);
    if (x !== y) {
      let same = 0;
      while (same < k && x.charCodeAt(k - 1 - same) === y.charCodeAt(k - 1 - same)) same++;
      return n + same;
    }
    n += k;
    step *= 2;
  }
  return limit;
}

// { prefix, suffix }: the lengths of the longest shared start and, after it, the longest shared
// end of documents `a` and `b` (prefix + suffix never exceeds the shorter length).
export function sharedEnds(a, b) {
  const min = Math.min(a.length, b.length);
  if (a === b) return { prefix: a.length, suffix: 0 };
  const la = leavesOf(a);
  const lb = leavesOf(b);
  let known = 0;
  let i = 0;
  while (i < la.length && i < lb.length && la[i] === lb[i]) {
    known += la[i].length + 1;
    i++;
  }
  const prefix = firstDifference(a, b, Math.min(known, min), min);
  let tailKnown = 0;
  let j = 0;
  while (j < la.length - i && j < lb.length - i && la[la.length - 1 - j] === lb[lb.length - 1 - j]) {
    tailKnown += la[la.length - 1 - j].length + 1;
    j++;
  }
  const room = min - prefix;
  const suffix = sharedEnd(a, b, Math.min(tailKnown, room), room);
  return { prefix, suffix };
}
