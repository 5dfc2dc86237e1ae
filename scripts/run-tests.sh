#!/usr/bin/env bash
# Runs every test lane: host tests (ctest), page modules in node, the page in Chromium, and the
# real host under Xvfb through WebDriver. Exits non-zero if any lane fails.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
status=0

echo "== host tests (ctest)"
ctest --test-dir "$BUILD" --output-on-failure -j2 || status=1

if compgen -G "tests/page/*.test.mjs" > /dev/null; then
  echo "== page modules (node)"
  node --test tests/page/ || status=1
fi

if compgen -G "tests/browser/*.test.mjs" > /dev/null; then
  echo "== page in Chromium"
  node --test --test-concurrency=1 tests/browser/ || status=1
fi

if compgen -G "tests/host/*.test.mjs" > /dev/null; then
  echo "== real host under Xvfb"
  SCRIVLET_BIN="$PWD/$BUILD/scrivlet" xvfb-run -a -s "-screen 0 1600x1000x24" \
    node --test --test-concurrency=1 tests/host/ || status=1
fi

exit $status
