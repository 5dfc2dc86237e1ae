#!/usr/bin/env bash
# Runs every test lane: host tests (ctest), the fuzz harnesses for a short fixed time, page
# modules in node, the page in Chromium, and the real host under Xvfb through WebDriver. Exits
# non-zero if any lane fails, and also when a lane finds no tests to run (a lane that quietly
# ran nothing would pass while testing nothing).
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
status=0

# Runs one node lane: its folder (or a folder below it) must hold tests.
node_lane() {
  local title=$1 folder=$2
  shift 2
  echo "== $title"
  if [ -z "$(find "$folder" -name '*.test.mjs' -print -quit 2>/dev/null)" ]; then
    echo "!! FAILED: no tests match $folder/**/*.test.mjs" >&2
    status=1
    return
  fi
  "$@" || status=1
}

echo "== host tests (ctest)"
ctest --test-dir "$BUILD" --output-on-failure --no-tests=error -j2 || status=1

echo "== fuzz harnesses (${FUZZ_SECONDS:-20} s each)"
FUZZ_SECONDS=${FUZZ_SECONDS:-20} bash scripts/run-fuzz.sh || status=1

node_lane "page modules (node)" tests/page node --test tests/page/
node_lane "page in Chromium" tests/browser node --test --test-concurrency=1 tests/browser/
node_lane "real host under Xvfb" tests/host env SCRIVLET_BIN="$PWD/$BUILD/scrivlet" \
  xvfb-run -a -s "-screen 0 1600x1000x24" node --test --test-concurrency=1 tests/host/

exit $status
