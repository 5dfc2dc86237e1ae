// The settings dialog: appearance, custom colours, document typography, writing modes and the
// About block. Every control acts at once through the setter that owns its preference, which
// persists the settings; there is no OK step. The update rows are filled by the update check.
//
// app/app.js use (through wireSettings in settings_wiring.js):
//   const dialog = new SettingsDialog(document.getElementById('settings-panel'), {
//     getSettings, persist, themes, layout, modes, setLineNumbers, renderPreviewNow,
//     rehighlight, flash, availability, version: () => Promise<string>,
//   });
//   dialog.open();
import { BASE_COLORS, CUSTOM_COLOR_KEYS, baseColorsOf } from '../theme/theme_colors.js';
import { syncColorControls, syncTypographyControls } from '../theme/theme_controls.js';
import { FONT_CANDIDATES, UI_FONT_CHOICES } from './font_candidates.js';
import { normalizeSetting } from './settings.js';

// The version this page was built with, for when the shell cannot be asked.
export const PAGE_VERSION = '1.0.3-0.3';
const MISSING_MARK = '（未安装）';

export function isHexColor(text) {
  return typeof text === 'string' && /^#[0-9a-f]{6}$/i.test(text.trim());
}

// The five-number form users see: "1.0.3-0.3" -> "1.0.3.0.3".
export function displayVersion(version) {
  return String(version).replace(/-/g, '.');
}

// The colours the controls stand for: each hex field's text when it is a colour, else its
// picker's colour, so an unfinished or mistyped entry is never stored.
export function colorsFromControls(values) {
  const out = {};
  for (const key of CUSTOM_COLOR_KEYS) {
    const { hex, picker } = values[key] ?? {};
    out[key] = (isHexColor(hex) ? hex.trim() : picker || BASE_COLORS.light[key]).toLowerCase();
  }
  return out;
}

// The colours shown on opening: the stored custom colours, or the current built-in theme's
// base colours, or the light ones.
export function colorsForOpening(settings) {
  return settings.customColors ? { ...settings.customColors } : baseColorsOf(settings.theme);
}

export class SettingsDialog {
  constructor(root, deps) {
    this.root = root;
    this.d = deps;
    this.doc = root.ownerDocument;
    this.wire();
  }

  $(id) {
    return this.doc.getElementById(id);
  }

  settings() {
    return this.d.getSettings();
  }

  // ---- opening ----------------------------------------------------------------------------

  async open() {
    this.d.layout.showDialog('settings-panel');
    this.syncControls();
    this.refreshFontSelect();
    this.refreshUiFontSelect();
    syncColorControls(this.doc, colorsForOpening(this.settings()));
    this.showVersion();
    // The availability marks of the font choices follow once the shell has listed the fonts.
    await this.d.availability.load();
    this.refreshFontSelect();
    this.refreshUiFontSelect();
  }

  syncControls() {
    const s = this.settings();
    this.$('set-theme').value = s.theme;
    this.$('set-mactraffic').checked = !!s.macTraffic;
    syncTypographyControls(this.doc, s);
    this.$('set-linenum').checked = s.lineNumbers !== false;
    this.$('set-typewriter').checked = !!s.typewriter;
    this.$('set-zen').checked = !!s.zen;
    this.$('set-autosave').checked = !!s.autosave;
    this.$('set-restore-session').checked = !!s.restoreSession;
    this.$('set-update-check').checked = s.updateCheckAtStart !== false;
    this.$('set-history-days').value = String(s.historyDays);
    this.$('set-history-mb').value = String(s.historyMegabytes);
  }

  async showVersion() {
    let version = PAGE_VERSION;
    try {
      version = (await this.d.version()) || PAGE_VERSION;
    } catch {
      /* no shell: the page's own version */
    }
    this.$('about-ver').textContent = `v${displayVersion(version)}`;
  }

  // Rebuilds a choice from [value, label] entries; a font that is not installed is marked and
  // cannot be chosen, unless it is the current one.
  fillChoice(select, entries, current) {
    const options = entries.map(([value, label]) => {
      const option = this.doc.createElement('option');
      option.value = value;
      const available = this.d.availability.available(value);
      option.textContent = available ? label : label + MISSING_MARK;
      option.disabled = !available && value !== current;
      return option;
    });
    select.replaceChildren(...options);
    select.value = current;
    // A stored font that the list does not know stays selected as it is.
    if (select.value !== current && current) {
      const option = this.doc.createElement('option');
      option.value = current;
      option.textContent = current;
      select.append(option);
      select.value = current;
    }
  }

  refreshFontSelect() {
    const entries = [['', '跟随主题'], ...FONT_CANDIDATES.map((f) => [f.family, f.name])];
    this.fillChoice(this.$('set-font'), entries, this.settings().docFont || '');
  }

  refreshUiFontSelect() {
    const entries = UI_FONT_CHOICES.map((c) => [c.value, c.label]);
    this.fillChoice(this.$('set-ui-font'), entries, this.settings().uiFont || '');
  }

  // ---- custom colours ---------------------------------------------------------------------

  readColorUI() {
    const values = {};
    for (const key of CUSTOM_COLOR_KEYS) {
      values[key] = { hex: this.$(`hex-${key}`).value, picker: this.$(`color-${key}`).value };
    }
    return colorsFromControls(values);
  }

  // Stores the controls' colours as the custom colours and shows them.
  saveCustomColors() {
    const s = this.settings();
    s.customColors = this.readColorUI();
    this.d.themes.applyCustomColors(s.customColors);
    this.d.persist();
    return true;
  }

  // A colour changed in the controls. While another theme is active the change switches to the
  // custom theme and is kept; with the custom theme it is saved. The background may have turned
  // dark or light, so the editor's token colours follow.
  colorChanged() {
    const s = this.settings();
    if (s.theme !== 'custom') {
      s.customColors = this.readColorUI();
      this.d.themes.applyTheme('custom');
    } else {
      this.saveCustomColors();
      this.d.rehighlight();
    }
  }

  startFromColors(colors, message) {
    const s = this.settings();
    s.customColors = { ...colors };
    syncColorControls(this.doc, s.customColors);
    this.d.themes.applyCustomColors(s.customColors);
    this.d.themes.applyTheme('custom');
    this.d.flash(message);
  }

  // ---- wiring -----------------------------------------------------------------------------

  wire() {
    const on = (id, event, handler) => this.$(id).addEventListener(event, handler);
    const s = () => this.settings();
    const typography = (apply, renderNow = false) => () => {
      apply();
      this.d.themes.applyTypography();
      if (renderNow) this.d.renderPreviewNow();
    };

    on('set-theme', 'change', (e) => this.d.themes.applyTheme(e.target.value));
    on('set-ui-font', 'change', typography(() => (s().uiFont = this.$('set-ui-font').value)));
    on('set-mactraffic', 'change', (e) => this.d.layout.setMacTraffic(e.target.checked));

    for (const key of CUSTOM_COLOR_KEYS) {
      const picker = this.$(`color-${key}`);
      const hex = this.$(`hex-${key}`);
      picker.addEventListener('input', () => {
        hex.value = picker.value;
        this.colorChanged();
      });
      hex.addEventListener('input', () => {
        if (!isHexColor(hex.value)) return;
        picker.value = hex.value.trim().toLowerCase();
        this.colorChanged();
      });
      hex.addEventListener('blur', () => {
        if (!isHexColor(hex.value)) hex.value = picker.value;
      });
    }
    on('btn-copy-theme', 'click', () => {
      const theme = s().theme === 'custom' ? 'light' : s().theme;
      this.startFromColors(baseColorsOf(theme), '已复制当前主题配色');
    });
    on('btn-reset-theme', 'click', () => this.startFromColors(baseColorsOf('light'), '已重置为默认配色'));

    on('set-font', 'change', typography(() => (s().docFont = this.$('set-font').value)));
    on('set-fontsize', 'input', typography(() => (s().fontSize = Number(this.$('set-fontsize').value))));
    on('set-lineheight', 'input', typography(() => (s().lineHeight = Number(this.$('set-lineheight').value))));
    on('set-indent', 'input', typography(() => (s().firstLineIndent = Number(this.$('set-indent').value)), true));
    on('set-justify', 'change', typography(() => (s().justify = this.$('set-justify').checked), true));
    on('set-linenum', 'change', (e) => this.d.setLineNumbers(e.target.checked));
    on('set-epub-fontsize', 'input', typography(() => (s().epubFontSize = Number(this.$('set-epub-fontsize').value))));
    on('set-epub-width', 'input', typography(() => (s().epubWidth = Number(this.$('set-epub-width').value))));

    on('set-typewriter', 'change', (e) => this.d.modes.setTypewriter(e.target.checked));
    on('set-zen', 'change', (e) => this.d.modes.setZen(e.target.checked));
    on('set-autosave', 'change', (e) => {
      s().autosave = e.target.checked;
      this.d.persist();
    });
    on('set-restore-session', 'change', (e) => {
      s().restoreSession = e.target.checked;
      this.d.persist();
      this.d.onRestoreSessionChange?.(e.target.checked);
    });
    // The history budget: a number out of range is brought into it and shown as kept.
    const budget = (id, key) =>
      on(id, 'change', (e) => {
        const value = normalizeSetting(key, e.target.value);
        e.target.value = String(value);
        if (s()[key] === value) return;
        s()[key] = value;
        this.d.persist();
        this.d.onHistoryBudgetChange?.();
      });
    budget('set-history-days', 'historyDays');
    budget('set-history-mb', 'historyMegabytes');
    on('set-update-check', 'change', (e) => {
      s().updateCheckAtStart = e.target.checked;
      this.d.persist();
    });
  }
}
