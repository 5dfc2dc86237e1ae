// Connects the update check to the application: the panel with its buttons and badge, the
// question about unsaved tabs before an update, and the "检查更新" action.
//
// prepareRelaunch() runs once the update is installed, before the window closes for the restart;
// relaunchFailed() when the window stayed open after all. checkAtStart() decides the silent check.
import { Updater } from './updater.js';
import { UpdatePanel } from './update_panel.js';
import { updateQuestion } from './update_texts.js';

export function wireUpdates({ docs, bridge, openSettings, actions, checkAtStart, prepareRelaunch, relaunchFailed }) {
  const updater = new Updater();
  const panel = new UpdatePanel(document, {
    updater,
    openSettings,
    checkAtStart,
    prepareRelaunch,
    relaunchFailed,
    // One question before the download: the unsaved tabs go across the restart unsaved.
    async confirmUnsaved() {
      const message = updateQuestion(docs.dirtyNames());
      if (!message) return true;
      return bridge.confirm(message, '更新确认', { ok: '更新并重启', cancel: '取消' });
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
