// The frame of the history feature's dialogs: a page-covering layer with a box, a title line with
// its buttons, and a body. Built on first use; Escape (outside an input method's composition),
// the close button and a click beside the box call `onClose`.
import { isComposingKey } from '../common/ime.js';

export function buildModalFrame(doc, { id, title, boxClass, buttons = [], onClose }) {
  const root = doc.createElement('div');
  root.id = id;
  root.className = 'modal history-modal';
  root.hidden = true;
  root.setAttribute('role', 'dialog');
  root.setAttribute('aria-label', title);

  const box = doc.createElement('div');
  box.className = `modal-box ${boxClass}`;
  const head = doc.createElement('div');
  head.className = 'modal-head';
  const titleEl = doc.createElement('div');
  titleEl.className = 'modal-title';
  titleEl.textContent = title;
  const sub = doc.createElement('span');
  sub.className = 'modal-sub';
  titleEl.append(sub);
  head.append(titleEl);
  const made = {};
  for (const { key, label, primary } of buttons) {
    const b = doc.createElement('button');
    b.type = 'button';
    b.id = `${id.replace(/-panel$/, '')}-${key}`;
    b.textContent = label;
    if (primary) b.className = 'primary';
    head.append(b);
    made[key] = b;
  }
  const close = doc.createElement('button');
  close.type = 'button';
  close.className = 'modal-close';
  close.title = '关闭';
  close.textContent = '×';
  close.addEventListener('click', () => onClose());
  head.append(close);

  const body = doc.createElement('div');
  body.className = 'history-body';
  box.append(head, body);
  root.append(box);
  root.addEventListener('mousedown', (e) => {
    if (e.target === root) onClose();
  });
  // On the document: the focus may be anywhere (the tab's editor) while the frame is shown.
  doc.addEventListener(
    'keydown',
    (e) => {
      if (root.hidden || e.key !== 'Escape' || isComposingKey(e)) return;
      e.preventDefault();
      onClose();
    },
    true,
  );
  doc.body.append(root);
  return { root, body, sub, buttons: made };
}
