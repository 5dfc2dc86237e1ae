// The update rows of the settings dialog and the status-bar badge: shows the result of every
// check, runs the update from the action button, and checks silently shortly after start.
import { APP_VERSION } from './version.js';
import {
  UPDATE_TEXTS,
  actionButtonView,
  badgeView,
  downloadRowView,
  failedText,
  notesView,
  statusAfterCheck,
  downloadingText,
  updatingButtonText,
} from './update_texts.js';

export const SILENT_CHECK_DELAY_MS = 2500;

export class UpdatePanel {
  // updater: an Updater; openSettings(); confirmUnsaved() -> Promise<boolean> (true: go on);
  // openWindow(url) opens a download page; checkAtStart() -> whether the silent check runs;
  // prepareRelaunch() before the restart, relaunchFailed() when it did not happen.
  constructor(
    doc,
    {
      updater,
      openSettings,
      confirmUnsaved = async () => true,
      openWindow,
      checkAtStart = () => true,
      prepareRelaunch = async () => {},
      relaunchFailed = () => {},
    },
  ) {
    this.doc = doc;
    this.updater = updater;
    this.openSettings = openSettings;
    this.confirmUnsaved = confirmUnsaved;
    this.checkAtStart = checkAtStart;
    this.prepareRelaunch = prepareRelaunch;
    this.relaunchFailed = relaunchFailed;
    this.openWindow = openWindow || ((url) => window.open(url, '_blank', 'noopener,noreferrer'));
    this.pending = null;
    this.percent = 0;
    this.installed = false;  // installed, waiting for a restart the user declined
    this.checkGeneration = 0;
    this.el = (id) => doc.getElementById(id);
  }

  attach() {
    this.el('about-ver').textContent = `v${APP_VERSION}`;
    // An installation that can't update itself says so where the update rows explain updates.
    this.updater.installBlocker?.().then((blocker) => {
      if (blocker && this.el('update-hint')) this.el('update-hint').textContent = blocker;
    });
    this.el('btn-check-update').addEventListener('click', () => this.refresh(false));
    this.el('btn-do-update').addEventListener('click', () => this.runUpdate());
    this.el('stat-update').addEventListener('click', () => {
      if (this.pending) this.openSettings();
    });
    setTimeout(() => {
      if (this.checkAtStart()) this.refresh(true);
    }, SILENT_CHECK_DELAY_MS);
  }

  setStatus(text) {
    this.el('update-status').textContent = text;
  }

  async refresh(silent) {
    const generation = ++this.checkGeneration;
    if (!silent) this.setStatus(UPDATE_TEXTS.checking);
    const result = await this.updater.checkUpdate(silent);
    if (generation !== this.checkGeneration) return result;  // a later check answers instead
    this.pending = result.hasUpdate ? result : null;
    this.setStatus(statusAfterCheck(result, silent));
    this.paint();
    return result;
  }

  paint() {
    const badge = badgeView(this.pending);
    const stat = this.el('stat-update');
    stat.textContent = badge.text;
    stat.style.cursor = badge.pointer ? 'pointer' : '';
    const button = this.el('btn-do-update');
    const action = actionButtonView(this.pending, this.percent);
    button.hidden = action.hidden;
    button.textContent = action.text;
    const row = downloadRowView(this.pending);
    this.el('update-download-row').hidden = row.hidden;
    const link = this.el('update-download-link');
    link.textContent = row.text;
    if (row.hidden) link.removeAttribute('href');
    else link.href = row.href;
    const notes = notesView(this.pending);
    this.el('update-notes').hidden = notes.hidden;
    this.el('update-notes').textContent = notes.text;
  }

  async runUpdate() {
    const button = this.el('btn-do-update');
    if (button.disabled) return;
    if (!this.pending) return this.setStatus(UPDATE_TEXTS.noPending);
    if (this.pending.mode === 'http') {
      if (!this.pending.downloadUrl) return this.setStatus(UPDATE_TEXTS.noDownloadUrl);
      this.openWindow(this.pending.downloadUrl);
      return this.setStatus(UPDATE_TEXTS.openedDownload);
    }
    button.disabled = true;
    if (this.installed) return this.relaunch();
    try {
      // Unsaved tabs are the user's to decide about before anything is replaced.
      if (!(await this.confirmUnsaved())) {
        this.setStatus(UPDATE_TEXTS.cancelled);
        button.disabled = false;
        return;
      }
      button.textContent = UPDATE_TEXTS.preparing;
      await this.updater.downloadAndInstall((downloaded, total, percent) => {
        this.percent = percent;
        this.setStatus(downloadingText(percent));
        button.textContent = updatingButtonText(percent);
      });
    } catch (e) {
      this.setStatus(failedText(e && e.message ? e.message : String(e)));
      button.disabled = false;
      button.textContent = UPDATE_TEXTS.retry;
      return;
    }
    this.installed = true;
    this.setStatus(UPDATE_TEXTS.installed);
    return this.relaunch();
  }

  async relaunch() {
    const button = this.el('btn-do-update');
    try {
      await this.prepareRelaunch();
    } catch (e) {
      // Unsaved text that could not be put aside is never risked on a restart.
      console.error('relaunch preparation failed', e);
      this.setStatus(UPDATE_TEXTS.saveThenRestart);
      button.disabled = false;
      button.textContent = UPDATE_TEXTS.install;
      return;
    }
    const restarting = await this.updater.relaunchApp();
    if (!restarting) {
      this.relaunchFailed();
      this.setStatus(UPDATE_TEXTS.restartByHand);
      button.disabled = false;
      button.textContent = UPDATE_TEXTS.install;
    }
  }
}
