# The lane functions of scripts/run-tests.sh, kept apart so that the runner's self-check
# (scripts/check-test-runner.sh) can run them on lanes with nothing in them. Sourced, not run.
#
# A lane records its title, exit status and seconds in $LANE_RESULTS/<id> (one tab-separated
# line); print_lane_times reads them back in the order the lanes were started.

# Runs node's test runner on FOLDER. A folder without any *.test.mjs below it fails the lane: a
# lane that quietly ran nothing would pass while testing nothing.
node_tests() {
  local folder=$1
  shift
  if [ -z "$(find "$folder" -name '*.test.mjs' -print -quit 2> /dev/null)" ]; then
    echo "!! FAILED: no tests match $folder/**/*.test.mjs" >&2
    return 1
  fi
  "$@" "$folder/"
}

# Runs the host tests of build folder BUILD; a build without tests fails.
ctest_tests() {
  ctest --test-dir "$1" --output-on-failure --no-tests=error -j2
}

# run_lane ID TITLE CMD...: runs CMD as one lane, timed, and records the result.
run_lane() {
  local id=$1 title=$2
  shift 2
  local start rc=0
  start=$(date +%s)
  echo "== $title"
  "$@" || rc=$?
  [ $rc -eq 0 ] || echo "!! FAILED: $title (exit $rc)" >&2
  printf '%s\t%s\t%s\n' "$title" "$rc" "$(($(date +%s) - start))" > "$LANE_RESULTS/$id"
  return $rc
}

# Prints each recorded lane's result and time; fails if any lane failed or none was recorded.
print_lane_times() {
  local status=0 any=0 title rc secs file
  echo "== lane times"
  for file in $(ls "$LANE_RESULTS" | sort -n); do
    [[ $file =~ ^[0-9]+$ ]] || continue
    any=1
    IFS=$'\t' read -r title rc secs < "$LANE_RESULTS/$file"
    if [ "$rc" = 0 ]; then
      printf '   %-36s passed  %3d min %02d s\n' "$title" $((secs / 60)) $((secs % 60))
    else
      printf '   %-36s FAILED  %3d min %02d s\n' "$title" $((secs / 60)) $((secs % 60))
      status=1
    fi
  done
  [ $any -eq 1 ] || { echo "!! FAILED: no lane ran" >&2; status=1; }
  return $status
}
