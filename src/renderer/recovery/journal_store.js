// Where the recovery journal lives: in the host, the per-user data folder (host commands
// recovery_write, recovery_list, recovery_remove); in an ordinary browser, the tab's session
// storage, which survives a reload and leaves the local-storage allowance to the settings.

const SESSION_PREFIX = 'scrivlet.recovery.';

export function journalStore(win = globalThis.window) {
  const host = win?.scrivletHost;
  if (host && typeof host.invoke === 'function') {
    return {
      write: (key, content) => host.invoke('recovery_write', { key, content }),
      list: () => host.invoke('recovery_list', {}),
      remove: (key) => host.invoke('recovery_remove', { key }),
    };
  }
  const storage = win.sessionStorage;
  return {
    async write(key, content) {
      storage.setItem(SESSION_PREFIX + key, content);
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
