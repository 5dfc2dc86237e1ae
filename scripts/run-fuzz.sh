#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang, ASan + UBSan) into build-fuzz and runs each for
# FUZZ_SECONDS seconds (default 60), starting from the seed corpus in fuzz/corpus/<name>.
# New inputs the fuzzer finds stay in build-fuzz/corpus; a crash leaves its input in
# build-fuzz/artifacts and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${FUZZ_BUILD:-build-fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-60}

launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S fuzz -B "$BUILD" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  "${launcher[@]}" > "$BUILD.configure.log" 2>&1 || { cat "$BUILD.configure.log"; exit 1; }
cmake --build "$BUILD"

status=0
found=0
mkdir -p "$BUILD/artifacts"
for seeds in fuzz/corpus/*/; do
  name=$(basename "$seeds")
  found=1
  harness="$BUILD/${name}_fuzz"
  if [ ! -x "$harness" ]; then
    echo "!! FAILED: no harness $harness for the seeds in $seeds" >&2
    status=1
    continue
  fi
  mkdir -p "$BUILD/corpus/$name"
  echo "-- $name: ${SECONDS_EACH} s"
  # One input may run for two minutes before it counts as a hang: on a busy machine a slow
  # input under the sanitizers must not fail the run.
  if ! "$harness" "$BUILD/corpus/$name" "$seeds" -max_total_time="$SECONDS_EACH" \
      -timeout=120 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="$BUILD/artifacts/${name}-" > "$BUILD/$name.log" 2>&1; then
    tail -n 60 "$BUILD/$name.log"
    echo "!! FAILED: $name (input in $BUILD/artifacts)" >&2
    status=1
  else
    grep -E "^stat::number_of_executed_units|^#[0-9]+ *DONE" "$BUILD/$name.log" | tail -n 2
  fi
done
if [ $found -eq 0 ]; then
  echo "!! FAILED: no seed corpora in fuzz/corpus" >&2
  status=1
fi
exit $status
