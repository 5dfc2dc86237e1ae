// The application's version in both forms, and the version order the shell's updater uses too:
// dot-separated whole numbers, compared part by part.

// The host's semantic version; its pre-release part carries the fourth and fifth numbers.
export const APP_VERSION_SEMVER = '1.0.3-0.3';

// "1.0.3-0.3" -> "1.0.3.0.3".
export const toFiveNumber = (version) => String(version).replace(/-/g, '.');

// The five-number form: what users see and what comparisons use.
export const APP_VERSION = toFiveNumber(APP_VERSION_SEMVER);

// 1 when a is newer, -1 when b is, 0 when equal. A part counts as its leading whole number (0
// without one); a missing part counts as 0.
export function compareVersion(a, b) {
  const pa = String(a).split('.');
  const pb = String(b).split('.');
  const n = Math.max(pa.length, pb.length);
  for (let i = 0; i < n; i++) {
    const x = leadingNumber(pa[i]);
    const y = leadingNumber(pb[i]);
    if (x !== y) return x > y ? 1 : -1;
  }
  return 0;
}

function leadingNumber(part) {
  const m = /^\d+/.exec(part ?? '');
  return m ? Number(m[0]) : 0;
}
