#!/usr/bin/env bash
# Installs every Debian package the build, the editor and the tests need.
# Used by both README commands (and so by .ci/run); safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format ccache
  clang libclang-rt-14-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  libbrotli-dev brotli libre2-dev libcurl4-openssl-dev libicu-dev
  nlohmann-json3-dev libsodium-dev libzstd-dev libqpdf-dev unicode-data libgtest-dev libgmock-dev libfontconfig-dev
  xvfb xauth xdotool xclip x11-utils imagemagick librsvg2-bin
  chromium poppler-utils ripgrep
  python3 fonts-noto-cjk fonts-noto-color-emoji dbus-x11 at-spi2-core pandoc
  openbox dbus-daemon python3-gi gir1.2-gtk-3.0 gir1.2-atspi-2.0 ibus ibus-gtk3
  minisign desktop-file-utils appstream dpkg-dev binutils shared-mime-info strace lintian
)

missing=()
# Node.js may come from elsewhere with its own npm; only ask Debian for it when absent.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
