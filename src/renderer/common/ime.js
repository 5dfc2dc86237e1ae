// An Enter, Escape or arrow key that finishes or moves inside an input-method composition
// belongs to the input method, never to the page.
export const isComposingKey = (e) => !!e.isComposing || e.keyCode === 229;
