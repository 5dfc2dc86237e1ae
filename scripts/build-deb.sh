#!/usr/bin/env bash
# Builds the Debian package from a finished build: the editor, scrivlet-clip, the desktop entry,
# the icons in the hicolor sizes, the AppStream metainfo with its screenshots, the Markdown MIME
# association, the manual pages, the changelog, the machine-readable copyright file (with the
# licences of the libraries bundled into the page) and the md5sums; then lintian checks it.
# LINTIAN=0 leaves the check out.
# Usage: scripts/build-deb.sh [build-folder] [output-folder]
# DEB_COMPRESSION (xz by default; "none" for a quick package in tests) picks dpkg-deb's -Z.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
OUT=${2:-$BUILD/package}
ID=app.scrivlet.editor

semver=$(sed -n 's/.*kVersion = "\(.*\)";/\1/p' src/core/app/app_config.h)
# The five-number form orders the way the program itself orders versions.
version=${semver//-/.}
arch=$(dpkg --print-architecture)
clip=$(find "$BUILD" -name scrivlet-clip -type f -perm -u+x | head -n 1)
[ -x "$BUILD/scrivlet" ] && [ -n "$clip" ] || { echo "build first: $BUILD/scrivlet or scrivlet-clip missing" >&2; exit 1; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
stage=$root/pkg
install -Dm755 "$BUILD/scrivlet" "$stage/usr/bin/scrivlet"
install -Dm755 "$clip" "$stage/usr/bin/scrivlet-clip"
strip --strip-unneeded "$stage/usr/bin/scrivlet" "$stage/usr/bin/scrivlet-clip"
install -Dm644 "packaging/$ID.desktop" "$stage/usr/share/applications/$ID.desktop"
install -Dm644 "packaging/$ID.metainfo.xml" "$stage/usr/share/metainfo/$ID.metainfo.xml"
install -Dm644 "packaging/$ID.mime.xml" "$stage/usr/share/mime/packages/$ID.xml"
install -Dm644 icons/32x32.png "$stage/usr/share/icons/hicolor/32x32/apps/$ID.png"
install -Dm644 icons/128x128.png "$stage/usr/share/icons/hicolor/128x128/apps/$ID.png"
install -Dm644 icons/128x128@2x.png "$stage/usr/share/icons/hicolor/256x256/apps/$ID.png"
install -Dm644 icons/icon.png "$stage/usr/share/icons/hicolor/512x512/apps/$ID.png"
install -Dm644 icons/app-icon.svg "$stage/usr/share/icons/hicolor/scalable/apps/$ID.svg"
install -d "$stage/usr/share/doc/scrivlet"
# The manual pages, built from docs/man by pandoc, gzip'd as Debian keeps them.
cmake --build "$BUILD" --target man >/dev/null
install -d "$stage/usr/share/man/man1"
for page in "$BUILD"/man/*.1; do
  gzip -9n < "$page" > "$stage/usr/share/man/man1/$(basename "$page").gz"
  chmod 644 "$stage/usr/share/man/man1/$(basename "$page").gz"
done
node tools/debian_copyright.mjs "$BUILD/page/bundled-packages.json" > "$stage/usr/share/doc/scrivlet/copyright"
chmod 644 "$stage/usr/share/doc/scrivlet/copyright"
# The changelog: this version's entry, dated by the last commit (the same every build of it). The
# package is native (its version has no Debian revision), so the file is changelog.gz.
date_rfc=$(LC_ALL=C date -R -d "@$(git log -1 --format=%ct 2>/dev/null || date +%s)")
printf 'scrivlet (%s) unstable; urgency=medium\n\n  * Release %s.\n\n -- scrivlet <hello@scrivlet.app>  %s\n' \
  "$version" "$version" "$date_rfc" | gzip -9n > "$stage/usr/share/doc/scrivlet/changelog.gz"
chmod 644 "$stage/usr/share/doc/scrivlet/changelog.gz"

desktop-file-validate "$stage/usr/share/applications/$ID.desktop"
appstreamcli validate --no-net "$stage/usr/share/metainfo/$ID.metainfo.xml" >/dev/null

# Library dependencies, as dpkg-shlibdeps finds them for the two programs.
mkdir -p "$root/src/debian"
printf 'Source: scrivlet\n\nPackage: scrivlet\nArchitecture: any\n' > "$root/src/debian/control"
depends=$(cd "$root/src" && dpkg-shlibdeps -O "$stage/usr/bin/scrivlet" "$stage/usr/bin/scrivlet-clip" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')

mkdir -p "$stage/DEBIAN"
cat > "$stage/DEBIAN/control" <<CONTROL
Package: scrivlet
Version: $version
Architecture: $arch
Maintainer: scrivlet <hello@scrivlet.app>
Section: editors
Priority: optional
Installed-Size: $(du -sk "$stage/usr" | cut -f1)
Depends: $depends
Homepage: https://scrivlet.app/
Description: local-first Markdown notes editor (松窗手账)
 Edits Markdown notes kept as plain files in a folder of your choice, with a
 live preview, tabs, a file tree, an outline, web clipping, an EPUB reader and
 HTML export.
CONTROL

(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$stage/DEBIAN/md5sums"
chmod 644 "$stage/DEBIAN/md5sums"

mkdir -p "$OUT"
deb="$OUT/scrivlet_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Z"${DEB_COMPRESSION:-xz}" --build "$stage" "$deb" >/dev/null
# Clean at lintian's default level: any error or warning fails the build.
if [ "${LINTIAN:-1}" != 0 ]; then
  lintian --fail-on error,warning "$deb" >&2
fi
echo "$deb"
