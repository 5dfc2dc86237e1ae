// Where the recovery journal lives: in the host, the per-user data folder (host commands
// recovery_write, recovery_list, recovery_remove); in an ordinary browser, the tab's session
// storage, which survives a reload and leaves the local-storage allowance to the settings.
//
// A store writes an entry (see journal_encoding.js) with writeRecord(key, entry); the host's
// store has it encoded off the page's thread and sends the encoded requests as they are.
import { JournalEncoder } from './journal_encoder.js';
import { entryRecord } from './journal_encoding.js';

const SESSION_PREFIX = 'scrivlet.recovery.';

export function journalStore(win = globalThis.window, encoder = new JournalEncoder()) {
  const host = win?.scrivletHost;
  if (host && typeof host.invoke === 'function') {
    return {
      // A long entry's parts go one request at a time, each after the answer to the one before.
      async writeRecord(key, entry) {
        for (const { cmd, args } of await encoder.encode(key, entry)) await host.invokeEncoded(cmd, args);
      },
      list: () => host.invoke('recovery_list', {}),
      remove: (key) => host.invoke('recovery_remove', { key }),
    };
  }
  const storage = win.sessionStorage;
  return {
    async writeRecord(key, entry) {
      storage.setItem(SESSION_PREFIX + key, entryRecord(entry));
    },
    async list() {
      const entries = [];
      for (let i = 0; i < storage.length; i++) {
        const name = storage.key(i);
        if (name && name.startsWith(SESSION_PREFIX)) {
          entries.push({ key: name.slice(SESSION_PREFIX.length), content: storage.getItem(name) });
        }
      }
      return entries;
    },
    async remove(key) {
      storage.removeItem(SESSION_PREFIX + key);
    },
  };
}
