// A lasting notice in the status bar, with actions: what the page restored after a crash, a
// note changed on disk while it had unsaved edits. It stays until an action or a newer notice
// replaces it; the transient status messages keep their own field.
//
// app/app.js use: const notice = new StatusNotice(document.getElementById('statusbar'));
//   notice.show('「a.md」在磁盘上已更改', [{ label: '查看磁盘版本', run: () => ... }]);

export class StatusNotice {
  constructor(statusbar) {
    const doc = statusbar.ownerDocument;
    this.el = doc.createElement('span');
    this.el.id = 'status-notice';
    this.el.className = 'status-notice';
    this.el.hidden = true;
    const anchor = doc.getElementById('stat-save');
    if (anchor && anchor.parentNode === statusbar) anchor.after(this.el);
    else statusbar.append(this.el);
    this.owner = null;
  }

  // Shows `text` with buttons; each action runs once and then clears the notice. `owner` lets a
  // later clear(owner) remove only this notice.
  show(text, actions = [], owner = null) {
    const doc = this.el.ownerDocument;
    this.owner = owner;
    this.el.replaceChildren();
    const label = doc.createElement('span');
    label.className = 'status-notice-text';
    label.textContent = text;
    this.el.append(label);
    for (const { label: name, run } of actions) {
      const button = doc.createElement('button');
      button.type = 'button';
      button.textContent = name;
      button.addEventListener('click', () => {
        this.clear();
        run();
      });
      this.el.append(button);
    }
    this.el.hidden = false;
  }

  text() {
    return this.el.hidden ? '' : this.el.querySelector('.status-notice-text')?.textContent ?? '';
  }

  clear(owner = undefined) {
    if (owner !== undefined && owner !== this.owner) return;
    this.owner = null;
    this.el.hidden = true;
    this.el.replaceChildren();
  }
}
