// The settings dialog and the font library wired to the page, sharing one view of the installed
// fonts.
//
// app/app.js use:
//   const settingsUi = wireSettings({ getSettings, persist, themes, layout, modes, setLineNumbers,
//     renderPreviewNow, rehighlight, flash });
//   settingsUi.openSettings(); settingsUi.openFonts();
import { FontAvailability } from './font_availability.js';
import { FontLibrary } from './font_library.js';
import { SettingsDialog } from './settings_dialog.js';

// The shell's list of installed font families, or null outside the host.
function shellFontLister() {
  const fonts = typeof window !== 'undefined' ? window.scrivletShell?.fonts : null;
  return fonts && typeof fonts.families === 'function' ? () => fonts.families() : null;
}

function shellVersion() {
  const app = window.scrivletShell?.app;
  return app ? app.getVersion() : Promise.reject(new Error('no shell'));
}

export function wireSettings(deps) {
  const availability = new FontAvailability({ listFamilies: shellFontLister() });
  const dialog = new SettingsDialog(document.getElementById('settings-panel'), {
    ...deps,
    availability,
    version: shellVersion,
  });
  const library = new FontLibrary(document.getElementById('font-panel'), {
    getSettings: deps.getSettings,
    applyTypography: () => deps.themes.applyTypography(),
    availability,
    onFontApplied: () => dialog.refreshFontSelect(),
    flash: deps.flash,
    alert: async (message) => {
      await window.alert(message);
    },
    show: () => deps.layout.showDialog('font-panel'),
  });
  document.getElementById('btn-fonts')?.addEventListener('click', () => library.open());
  return {
    availability,
    dialog,
    library,
    openSettings: () => dialog.open(),
    openFonts: () => library.open(),
  };
}

