// What was open when the program last ended: the saved tabs (by path, in tab order, and which one
// was active) and the notes folder. Unsaved tabs are not part of it: the recovery journal brings
// them back. The record lives beside the journal's entries in the host's per-user data folder
// (under a key the journal never reads), so it is on disk before the process ends.
//
// A record written for a relaunch (an update) is taken once by the next start whatever the
// settings say; otherwise the next start opens it only when the user asked for that.

export const SESSION_KEY = 'last-session';
const SESSION_VERSION = 1;

// The record for the open tabs and the folder.
export function sessionRecord({ tabs, activeId, folder, relaunch = false }) {
  const saved = tabs.filter((t) => typeof t.path === 'string' && t.path !== '' && !t.dirty && !t.epub);
  const active = saved.find((t) => t.id === activeId);
  return {
    v: SESSION_VERSION,
    tabs: saved.map((t) => t.path),
    active: active ? active.path : null,
    folder: typeof folder === 'string' && folder !== '' ? folder : null,
    relaunch: !!relaunch,
  };
}

// The record in an entry's text, or null when it is not one.
export function parseSession(content) {
  let r;
  try {
    r = JSON.parse(content);
  } catch {
    return null;
  }
  if (!r || typeof r !== 'object' || r.v !== SESSION_VERSION || !Array.isArray(r.tabs)) return null;
  const tabs = r.tabs.filter((p) => typeof p === 'string' && p !== '');
  return {
    v: SESSION_VERSION,
    tabs,
    active: typeof r.active === 'string' && tabs.includes(r.active) ? r.active : null,
    folder: typeof r.folder === 'string' && r.folder !== '' ? r.folder : null,
    relaunch: r.relaunch === true,
  };
}

// Whether a start reopens `record`: always after a relaunch, otherwise when the setting is on.
export const shouldReopen = (record, restoreSetting) => !!record && (record.relaunch || !!restoreSetting);

// The store over the host's journal commands; null outside the host.
export function sessionStore(win = globalThis.window) {
  const host = win?.scrivletHost;
  if (!host || typeof host.invoke !== 'function') return null;
  return {
    save: (record) => host.invoke('recovery_write', { key: SESSION_KEY, content: JSON.stringify(record) }),
    async load() {
      const entries = await host.invoke('recovery_list', {});
      const entry = (Array.isArray(entries) ? entries : []).find((e) => e && e.key === SESSION_KEY);
      return entry ? parseSession(entry.content) : null;
    },
    remove: () => host.invoke('recovery_remove', { key: SESSION_KEY }),
  };
}

// Keeps the record current while `enabled()` and reopens it at start.
// deps: store (sessionStore), docs, tree (rootPath, setRoot), enabled() -> bool.
export class LastSession {
  constructor({ store, docs, tree, enabled }) {
    this.store = store;
    this.docs = docs;
    this.tree = tree;
    this.enabled = enabled;
    this.timer = null;
  }

  current(relaunch = false) {
    return sessionRecord({ tabs: this.docs.tabs, activeId: this.docs.activeId, folder: this.tree.rootPath, relaunch });
  }

  // A change of tabs or folder: written a moment later while the setting is on.
  schedule() {
    if (!this.store || !this.enabled()) return;
    clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      this.store.save(this.current()).catch((e) => console.error('session not saved', e));
    }, 500);
  }

  // Written at once, marked for the next start whatever the setting (before an update's relaunch).
  async saveForRelaunch() {
    clearTimeout(this.timer);
    this.timer = null;
    if (this.store) await this.store.save(this.current(true));
  }

  // At start: reopens the last session's folder and saved tabs when due. A relaunch's record is
  // used once: it is written back without the mark (or removed while the setting is off).
  async reopen() {
    if (!this.store) return false;
    let record;
    try {
      record = await this.store.load();
    } catch (e) {
      console.error('session not read', e);
      return false;
    }
    if (!shouldReopen(record, this.enabled())) return false;
    if (record.relaunch) {
      const next = this.enabled() ? this.store.save({ ...record, relaunch: false }) : this.store.remove();
      await next.catch((e) => console.error('session not updated', e));
    }
    const before = this.docs.activeId;
    if (record.folder) await this.tree.setRoot(record.folder);
    for (const path of record.tabs) await this.docs.openFileByPath(path, { quiet: true });
    // The tab that was active comes to the front again; an unsaved one (from the journal) stays.
    if (record.active) await this.docs.openFileByPath(record.active, { quiet: true });
    else if (before != null && this.docs.tabs.some((t) => t.id === before)) this.docs.activateTab(before);
    return true;
  }
}
