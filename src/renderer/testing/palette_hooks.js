// The palette members of `window.__test`.
export function installPaletteTestHooks(target, palette) {
  Object.assign(target, {
    paletteOpen: () => palette.show(),
    paletteClose: () => palette.close(),
    paletteIsOpen: () => palette.open,
    paletteQuery: (q) => palette.query(q),
    paletteRun: (label) => palette.runLabel(String(label)),
    paletteCount: () => palette.commands.length,
  });
}
