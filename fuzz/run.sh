#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ into build-fuzz (a folder of
# their own) and runs each one from its seed corpus in fuzz/corpus/<target>
# for SECONDS (default 60), all side by side (every fuzz/NAME_fuzz.cpp is
# a target; its longest input is the one fuzz/NAME.max_len names, else 4096). New inputs go into
# build-fuzz/corpus-<target>; an input that crashes a target is written to
# build-fuzz/artifacts/ and the run fails. Keep such an input as a
# regression case: copy it into fuzz/corpus/<target>/.
# Usage: fuzz/run.sh [SECONDS]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="$top/build-fuzz"
compiler="$(command -v clang++ || command -v clang++-14 || true)"
if [ -z "$compiler" ]; then
  echo "fuzz: clang++ is not installed (scripts/install-deps clang libclang-rt-14-dev)" >&2
  exit 1
fi

cmake -S "$top" -B "$build" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWALLVIEW_FUZZ=ON -DWALLVIEW_WINDOW=OFF -DWALLVIEW_BENCH=OFF -DCMAKE_CXX_FLAGS=-Werror >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz-targets

targets=()
declare -A maxlen=()
for source in "$top"/fuzz/*_fuzz.cpp; do
  t="$(basename "$source" _fuzz.cpp)"
  targets+=("$t")
  maxlen[$t]=4096
  [ -f "$top/fuzz/$t.max_len" ] && maxlen[$t]="$(cat "$top/fuzz/$t.max_len")"
done
declare -A pids=()
mkdir -p "$build/artifacts"
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus-$t" "$top/fuzz/corpus/$t"
  "$build/fuzz-$t" -max_total_time="$seconds" -max_len="${maxlen[$t]}" -timeout=20 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$t-" "$build/corpus-$t" "$top/fuzz/corpus/$t" \
    >"$build/fuzz-$t.log" 2>&1 &
  pids[$t]=$!
done

passed=0
failed=0
for t in "${targets[@]}"; do
  if wait "${pids[$t]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz-$t.log" | tail -n 1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$build/fuzz-$t.log" | tail -n 1)
    echo "fuzz-$t: ${seconds} s, ${runs:-?} runs, ${rate:-?} runs a second, no crash"
    passed=$((passed + 1))
  else
    echo "fuzz-$t: FAILED, the end of its log ($build/fuzz-$t.log):"
    tail -n 60 "$build/fuzz-$t.log"
    ls -l "$build/artifacts" | grep -- "$t-" || true
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
