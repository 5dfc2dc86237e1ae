// The application module: owns the page-wide state (settings, tabs, panels), creates the editor,
// wires every control and runs the start-up sequence.
import { bridge } from '../host/bridge.js';
import { defaultSettings, loadSettings, persistSettings as writeSettings } from '../settings/settings.js';
import { createEditorView, createEditorState, setLineNumbersIn, rehighlight, runTableKeyCommand } from '../editor/editor.js';
import { Documents } from '../workspace/documents.js';
import { TabStrip } from '../workspace/tab_strip.js';
import { StatusBar } from '../workspace/statusbar.js';
import { PageLayout } from '../workspace/layout.js';
import { installKeymap, isMacPlatform } from '../workspace/keymap.js';
import { Preview } from '../preview/preview.js';
import { warmUpPreview } from '../preview/preview_warmup.js';
import { loadRenderLibraries, renderMarkdownBlock } from '../markdown/markdown.js';
import { ScrollSync } from '../preview/scroll_sync.js';
import { ViewModes, Divider } from '../workspace/view_modes.js';
import { ThemeManager } from '../theme/theme.js';
import { syncColorControls, syncTypographyControls } from '../theme/theme_controls.js';
import { installTestApi } from '../testing/test_api.js';
import { installRenderTestHooks } from '../testing/render_hooks.js';
import { wireSettings } from '../settings/settings_wiring.js';
import { wireExportAndPrint } from '../export/export_actions.js';
import { installDialogTestHooks } from '../testing/dialog_hooks.js';
import { createEpubReader, wireEpub } from '../epub/epub_wiring.js';
import { installEpubTestHooks } from '../testing/epub_hooks.js';
import { wireUpdates } from '../update/wire_updates.js';
import { wireOpenRequests } from '../host/open_requests.js';
import { LastSession, sessionStore } from '../workspace/last_session.js';
import { installSidebarPanels } from './sidebar_panels.js';
import { installEditTools } from '../editbar/edit_tools.js';
import { installEditToolTestHooks } from '../testing/edit_tool_hooks.js';
import { followNoteLinks } from '../preview/preview_links.js';
import { installUnsavedWork } from '../workspace/unsaved_work.js';
import { followCounts, tabDocument } from '../workspace/tab_text.js';
import { ClipDialog } from '../clip/clip_dialog.js';
import { createClipboardPanel, addSelectionToClipboard, startClipboardCapture } from '../clipboard/clipboard_setup.js';
import { installClipboardTestHooks } from '../testing/clipboard_hooks.js';
import { installPalette } from '../palette/palette_setup.js';
import { installPaletteTestHooks } from '../testing/palette_hooks.js';
import { installLocalImages } from '../preview/local_images.js';
import { installImagePaste } from '../editor/image_paste.js';
import { markReadyAfterNextFrame, stage } from '../common/ready_mark.js';
import { installHistory } from '../history/history_setup.js';
import { installHistoryTestHooks } from '../testing/history_hooks.js';

stage('script');

const $ = (id) => document.getElementById(id);

export const isMac = isMacPlatform(navigator.platform || navigator.userAgent);

// ---- settings ---------------------------------------------------------------------------------

let settings = defaultSettings();
export const getSettings = () => settings;
export const persistSettings = () => writeSettings(settings);

// ---- themes -----------------------------------------------------------------------------------

// Created before the editor: whether the appearance is dark decides the editor's token colours
// from the first state on. The callbacks reach the editor and the preview only when a theme
// changes, by which time both exist.
export const themes = new ThemeManager({
  getSettings,
  persist: persistSettings,
  themeSelects: [$('theme-select'), $('set-theme')],
  syncColorControls: (colors) => syncColorControls(document, colors),
  syncTypographyControls: (s) => syncTypographyControls(document, s),
  onHighlightChange: (dark) => rehighlight(view, dark),
  onEditorRefresh: () => view.dispatch({}),
  rerenderPreview: () => renderPreviewNow(),
});

export const isDark = () => themes.isDark();

// ---- editor -----------------------------------------------------------------------------------

const editorOptions = (readOnly = false) => ({
  lineNumbers: settings.lineNumbers !== false,
  dark: isDark(),
  onUpdate: onEditorUpdate,
  readOnly,
});

export const view = createEditorView($('editor'), editorOptions());

// ---- view modes -------------------------------------------------------------------------------

export const modes = new ViewModes({
  body: document.body,
  modeSeg: $('mode-seg'),
  typewriterButton: $('btn-typewriter'),
  typewriterCheck: $('set-typewriter'),
  zenButton: $('btn-zen'),
  zenCheck: $('set-zen'),
  getSettings,
  persist: persistSettings,
  getView: () => view,
});

export const remeasure = () => modes.remeasure();

const centerIfTypewriter = () => {
  if (settings.typewriter) modes.centerCursor();
};

export function setLineNumbers(on) {
  settings.lineNumbers = !!on;
  setLineNumbersIn(view, !!on);
  persistSettings();
}

export function rehighlightEditor() {
  rehighlight(view, isDark());
}

// ---- status bar -------------------------------------------------------------------------------

export const status = new StatusBar();

export function updateStats() {
  status.updateStats(docs.activeTab());
}

export function updateCursorPos() {
  status.updateCursorPos(view.state);
}

export function flashStatus(msg) {
  status.flash(msg, updateStats);
}

// ---- preview and scroll sync -------------------------------------------------------------------

// One-way: the editor's scrolling moves the preview pane in split mode, never the reverse.
export const scrollSync = new ScrollSync({
  view,
  pane: $('preview-pane'),
  preview: $('preview'),
  getMode: () => settings.mode,
  blockNodesAt: (offset) => preview.blockNodesAt(offset),
  blockSpanAt: (offset) => preview.blockSpanAt(offset),
});

// Book tabs: the reader draws their chapters in the preview and their contents in the outline.
export const epub = createEpubReader({
  docs: () => docs,
  outline: () => panels.outline,
  bridge,
  modes,
  getSettings,
  flash: flashStatus,
});

export const preview = new Preview($('preview'), {
  getText: () => docs.activeTab()?.doc ?? '',
  getDoc: () => tabDocument(docs.activeTab()),
  renderBook: () => epub.renderIfBook(),
  getMode: () => settings.mode,
  isDark,
  onRendered: () => panels.outline?.refresh?.(),
  requestSync: () => scrollSync.request(),
  getAnchor: () => view.lineBlockAtHeight(view.scrollDOM.scrollTop).from,
});

// Renders the active tab at once (tab switch, theme change, start-up); nothing while composing.
export const renderPreviewNow = () => preview.renderNow();

// Renders 90 ms after the last document change.
export const schedulePreview = () => preview.schedule();

// ---- documents and tabs -----------------------------------------------------------------------

const strip = new TabStrip($('tabs'), {
  onActivate: (id) => docs.activateTab(id),
  onClose: (id) => docs.closeTab(id),
});

// The file tree marks the open file; it registers itself here when it exists.
export const panels = { tree: null, outline: null, clipboard: null, palette: null, editbar: null };

export const docs = new Documents({
  view,
  bridge,
  strip,
  status,
  settings: getSettings,
  newState: (text, tab) => createEditorState(text, editorOptions(!!tab?.epub)),
  onActivate: (tab) => epub.onTabActivated(tab),
  rehighlight: rehighlightEditor,
  renderPreviewNow,
  markTreeActive: (path) => panels.tree?.setActive?.(path),
  flash: flashStatus,
  confirmClose: async (msg) => (await window.confirm(msg)) === true,
  alert: async (msg) => {
    await window.alert(msg);
  },
});

// Unsaved tabs journaled against crashes; open notes followed on disk. Installed after the test
// object (it adds its members there).
let unsaved = null;
// The saved tabs and the notes folder, for the next start (see workspace/last_session.js).
let lastSession = null;
// Set while an update's relaunch closes the window: unsaved tabs stay in the journal for the new
// version, and the quit question is not asked again.
let relaunchingForUpdate = false;

function onEditorUpdate(update) {
  if (update.docChanged) {
    followCounts(update);
    docs.noteEdit(update.state.doc);
    docs.scheduleAutosave();
    unsaved?.noteChange();
    updateStats();
    schedulePreview();
  }
  if (update.selectionSet || update.docChanged) status.updateCursorPos(update.state);
  if (update.selectionSet && layout.sidebarTab === 'outline' && panels.outline?.setActiveLine) {
    panels.outline.setActiveLine(update.state.doc.lineAt(update.state.selection.main.head).number - 1);
  }
}

// ---- layout -----------------------------------------------------------------------------------

export const layout = new PageLayout({
  settings: getSettings,
  persist: persistSettings,
  remeasure,
  bridge,
  onSidebarTab: (name) => {
    if (name === 'outline') panels.outline?.rebuild?.();
    if (name === 'clipboard') panels.clipboard?.render?.();
  },
});

// Switches the colour theme; answers a promise that settles once the preview is rendered again.
export const applyTheme = (theme) => themes.applyTheme(theme);

const settingsUi = wireSettings({
  getSettings,
  persist: persistSettings,
  themes,
  layout,
  modes,
  setLineNumbers,
  renderPreviewNow,
  rehighlight: rehighlightEditor,
  flash: flashStatus,
  onRestoreSessionChange: () => lastSession?.schedule(),
  onHistoryBudgetChange: () => panels.history?.sendBudget(),
});

export function openSettings() {
  return settingsUi.openSettings();
}

// ---- web clipping and clipboard history --------------------------------------------------------

export const clipDialog = new ClipDialog(document, {
  bridge,
  docs,
  showDialog: (id) => layout.showDialog(id),
  flash: flashStatus,
});

panels.clipboard = createClipboardPanel({
  doc: document,
  view,
  docs,
  bridge,
  flash: flashStatus,
  confirm: (msg) => bridge.confirm(msg),
  getSettings,
  persist: persistSettings,
});

// ---- keyboard map -----------------------------------------------------------------------------

// Window-level actions by name; panels that arrive later add theirs (edit bar: `edit`,
// export, print, palette).
export const actions = {
  'table:deleteColumns': () => {
    if (!view.hasFocus) runTableKeyCommand('deleteColumns', view);
  },
  'table:deleteRows': () => {
    if (!view.hasFocus) runTableKeyCommand('deleteRows', view);
  },
  toggleEditbar: () => layout.toggleEditBar(),
  toggleSidebar: () => layout.toggleSidebar(),
  newTab: () => docs.newFile(),
  openFile: () => docs.openFileDialog(),
  save: () => docs.saveActive(false),
  saveAs: () => docs.saveActive(true),
  closeTab: () => {
    if (docs.activeId != null) docs.closeTab(docs.activeId);
  },
  'mode:edit': () => modes.setMode('edit'),
  'mode:split': () => modes.setMode('split'),
  'mode:preview': () => modes.setMode('preview'),
  toggleTypewriter: () => modes.setTypewriter(!settings.typewriter),
  toggleZen: () => modes.setZen(!settings.zen),
  openSettings: () => openSettings(),
  openFonts: () => settingsUi.openFonts(),
  openClipDialog: () => clipDialog.open(),
  clipboardAddSelection: () => addSelectionToClipboard(view, panels.clipboard, flashStatus),
};

// Export and printing add exportHtml, exportPrintHtml and print to the actions.
const exportUi = wireExportAndPrint({ view, docs, previewElement: $('preview'), bridge, layout, flash: flashStatus, actions });
export const openPrintPanel = () => exportUi.openPrintPanel();

// ---- wiring -----------------------------------------------------------------------------------

function on(id, event, handler) {
  $(id).addEventListener(event, handler);
}

function wireControls() {
  on('btn-new', 'click', () => docs.newFile());
  on('btn-newtab', 'click', () => docs.newFile());
  on('btn-open', 'click', () => docs.openFileDialog());
  on('btn-save', 'click', () => docs.saveActive(false));
  on('btn-sidebar', 'click', () => layout.toggleSidebar());
  on('btn-settings', 'click', () => openSettings());
  on('btn-typewriter', 'click', actions.toggleTypewriter);
  on('btn-zen', 'click', actions.toggleZen);
  for (const b of document.querySelectorAll('#mode-seg [data-mode]')) {
    b.addEventListener('click', () => modes.setMode(b.dataset.mode));
  }
  on('theme-select', 'change', (e) => applyTheme(e.target.value));
  for (const b of document.querySelectorAll('.sb-tab')) {
    b.addEventListener('click', () => layout.setSidebarTab(b.dataset.sbtab));
  }
  on('btn-clip', 'click', () => clipDialog.open());
}

// Typewriter centring after every key release and input in the editor and after a composition;
// compositions also hold the preview back until they end.
function wireEditorListeners() {
  view.contentDOM.addEventListener('keyup', centerIfTypewriter);
  view.contentDOM.addEventListener('input', centerIfTypewriter);
  preview.listenForComposition(view.contentDOM, centerIfTypewriter);
}

function wireWindowControls() {
  const whenCustom = (run) => () => {
    if (layout.macTrafficOn()) run();
  };
  on('traffic-close', 'click', whenCustom(() => bridge.windowClose()));
  on('traffic-min', 'click', whenCustom(() => bridge.windowMinimize()));
  on('traffic-max', 'click', whenCustom(() => bridge.windowToggleMaximize()));
  on('topbar', 'dblclick', (e) => {
    if (!e.target.closest('button, select, input')) whenCustom(() => bridge.windowToggleMaximize())();
  });
}

function wireDialogs() {
  for (const b of document.querySelectorAll('.modal-close, .modal-done')) {
    b.addEventListener('click', () => layout.closeModals());
  }
  for (const m of document.querySelectorAll('.modal')) {
    m.addEventListener('click', (e) => {
      if (e.target === m) layout.closeModals();
    });
  }
  // Capture phase: Escape closes the dialogs whatever has the focus and whoever handles it next.
  window.addEventListener(
    'keydown',
    (e) => {
      if (e.key === 'Escape') layout.closeModals();
    },
    true,
  );
}

// Files dropped onto the page open nothing: without this the web view would navigate to the
// dropped file and the open documents would be gone. The shell reports drops separately.
function ignoreFileDrops() {
  const carriesFiles = (e) => !!e.dataTransfer && [...e.dataTransfer.types].includes('Files');
  for (const type of ['dragover', 'drop']) {
    window.addEventListener(type, (e) => {
      if (carriesFiles(e)) e.preventDefault();
    });
  }
}

// The quit question. In the browser only an immediate answer counts, so unsaved work there asks
// for the browser's own leave-page prompt.
function registerQuitConfirmation() {
  bridge.onCloseRequested(() => {
    if (relaunchingForUpdate) return false;
    const message = docs.quitQuestion();
    if (!message) return false;
    if (!bridge.inHost) return true;
    return bridge.confirm(message, '退出确认', { ok: '仍要退出', cancel: '取消' }).then(async (ok) => {
      if (ok) await unsaved?.discard();
      return !ok;
    });
  });
}

export async function startUp() {
  stage('startup');
  settings = loadSettings();
  layout.applyViewState(settings);
  // Persists too, so the stored record is written back merged and a bad stored value is
  // replaced at once.
  themes.applyTypography();
  layout.setMacTraffic(!!settings.macTraffic);
  themes.startup();
  scrollSync.attach();
  if (settings.mode === 'split') scrollSync.request();
  layout.setSidebarTab('files');
  const firstTree = installSidebarPanels({
    bridge,
    docs,
    view,
    panels,
    flashStatus,
    notice: () => unsaved?.notice ?? null,
    testTarget: window.__test,
  });
  panels.history = installHistory({ bridge, docs, view, panels, actions, getSettings, isDark, flash: flashStatus, notice: () => unsaved?.notice ?? null });
  installHistoryTestHooks(window.__test, panels.history, { docs });
  lastSession = new LastSession({ store: sessionStore(), docs, tree: panels.tree, enabled: () => !!settings.restoreSession });
  docs.onTabsChanged(() => lastSession.schedule());
  panels.tree.onRootChanged(() => lastSession.schedule());
  docs.newFile();
  wireControls();
  wireWindowControls();
  wireDialogs();
  ignoreFileDrops();
  wireEditorListeners();
  followNoteLinks($('preview'), $('preview-pane'));
  new Divider({
    divider: $('divider'),
    main: $('main'),
    editorPane: $('editor-pane'),
    body: document.body,
    onEnd: () => modes.remeasure(),
  }).attach();
  wireEpub(epub, actions);
  installKeymap(window, actions, isMac);
  panels.palette = installPalette({ actions, panels, layout, applyTheme, flashStatus, isMac });
  installPaletteTestHooks(window.__test, panels.palette);
  layout.setEditBar(settings.editbar !== 'closed');
  registerQuitConfirmation();
  wireUpdates({
    docs,
    bridge,
    openSettings,
    actions,
    checkAtStart: () => settings.updateCheckAtStart !== false,
    // Before an update's relaunch: what is open is written down for the new version, and the
    // unsaved text is in the journal.
    async prepareRelaunch() {
      await lastSession.saveForRelaunch();
      await unsaved.journal.flush();
      if (unsaved.journal.failed) throw new Error('recovery journal not written');
      relaunchingForUpdate = true;
    },
    relaunchFailed() {
      relaunchingForUpdate = false;
    },
  });
  wireOpenRequests({
    bridge,
    docs,
    notify: (text) => unsaved.notice.show(text, [{ label: '知道了', run() {} }], 'open-files'),
  });
  renderPreviewNow();
  stage('preview');
  updateStats();
  updateCursorPos();
  startClipboardCapture(document, panels.clipboard, settings);
  view.focus();
  // Once the first frame is painted: the code and formula libraries, then the preview's warm-up.
  markReadyAfterNextFrame()
    .then(() => loadRenderLibraries())
    .then(() => warmUpPreview({ doc: document, renderBlock: renderMarkdownBlock }))
    .catch((err) => console.error('code and formula libraries not loaded:', err));
  const restoring = unsaved.restore();
  await firstTree;
  await restoring;
  await lastSession.reopen();
}

installTestApi(window, {
  view,
  docs,
  layout,
  bridge,
  renderPreviewNow,
  openSettings,
  getSettings,
  setLineNumbers,
  flashStatus,
});
installRenderTestHooks(window.__test, { themes, modes, getSettings, preview });
installDialogTestHooks(window.__test, { openPrintPanel });
const editTools = installEditTools({
  view,
  layout,
  actions,
  panels,
  flash: flashStatus,
  schedulePreview,
  isReadOnly: () => !!docs.activeTab()?.epub,
  isMac,
});
installEditToolTestHooks(window.__test, { view, ...editTools });
unsaved = installUnsavedWork({ docs, view, bridge, panels, flash: flashStatus, test: window.__test });
installClipboardTestHooks(window.__test, panels.clipboard);
installEpubTestHooks(window.__test, epub);
installLocalImages({
  element: $('preview'),
  getNotePath: () => docs.activeTab()?.path ?? null,
  isNote: () => !docs.activeTab()?.epub,
  test: window.__test,
});
installImagePaste({ view, docs, bridge, flash: flashStatus, isReadOnly: () => !!docs.activeTab()?.epub, test: window.__test });
// The self-test's request waits for this (see the host's self-test hook).
startUp().finally(() => {
  window.__test.started = true;
});
