// The page's shell services: window.scrivletShell (dialogs, clipboard, opener, window, process,
// application information). Every method answers a Promise that rejects with a plain string.
// Events from the shell (close requests, file drops) arrive through
// window.__scrivletShellEvent(name, payload), which answers true when the page took the event.
(() => {
  const host = window.scrivletHost;
  if (!host || window.scrivletShell) return;
  const call = (name, args) => host.invoke(name, args === undefined ? {} : args);
  const opts = (o) => (o && typeof o === 'object' ? o : {});

  const listeners = { 'close-requested': new Set(), 'drag-drop': new Set(), 'fs-change': new Set(), 'open-files': new Set(), 'text-search': new Set(), 'history-failed': new Set() };

  // Adds a listener; answers a Promise of the function that removes it. The shell learns that the
  // page listens when the first listener comes and the last one goes. The listener is in place
  // before the shell hears of it: the shell may deliver what it kept for the page (files named at
  // start) as soon as it knows, before its answer reaches the page.
  const listen = async (event, handler) => {
    if (typeof handler !== 'function') throw 'the handler must be a function';
    const set = listeners[event];
    const entry = { handler };
    const first = set.size === 0;
    set.add(entry);
    if (first) {
      try {
        await call('event.listen', { event });
      } catch (e) {
        set.delete(entry);
        throw e;
      }
    }
    return () => {
      if (!set.delete(entry) || set.size > 0) return;
      call('event.unlisten', { event }).catch((e) => console.error('event.unlisten failed', e));
    };
  };

  // Every close-request listener runs (one after the other, each awaited); the window stays open
  // only when one of them called event.preventDefault() and none failed.
  const closeRequested = async (id) => {
    let prevented = false;
    const event = {
      event: 'close-requested',
      id,
      preventDefault() {
        prevented = true;
      },
      get defaultPrevented() {
        return prevented;
      },
    };
    let close;
    try {
      for (const { handler } of [...listeners['close-requested']]) await handler(event);
      close = !prevented;
    } catch (e) {
      console.error('close handler failed', e);
      close = true;
    }
    call('window.answer_close_request', { id, close }).catch((e) =>
      console.error('close failed', e),
    );
  };

  const dispatch = (name, payload) => {
    if (name === 'close-requested') {
      if (listeners['close-requested'].size === 0) return false;
      closeRequested(payload.id);
      return true;
    }
    if (name === 'updater-progress') {
      if (!progressHandler) return false;
      try {
        progressHandler(payload);
      } catch (e) {
        console.error('update progress handler failed', e);
      }
      return true;
    }
    if (name === 'open-files') {
      if (listeners['open-files'].size === 0) return false;
      const paths = payload && Array.isArray(payload.paths) ? payload.paths : [];
      const newNotes = payload && Number.isInteger(payload.newNotes) && payload.newNotes > 0 ? payload.newNotes : 0;
      for (const { handler } of [...listeners['open-files']]) {
        try {
          handler(paths, { newNotes });
        } catch (e) {
          console.error('open-files handler failed', e);
        }
      }
      return true;
    }
    if (name === 'drag-drop' || name === 'fs-change' || name === 'text-search' || name === 'history-failed') {
      for (const { handler } of [...listeners[name]]) {
        try {
          handler({ event: name, payload });
        } catch (e) {
          console.error(`${name} handler failed`, e);
        }
      }
      return true;
    }
    return false;
  };

  // The download in progress reports to this handler: {event: "Started", data: {contentLength}},
  // {event: "Progress", data: {chunkLength}}, {event: "Finished"}.
  let progressHandler = null;
  const withProgress = async (operation, onEvent) => {
    progressHandler = typeof onEvent === 'function' ? onEvent : null;
    try {
      return await call(operation);
    } finally {
      progressHandler = null;
    }
  };

  // The answer of updater.check: the newer release, with the operations that fetch and install it.
  const update = (found) =>
    Object.freeze({
      version: found.version,
      currentVersion: found.currentVersion,
      body: found.notes,
      date: found.date,
      installBlocked: found.installBlocked || null,
      download: (onEvent) => withProgress('updater.download', onEvent),
      install: () => call('updater.install'),
      downloadAndInstall: (onEvent) => withProgress('updater.download_and_install', onEvent),
    });

  const filters = (list) =>
    list === undefined || list === null
      ? undefined
      : Array.isArray(list)
        ? list.map((f) => ({ name: f && f.name, extensions: f && f.extensions }))
        : list;

  const dialog = Object.freeze({
    open: (o) => {
      const { title, directory, multiple, filters: f, defaultPath } = opts(o);
      return call('dialog.open', { title, directory, multiple, filters: filters(f), default_path: defaultPath });
    },
    save: (o) => {
      const { title, filters: f, defaultPath } = opts(o);
      return call('dialog.save', { title, filters: filters(f), default_path: defaultPath });
    },
    message: (message, o) => {
      const { title, kind, okLabel } = opts(typeof o === 'string' ? { title: o } : o);
      return call('dialog.message', { message, title, kind, ok_label: okLabel }).then(() => true);
    },
    ask: (message, o) => {
      const { title, kind, okLabel, cancelLabel } = opts(typeof o === 'string' ? { title: o } : o);
      return call('dialog.message', {
        message,
        title,
        kind,
        ok_label: okLabel,
        cancel_label: cancelLabel,
        cancel: true,
      });
    },
  });

  const win = Object.freeze({
    minimize: () => call('window.minimize'),
    maximize: () => call('window.maximize'),
    unmaximize: () => call('window.unmaximize'),
    toggleMaximize: () => call('window.toggle_maximize'),
    close: () => call('window.close'),
    destroy: () => call('window.destroy'),
    setDecorations: (decorations) => call('window.set_decorations', { decorations }),
    setTitle: (title) => call('window.set_title', { title }),
    startDragging: () => call('window.start_dragging'),
    title: () => call('window.title'),
    scaleFactor: () => call('window.scale_factor'),
    innerSize: () => call('window.inner_size'),
    outerSize: () => call('window.outer_size'),
    innerPosition: () => call('window.inner_position'),
    outerPosition: () => call('window.outer_position'),
    isMaximized: () => call('window.is_maximized'),
    isMinimized: () => call('window.is_minimized'),
    isFullscreen: () => call('window.is_fullscreen'),
    isFocused: () => call('window.is_focused'),
    isDecorated: () => call('window.is_decorated'),
    isResizable: () => call('window.is_resizable'),
    isVisible: () => call('window.is_visible'),
    onCloseRequested: (handler) => listen('close-requested', handler),
    onDragDropEvent: (handler) => listen('drag-drop', handler),
  });

  const shell = Object.freeze({
    dialog,
    clipboard: Object.freeze({
      readText: () => call('clipboard.read_text'),
      read: () => call('clipboard.read'),
      readImage: () => call('clipboard.read_image'),
      writeText: (text) => call('clipboard.write_text', { text }),
    }),
    opener: Object.freeze({
      openUrl: (url) => call('opener.open_url', { url }),
      openPath: (path) => call('opener.open_path', { path }),
      revealItemInDir: (path) => call('opener.reveal_item_in_dir', { path }),
    }),
    // The desktop's recent-files list: add(path) for a note opened or saved.
    recent: Object.freeze({ add: (path) => call('recent.add', { path }) }),
    window: win,
    process: Object.freeze({ relaunch: () => call('process.restart') }),
    fonts: Object.freeze({ families: () => call('fonts.families') }),
    webview: Object.freeze({ print: () => call('webview.print') }),
    // Changes on disk: watch(files, folders) replaces what is watched; onChange hears
    // { path, kind: 'file' | 'folder', exists } for each changed path.
    fs: Object.freeze({
      watch: (files, folders) => call('watch.set', { files, folders }),
      onChange: (handler) => listen('fs-change', handler),
      // Batches of a full-text search (the host command search_text): { id, notes }.
      onTextSearch: (handler) => listen('text-search', handler),
      // The note history could not be written (the save itself went on): { message }.
      onHistoryFailed: (handler) => listen('history-failed', handler),
    }),
    app: Object.freeze({
      getName: () => call('app.name'),
      getVersion: () => call('app.version'),
      getIdentifier: () => call('app.identifier'),
      onOpenFiles: (handler) => listen('open-files', handler),
    }),
    updater: Object.freeze({
      info: () => call('updater.info'),
      check: async () => {
        const found = await call('updater.check');
        return found ? update(found) : null;
      },
    }),
  });

  const fixed = (value) => ({ value, enumerable: false, configurable: false, writable: false });
  Object.defineProperty(window, 'scrivletShell', fixed(shell));
  Object.defineProperty(window, '__scrivletShellEvent', fixed(dispatch));
})();
