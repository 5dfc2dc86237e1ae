// Connects the update check to the application: the panel with its buttons and badge, the
// unsaved-tabs question before an update, and the "检查更新" action.
import { Updater } from './updater.js';
import { UpdatePanel } from './update_panel.js';

export function wireUpdates({ docs, bridge, openSettings, actions }) {
  const updater = new Updater();
  const panel = new UpdatePanel(document, {
    updater,
    openSettings,
    // The quit question, asked before the download: the restart that follows closes the window.
    async confirmUnsaved() {
      const message = docs.quitQuestion();
      if (!message) return true;
      return bridge.confirm(message, '更新确认', { ok: '仍要更新', cancel: '取消' });
    },
  });
  panel.attach();
  // The answer is shown where the check's button lives: the settings' update rows, brought into
  // sight, so the command never runs unseen.
  actions.checkUpdate = () => {
    openSettings();
    document.getElementById('update-status')?.scrollIntoView({ block: 'nearest' });
    return panel.refresh(false);
  };
  return panel;
}
