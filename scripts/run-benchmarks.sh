#!/usr/bin/env bash
# Prints the benchmark figures (nothing here passes or fails).
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
for b in "$BUILD"/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
for b in bench/*.bench.mjs; do
  [ -f "$b" ] || continue
  echo "== $(basename "$b")"
  SCRIVLET_BIN="$PWD/$BUILD/scrivlet" BUILD_DIR="$PWD/$BUILD" \
    xvfb-run -a -s "-screen 0 1600x1000x24" node "$b"
done
