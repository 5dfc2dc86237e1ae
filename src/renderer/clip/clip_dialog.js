// The web clip dialog `clip-panel`: an article's address in, the fetched article out as a new
// unsaved tab. The fetch runs in the host; the dialog shows its state.
import { CLIP_DONE, CLIP_EMPTY, CLIP_RUNNING, clipAddress, clipDocument, clipFailure } from './clip_document.js';

// An Enter that ends an input-method composition confirms the composed text only.
const composing = (e) => e.isComposing || e.keyCode === 229;

export class ClipDialog {
  // deps: bridge (fetchArticle), docs (newTab, activeTab, renderTabs), showDialog(id),
  // flash(msg).
  constructor(doc, deps) {
    this.doc = doc;
    this.d = deps;
    this.root = doc.getElementById('clip-panel');
    this.field = doc.getElementById('clip-url');
    this.status = doc.getElementById('clip-status');
    this.progress = doc.getElementById('clip-progress');
    doc.getElementById('btn-clip-go').addEventListener('click', () => this.run());
    this.field.addEventListener('keydown', (e) => {
      if (e.key !== 'Enter' || composing(e)) return;
      e.preventDefault();
      this.run();
    });
  }

  open() {
    this.d.showDialog('clip-panel');
    this.field.focus();
  }

  // One fetch. Fetches may overlap: each answer, whenever it comes, settles its own outcome.
  async run() {
    const address = clipAddress(this.field.value);
    if (!address) return;
    this.status.textContent = CLIP_RUNNING;
    this.progress.hidden = false;
    let record;
    try {
      record = await this.d.bridge.fetchArticle(address);
    } catch (err) {
      this.progress.hidden = true;
      this.status.textContent = clipFailure(err);
      return;
    }
    this.progress.hidden = true;
    const made = clipDocument(record, address);
    if (!made) {
      this.status.textContent = CLIP_EMPTY;
      return;
    }
    const { docs } = this.d;
    docs.newTab(made.text, made.name, null);
    const tab = docs.activeTab();
    if (tab) tab.dirty = true;
    docs.renderTabs();
    // Only this dialog: a dialog the user opened while the fetch ran stays open.
    this.root.hidden = true;
    this.status.textContent = CLIP_DONE;
    this.d.flash(CLIP_DONE);
  }
}
