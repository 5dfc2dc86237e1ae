// Where a block (table, code block, rule) goes so that it stands on its own: on its own lines,
// with an empty line between it and any neighbouring text. Without that a table swallows the
// next line as a row, and a "---" under a paragraph turns the paragraph into a heading.

const blank = (s) => s.trim() === '';

// `doc` is an editor Text; [from, to] is the range the block replaces. Answers the text to
// insert there and the offset of the block's own text inside it.
export function blockInsertion(doc, from, to, text) {
  const first = doc.lineAt(from);
  const last = doc.lineAt(to);
  const before = doc.sliceString(first.from, from);
  const after = doc.sliceString(to, last.to);

  let lead = '';
  if (!blank(before)) lead = '\n\n';
  else if (first.number > 1 && !blank(doc.line(first.number - 1).text)) lead = '\n';

  let trail = '';
  if (!blank(after)) trail = '\n\n';
  else if (after !== '') trail = '\n';
  else if (last.number < doc.lines && !blank(doc.line(last.number + 1).text)) trail = '\n';

  return { insert: lead + text + trail, start: lead.length };
}
