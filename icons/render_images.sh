#!/usr/bin/env bash
# Renders the application icons and the page's pictures from their SVG drawings.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert; the results are committed.
set -euo pipefail
cd "$(dirname "$0")/.."
assets=src/renderer/assets
mkdir -p "$assets"
rsvg-convert -w 32 -h 32 icons/app-icon.svg -o icons/32x32.png
rsvg-convert -w 128 -h 128 icons/app-icon.svg -o icons/128x128.png
rsvg-convert -w 256 -h 256 icons/app-icon.svg -o icons/128x128@2x.png
rsvg-convert -w 512 -h 512 icons/app-icon.svg -o icons/icon.png
for s in 16 24 32 48 64 256; do rsvg-convert -w $s -h $s icons/app-icon.svg -o "/tmp/scrivlet-icon-$s.png"; done
convert /tmp/scrivlet-icon-{16,24,32,48,64,256}.png icons/icon.ico
rm -f /tmp/scrivlet-icon-*.png
rsvg-convert -w 256 -h 256 icons/app-icon.svg -o "$assets/logo.png"
node icons/contact_card.mjs > /tmp/scrivlet-contact.svg
rsvg-convert -w 288 -h 288 /tmp/scrivlet-contact.svg -o "$assets/author-wechat.png"
rm -f /tmp/scrivlet-contact.svg
