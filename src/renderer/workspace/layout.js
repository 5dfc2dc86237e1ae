// The page's view state on the body element and the controls that flip it: sidebar, sidebar
// tabs, edit bar, custom title bar and the dialogs, and the start-up view state. View mode,
// typewriter and focus modes change through ViewModes (view_modes.js).

export const DIALOG_IDS = ['settings-panel', 'print-panel', 'clip-panel', 'font-panel', 'palette-panel'];
export const SIDEBAR_TABS = ['files', 'outline', 'clipboard'];
export const VIEW_MODES = ['edit', 'split', 'preview'];
// The marker the shell looks for on a drag region; the shell itself starts moving the window on
// a primary-button press directly on the marked element.
export const DRAG_REGION_ATTR = 'data-scrivlet-drag-region';

const onOff = (on) => (on ? 'on' : 'off');

export class PageLayout {
  // deps: settings() -> record, persist(), remeasure(), bridge, and onSidebarTab(name), called
  // after the sidebar tab changed.
  constructor(deps, doc = document) {
    this.d = deps;
    this.doc = doc;
    this.body = doc.body;
    this.sidebarTab = 'files';
  }

  $(id) {
    return this.doc.getElementById(id);
  }

  setSidebarTab(name) {
    if (!SIDEBAR_TABS.includes(name)) return;
    this.sidebarTab = name;
    for (const b of this.doc.querySelectorAll('.sb-tab')) b.classList.toggle('active', b.dataset.sbtab === name);
    for (const n of SIDEBAR_TABS) this.$(`sb-${n}`).hidden = n !== name;
    this.d.onSidebarTab?.(name);
  }

  setSidebar(open) {
    const value = open ? 'open' : 'closed';
    this.d.settings().sidebar = value;
    this.d.persist();
    this.body.dataset.sidebar = value;
    this.d.remeasure();
  }

  toggleSidebar() {
    this.setSidebar(this.body.dataset.sidebar === 'closed');
  }

  setEditBar(open) {
    const value = open ? 'open' : 'closed';
    this.d.settings().editbar = value;
    this.d.persist();
    this.body.dataset.editbar = value;
    this.$('editbar-fab').hidden = !!open;
    this.$('btn-editbar').classList.toggle('active', !!open);
    this.d.remeasure();
  }

  editBarOpen() {
    return this.body.dataset.editbar !== 'closed';
  }

  toggleEditBar() {
    this.setEditBar(!this.editBarOpen());
  }

  macTrafficOn() {
    return this.body.dataset.mactraffic === 'on';
  }

  setMacTraffic(on) {
    on = !!on;
    this.d.settings().macTraffic = on;
    this.body.dataset.mactraffic = onOff(on);
    this.$('traffic').hidden = !on;
    const topbar = this.$('topbar');
    if (on) topbar.setAttribute(DRAG_REGION_ATTR, '');
    else topbar.removeAttribute(DRAG_REGION_ATTR);
    const box = this.$('set-mactraffic');
    if (box) box.checked = on;
    this.d.bridge.setDecorations(!on);
    this.d.persist();
    this.d.remeasure();
  }

  // Body attributes and control states from the settings record, without persisting.
  applyViewState(s) {
    this.body.dataset.theme = s.theme;
    this.body.dataset.sidebar = s.sidebar === 'closed' ? 'closed' : 'open';
    this.body.dataset.editbar = s.editbar === 'closed' ? 'closed' : 'open';
    this.body.dataset.mode = VIEW_MODES.includes(s.mode) ? s.mode : 'split';
    this.body.dataset.typewriter = onOff(s.typewriter);
    this.body.dataset.zen = onOff(s.zen);
    const select = this.$('theme-select');
    if (select) select.value = s.theme;
    this.$('btn-typewriter').classList.toggle('active', !!s.typewriter);
    this.$('btn-zen').classList.toggle('active', !!s.zen);
    for (const b of this.doc.querySelectorAll('#mode-seg [data-mode]')) {
      b.classList.toggle('active', b.dataset.mode === this.body.dataset.mode);
    }
  }

  showDialog(id) {
    this.$(id).hidden = false;
  }

  closeModals() {
    for (const id of DIALOG_IDS) this.$(id).hidden = true;
  }

  anyDialogOpen() {
    return DIALOG_IDS.some((id) => !this.$(id).hidden);
  }
}
