// Which fonts this machine really has. Inside the host the shell lists the installed families
// (fontconfig), which is the truth; the page's own font-set check answers yes for some absent
// fonts and cannot see through aliases ("Arial" served by another family). In an ordinary
// browser only that check is available.
import { familySet, isInstalled, primaryFamily } from './font_candidates.js';

export class FontAvailability {
  // listFamilies: () => Promise of family names, or null when there is no shell to ask.
  constructor({ listFamilies = null, doc = document } = {}) {
    this.listFamilies = listFamilies;
    this.doc = doc;
    this.installed = null; // the shell's answer, once it came, lower-cased
    this.names = null; // the same names as the shell wrote them
    this.loading = null;
  }

  // Asks the shell once; later calls answer at once. A failed listing is asked again next time.
  async load() {
    if (this.installed || !this.listFamilies) return;
    if (!this.loading) {
      this.loading = Promise.resolve()
        .then(() => this.listFamilies())
        .then((names) => {
          this.installed = familySet(names);
          this.names = Array.isArray(names) ? names.filter((n) => typeof n === 'string') : [];
        })
        .catch((err) => console.error('font listing failed:', err))
        .finally(() => {
          this.loading = null;
        });
    }
    await this.loading;
  }

  // Whether the first family of a font-family list can be used; the empty list always can.
  available(familyList) {
    if (primaryFamily(familyList) === null) return true;
    if (this.installed) return isInstalled(familyList, this.installed);
    try {
      return this.doc.fonts.check(`16px ${familyList}`);
    } catch {
      return false;
    }
  }
}
