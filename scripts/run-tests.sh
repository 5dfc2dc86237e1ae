#!/usr/bin/env bash
# Runs every test lane: the runner's own self-check, host tests (ctest), the fuzz harnesses for a
# short fixed time, page modules in node, the page in Chromium, and the real host under Xvfb
# through WebDriver. Exits non-zero if any lane fails, and also when a lane finds no tests to run.
# Prints each lane's result and time at the end.
#
# The fuzz harnesses run for a fixed time on one core, so host tests and page modules run beside
# them; the browser lane and the real-host lane drive timed user interaction and run alone.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
LANE_RESULTS=$(mktemp -d)
trap 'rm -rf "$LANE_RESULTS"' EXIT
. scripts/test-lanes.sh

run_lane 1 "test runner self-check" bash scripts/check-test-runner.sh

# Beside the fuzz harnesses: their output is shown once they are done.
run_lane 3 "fuzz harnesses (${FUZZ_SECONDS:-20} s each)" env FUZZ_SECONDS="${FUZZ_SECONDS:-20}" \
  bash scripts/run-fuzz.sh > "$LANE_RESULTS/fuzz.log" 2>&1 &
fuzz=$!
run_lane 2 "host tests (ctest)" ctest_tests "$BUILD"
run_lane 4 "page modules (node)" node_tests tests/page node --test
wait $fuzz
cat "$LANE_RESULTS/fuzz.log"

run_lane 5 "page in Chromium" node_tests tests/browser node --test --test-concurrency=1
run_lane 6 "real host under Xvfb" node_tests tests/host env SCRIVLET_BIN="$PWD/$BUILD/scrivlet" \
  xvfb-run -a -s "-screen 0 1600x1000x24" node --test --test-concurrency=1

print_lane_times
