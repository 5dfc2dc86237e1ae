// The page's side of updates: a check (the shell's updater inside the host; outside it, the
// manifest read over HTTP), download and install with progress, and the restart.
import { APP_VERSION, APP_VERSION_SEMVER, compareVersion, toFiveNumber } from './version.js';
import { UPDATE_TEXTS, percentOf, safeDownloadUrl } from './update_texts.js';

// The update server; the shell's updater reads the same manifest.
export const UPDATE_ORIGIN = 'https://updates.scrivlet.app';
export const MANIFEST_URL = `${UPDATE_ORIGIN}/updates/latest.json`;
const HTTP_TIMEOUT_MS = 6000;

const errorText = (e) => (typeof e === 'string' ? e : e && e.message ? e.message : String(e));

// Reads the manifest itself (browser-preview mode): it can only point to a download.
export async function httpCheck({ fetchImpl = globalThis.fetch, url = MANIFEST_URL, timeoutMs = HTTP_TIMEOUT_MS } = {}) {
  const base = { hasUpdate: false, currentVersion: APP_VERSION, mode: 'http' };
  const controller = new AbortController();
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    controller.abort();
  }, timeoutMs);
  try {
    const res = await fetchImpl(url, { cache: 'no-store', signal: controller.signal });
    if (!res.ok) return { ...base, error: `HTTP ${res.status}` };
    const type = res.headers.get('content-type');
    if (type && !type.includes('json')) return { ...base, error: UPDATE_TEXTS.notJson };
    const manifest = await res.json();
    if (!manifest || typeof manifest !== 'object' || Array.isArray(manifest)) {
      return { ...base, error: UPDATE_TEXTS.badManifest };
    }
    const latest = toFiveNumber(manifest.version || manifest.latest || APP_VERSION_SEMVER);
    if (compareVersion(latest, APP_VERSION) <= 0) return base;
    return {
      hasUpdate: true,
      version: latest,
      notes: String(manifest.notes || manifest.body || ''),
      downloadUrl: safeDownloadUrl(manifest.downloadUrl || manifest.url || ''),
      mode: 'http',
    };
  } catch (e) {
    return { ...base, error: timedOut ? UPDATE_TEXTS.timeout : errorText(e) };
  } finally {
    clearTimeout(timer);
  }
}

// One updater for the page: holds the update object of the last check for installing it.
export class Updater {
  // shell: () => the shell's services or null (outside the host); fetchImpl for the HTTP check.
  constructor({ shell = () => globalThis.window?.scrivletShell ?? null, fetchImpl } = {}) {
    this.shell = shell;
    this.fetchImpl = fetchImpl;
    this.update = null;
    this.currentVersion = APP_VERSION;
  }

  async checkUpdate() {
    const shell = this.shell();
    if (!shell || !shell.updater || typeof shell.updater.check !== 'function') {
      this.update = null;
      return httpCheck(this.fetchImpl ? { fetchImpl: this.fetchImpl } : {});
    }
    try {
      const update = await shell.updater.check();
      this.update = update || null;
      if (!update) return { hasUpdate: false, currentVersion: APP_VERSION, mode: 'updater' };
      const found = { hasUpdate: true, version: toFiveNumber(update.version), notes: update.body || '', mode: 'updater' };
      // This installation can't install it itself (a package manager's, or no release key).
      if (update.installBlocked) found.blocked = String(update.installBlocked);
      return found;
    } catch (e) {
      this.update = null;
      return { hasUpdate: false, currentVersion: APP_VERSION, error: errorText(e), mode: 'updater' };
    }
  }

  // Why this installation can't install updates itself, or null (also outside the host).
  async installBlocker() {
    const info = this.shell()?.updater?.info;
    if (typeof info !== 'function') return null;
    try {
      return (await info())?.installBlocked || null;
    } catch (e) {
      console.error('updater info failed', e);
      return null;
    }
  }

  // progress(downloaded, total, percent) at the start, after every chunk and at the end.
  async downloadAndInstall(progress = () => {}) {
    if (!this.update) {
      const result = await this.checkUpdate(false);
      if (!result.hasUpdate) throw new Error(result.error || UPDATE_TEXTS.noUpdate);
      if (!this.update) throw new Error(UPDATE_TEXTS.noUpdateObject);
    }
    let downloaded = 0;
    let total = 0;
    try {
      await this.update.downloadAndInstall((event) => {
        if (event.event === 'Started') {
          total = Number(event.data?.contentLength) || 0;
          progress(0, total, 0);
        } else if (event.event === 'Progress') {
          downloaded += Number(event.data?.chunkLength) || 0;
          progress(downloaded, total, percentOf(downloaded, total));
        } else if (event.event === 'Finished') {
          progress(downloaded, total, 100);
        }
      });
    } catch (e) {
      throw new Error(errorText(e));
    }
  }

  // True once the shell is restarting the program; false without a shell or when the window
  // stayed open (the user kept unsaved work).
  async relaunchApp() {
    const shell = this.shell();
    if (!shell || !shell.process || typeof shell.process.relaunch !== 'function') return false;
    try {
      await shell.process.relaunch();
      return true;
    } catch (e) {
      console.error('relaunch failed', e);
      return false;
    }
  }
}
