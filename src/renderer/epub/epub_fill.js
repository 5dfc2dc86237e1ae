// Puts a long fragment into the page a slice at a time, with a frame between slices, so that
// laying out a long chapter never holds the page for long. An element too large for one slice
// goes in empty and is filled the same way.

// Characters of text per slice.
export const SLICE_CHARS = 12000;

const nextFrame = () =>
  new Promise((resolve) => {
    // A hidden window gets no frames; the timer makes sure the work still goes on.
    const timer = setTimeout(resolve, 50);
    requestAnimationFrame(() => {
      clearTimeout(timer);
      setTimeout(resolve, 0);
    });
  });

// Moves the children of `fragment` into `target`. `stillWanted()` is asked after every frame;
// answers false (leaving the target part filled) once it says no, else true.
export async function fillInSlices(target, fragment, stillWanted, { sliceChars = SLICE_CHARS, frame = nextFrame } = {}) {
  let left = sliceChars;
  const fill = async (into, nodes) => {
    for (const node of nodes) {
      const size = node.textContent.length;
      if (size <= left || node.nodeType !== 1 || !node.firstChild) {
        into.appendChild(node);
        left -= size;
      } else {
        const kids = [...node.childNodes];
        for (const kid of kids) node.removeChild(kid);
        into.appendChild(node);
        if (!(await fill(node, kids))) return false;
      }
      if (left <= 0) {
        await frame();
        if (!stillWanted()) return false;
        left = sliceChars;
      }
    }
    return true;
  };
  return fill(target, [...fragment.childNodes]);
}
