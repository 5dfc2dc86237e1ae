// Creates the command palette with the full command list, adds the window-level actions that
// only the palette names (sidebar panels, themes, dialogs), and the palette's test handles.
import { CommandPalette } from './command_palette.js';
import { buildCommands } from './command_list.js';
import { failureText } from '../common/status_text.js';

// deps: actions (the keyboard map's action table, extended here), panels, layout,
// applyTheme(name), flashStatus(msg), isMac, doc.
export function installPalette(deps) {
  const { actions, panels, layout, applyTheme, flashStatus, isMac, doc = document } = deps;
  const $ = (id) => doc.getElementById(id);

  const palette = new CommandPalette(
    { panel: $('palette-panel'), input: $('palette-input'), list: $('palette-list') },
    {
      isMac,
      onError: (label, err) => flashStatus(`命令执行失败：${label}：${failureText(err)}`),
    },
  );

  const showPanel = (name) => () => {
    layout.setSidebar(true);
    layout.setSidebarTab(name);
  };
  Object.assign(actions, {
    togglePalette: () => palette.toggle(),
    showPalette: () => palette.show(),
    'panel:outline': showPanel('outline'),
    'panel:files': showPanel('files'),
    'panel:clipboard': showPanel('clipboard'),
    'theme:light': () => applyTheme('light'),
    'theme:dark': () => applyTheme('dark'),
    'theme:warm': () => applyTheme('warm'),
    'theme:green': () => applyTheme('green'),
  });
  actions.openFolder ??= () => panels.openFolder?.();

  palette.commands = buildCommands(actions);
  palette.attach();
  $('btn-palette')?.addEventListener('click', () => palette.show());
  return palette;
}
