// View modes (edit, split, preview), typewriter and focus modes, and the divider between the
// editor and the preview.
//
// app/app.js use:
//   const modes = new ViewModes({
//     body: document.body, modeSeg: $('mode-seg'),
//     typewriterButton: $('btn-typewriter'), typewriterCheck: $('set-typewriter'),
//     zenButton: $('btn-zen'), zenCheck: $('set-zen'),
//     getSettings: () => settings, persist: persistSettings, getView: () => view,
//   });
//   modes.setMode('split' | 'edit' | 'preview');  modes.setModeDom(mode) for book tabs;
//   modes.setTypewriter(on); modes.setZen(on);
//   editor keyup / input / after composition: if (settings.typewriter) modes.centerCursor();
//   const divider = new Divider({ divider: $('divider'), main: $('main'),
//     editorPane: $('editor-pane'), body: document.body, onEnd: () => modes.remeasure() });
//   divider.attach();

export const MODES = ['edit', 'split', 'preview'];
export const SHARE_MIN = 0.15;
export const SHARE_MAX = 0.85;

// The editor's share of the main area for a pointer at `x`, clamped to 15 %-85 %.
// Null when the main area has no width.
export function dividerShare(x, mainLeft, mainWidth) {
  if (!(mainWidth > 0)) return null;
  const share = (x - mainLeft) / mainWidth;
  return Math.min(SHARE_MAX, Math.max(SHARE_MIN, share));
}

// The scroll offset that centres a line block in the editor's visible area, never above 0.
export function centredOffset(blockTop, blockHeight, visibleHeight) {
  return Math.max(0, blockTop - visibleHeight / 2 + blockHeight / 2);
}

const onOff = (on) => (on ? 'on' : 'off');

export class ViewModes {
  constructor({
    body = document.body,
    modeSeg = null,
    typewriterButton = null,
    typewriterCheck = null,
    zenButton = null,
    zenCheck = null,
    getSettings,
    persist = () => {},
    getView = () => null,
  }) {
    this.body = body;
    this.modeSeg = modeSeg;
    this.typewriterButton = typewriterButton;
    this.typewriterCheck = typewriterCheck;
    this.zenButton = zenButton;
    this.zenCheck = zenCheck;
    this.getSettings = getSettings;
    this.persist = persist;
    this.getView = getView;
  }

  // Asks the editor to measure itself again on the next frame.
  remeasure() {
    requestAnimationFrame(() => this.getView()?.requestMeasure());
  }

  // Shows a mode without changing the setting (book tabs show preview-only this way).
  setModeDom(mode) {
    if (!MODES.includes(mode)) return false;
    this.body.setAttribute('data-mode', mode);
    for (const button of this.modeSeg?.querySelectorAll('button[data-mode]') ?? []) {
      button.classList.toggle('active', button.getAttribute('data-mode') === mode);
    }
    this.remeasure();
    return true;
  }

  setMode(mode) {
    if (!MODES.includes(mode)) return false;
    this.getSettings().mode = mode;
    this.persist();
    return this.setModeDom(mode);
  }

  setTypewriter(on) {
    on = Boolean(on);
    this.getSettings().typewriter = on;
    this.persist();
    this.body.setAttribute('data-typewriter', onOff(on));
    this.typewriterButton?.classList.toggle('active', on);
    if (this.typewriterCheck) this.typewriterCheck.checked = on;
    requestAnimationFrame(() => {
      if (on) this.centerCursor();
      this.getView()?.requestMeasure();
    });
  }

  setZen(on) {
    on = Boolean(on);
    this.getSettings().zen = on;
    this.persist();
    this.body.setAttribute('data-zen', onOff(on));
    this.zenButton?.classList.toggle('active', on);
    if (this.zenCheck) this.zenCheck.checked = on;
    this.remeasure();
  }

  // Scrolls the editor smoothly so that the main cursor's line stands in the middle.
  centerCursor() {
    const view = this.getView();
    if (!view) return;
    const block = view.lineBlockAt(view.state.selection.main.head);
    const top = view.documentPadding.top + block.top;
    const target = centredOffset(top, block.height, view.scrollDOM.clientHeight);
    view.scrollDOM.scrollTo({ top: target, behavior: 'smooth' });
  }
}

// Dragging the divider sets the editor pane's share of the main area. The share lives only in
// the layout; it is not a setting.
export class Divider {
  constructor({ divider, main, editorPane, body = document.body, onEnd = null }) {
    this.divider = divider;
    this.main = main;
    this.editorPane = editorPane;
    this.body = body;
    this.onEnd = onEnd;
    this.dragging = false;
    this.onDown = (event) => this.start(event);
    this.onMove = (event) => this.move(event);
    this.onUp = () => this.end();
  }

  attach() {
    const win = this.body.ownerDocument.defaultView;
    this.divider.addEventListener('mousedown', this.onDown);
    win.addEventListener('mousemove', this.onMove);
    win.addEventListener('mouseup', this.onUp);
    return () => {
      this.divider.removeEventListener('mousedown', this.onDown);
      win.removeEventListener('mousemove', this.onMove);
      win.removeEventListener('mouseup', this.onUp);
    };
  }

  start(event) {
    event.preventDefault();
    this.dragging = true;
    this.divider.classList.add('drag');
    this.body.classList.add('resizing');
  }

  move(event) {
    if (!this.dragging) return;
    const rect = this.main.getBoundingClientRect();
    const share = dividerShare(event.clientX, rect.left, rect.width);
    if (share === null) return;
    this.editorPane.style.flex = `0 0 ${(share * 100).toFixed(3)}%`;
  }

  end() {
    if (!this.dragging) return;
    this.dragging = false;
    this.divider.classList.remove('drag');
    this.body.classList.remove('resizing');
    this.onEnd?.();
  }
}
