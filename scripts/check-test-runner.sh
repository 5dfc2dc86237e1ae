#!/usr/bin/env bash
# Checks the test runner itself: a lane with no tests in it must fail, for the node lanes (an
# empty folder) and for the host tests (a build folder without tests), and a failing lane must
# fail the summary. Without this a runner that lost its checks would pass while testing nothing.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/test-lanes.sh
empty=$(mktemp -d)
LANE_RESULTS=$(mktemp -d)
trap 'rm -rf "$empty" "$LANE_RESULTS"' EXIT
status=0

expect_failure() {
  local what=$1
  shift
  if "$@" > "$empty.log" 2>&1; then
    echo "!! the runner passed $what" >&2
    cat "$empty.log" >&2
    status=1
  else
    echo "ok: $what fails"
  fi
  rm -f "$empty.log"
}

mkdir -p "$empty/tests" "$empty/build"
expect_failure "a node lane with no tests" run_lane 1 "empty node lane" node_tests "$empty/tests" node --test
expect_failure "a ctest lane with no tests" run_lane 2 "empty ctest lane" ctest_tests "$empty/build"
expect_failure "a summary with a failed lane" print_lane_times
rm -f "$LANE_RESULTS"/*
expect_failure "a summary with no lanes" print_lane_times
exit $status
