// The font library dialog: a filterable gallery of the installed fonts (the shell's listing, the
// known candidates under their Chinese names) and the candidates not installed; a click on an
// installed font makes it the document font.
//
// app/app.js use (through wireSettings in settings_wiring.js):
//   const library = new FontLibrary(document.getElementById('font-panel'), {
//     getSettings, applyTypography, availability, onFontApplied: () => dialog.refreshFontSelect(),
//     flash, alert, show: () => layout.showDialog('font-panel'),
//   });
//   library.open();
import { FONT_CANDIDATES, FONT_SAMPLE, LANG_LABELS, NO_FONT_MATCHES, STYLE_LABELS, filterFonts, libraryFonts } from './font_candidates.js';

export class FontLibrary {
  constructor(root, deps, candidates = FONT_CANDIDATES) {
    this.root = root;
    this.d = deps;
    this.known = candidates;
    this.candidates = candidates; // as last shown, in the order the cards' indexes refer to
    this.doc = root.ownerDocument;
    this.list = root.querySelector('#font-list');
    this.lang = root.querySelector('#font-lang');
    this.style = root.querySelector('#font-style');
    this.search = root.querySelector('#font-search');
    this.lang.addEventListener('change', () => this.render());
    this.style.addEventListener('change', () => this.render());
    this.search.addEventListener('input', () => this.render());
    this.list.addEventListener('click', (e) => {
      const card = e.target.closest('.font-card');
      if (card && this.list.contains(card)) this.choose(this.candidates[Number(card.dataset.index)]);
    });
  }

  async open() {
    this.d.show();
    this.render();
    // The installed families arrive from the shell on first opening; the marks follow.
    await this.d.availability.load();
    this.render();
  }

  card(font, index, current) {
    const available = this.d.availability.available(font.family);
    const el = this.doc.createElement('div');
    el.className = 'font-card';
    if (font.family === current) el.classList.add('installed');
    if (!available) el.classList.add('unavailable');
    el.dataset.index = String(index);
    el.dataset.family = font.family;
    el.title = font.family;
    const name = this.doc.createElement('div');
    name.className = 'font-name';
    name.textContent = font.name;
    const meta = this.doc.createElement('div');
    meta.className = 'font-meta';
    const mark = this.doc.createElement('span');
    mark.className = available ? 'font-ok' : 'font-missing';
    mark.textContent = available ? '✓ 可用' : '未安装';
    meta.append(`${LANG_LABELS[font.lang]} · ${STYLE_LABELS[font.style]} · `, mark);
    const sample = this.doc.createElement('div');
    sample.className = 'font-sample';
    sample.style.fontFamily = font.family;
    sample.textContent = FONT_SAMPLE;
    el.append(name, meta, sample);
    return el;
  }

  render() {
    this.candidates = libraryFonts(this.known, this.d.availability.names ?? null);
    const shown = filterFonts(this.candidates, {
      lang: this.lang.value,
      style: this.style.value,
      search: this.search.value,
    });
    const current = this.d.getSettings().docFont;
    if (shown.length === 0) {
      const empty = this.doc.createElement('div');
      empty.className = 'font-empty';
      empty.textContent = NO_FONT_MATCHES;
      this.list.replaceChildren(empty);
      return;
    }
    this.list.replaceChildren(...shown.map((f) => this.card(f, this.candidates.indexOf(f), current)));
  }

  async choose(font) {
    if (!font) return;
    if (!this.d.availability.available(font.family)) {
      await this.d.alert(`「${font.name}」未安装到系统，无法使用。\n请先安装该字体后重试。`);
      return;
    }
    this.d.getSettings().docFont = font.family;
    this.d.applyTypography();
    this.render();
    this.d.onFontApplied?.();
    this.d.flash(`已应用字体：${font.name}`);
  }
}
