#!/bin/bash
# wallview-bench's own handling of the options: the vector target it ran,
# named and forced by WALLVIEW_TARGET (a target the machine lacks refused
# with exit code 64), the benchmark library's repetitions and aggregate
# flags honoured, and the ratio table in nanoseconds whatever unit the
# library's lines are in. Usage: bench_flags_test.sh WALLVIEW-BENCH
set -u
bench=$1
fail() { echo "FAIL: $*"; exit 1; }
quick=(--benchmark_filter='Baseline|NoWalls' --benchmark_min_time=0.01)

out=$("$bench" "${quick[@]}" 2>&1) || fail "default run: $out"
grep -q '^vector target: ' <<<"$out" || fail "no target in the context lines: $out"
grep -q 'fastest of 5 runs each, vector target ' <<<"$out" || fail "default not five runs: $out"
grep -q 'Frame/NoWalls_fastest' <<<"$out" || fail "no fastest aggregate: $out"
grep -Eq '^Frame/NoWalls +[0-9]' <<<"$out" && fail "single runs shown by default: $out"

out=$(WALLVIEW_TARGET=scalar "$bench" "${quick[@]}" 2>&1) || fail "scalar run: $out"
grep -q '^vector target: scalar' <<<"$out" || fail "WALLVIEW_TARGET=scalar not named: $out"
grep -q 'vector target scalar:' <<<"$out" || fail "ratio table does not name scalar: $out"

out=$(WALLVIEW_TARGET=no-such-target "$bench" "${quick[@]}" 2>&1)
[ $? -eq 64 ] || fail "unknown target not refused with 64: $out"
grep -q "no-such-target" <<<"$out" || fail "refusal does not name the target: $out"

out=$("$bench" "${quick[@]}" --benchmark_repetitions=1 2>&1) || fail "one repetition: $out"
grep -q 'one run each' <<<"$out" || fail "--benchmark_repetitions=1 not honoured: $out"

out=$("$bench" "${quick[@]}" --benchmark_repetitions=3 --benchmark_display_aggregates_only=false 2>&1) ||
    fail "three repetitions: $out"
grep -q 'fastest of 3 runs each' <<<"$out" || fail "--benchmark_repetitions=3 not honoured: $out"
[ "$(grep -Ec '^Frame/NoWalls +[0-9]' <<<"$out")" -eq 3 ] || fail "single runs not shown: $out"

# The baseline writes and copies 64000 bytes: some hundreds of nanoseconds
# and never below 10 ns, in every unit of the library's lines.
for unit in ns us ms s; do
    out=$("$bench" "${quick[@]}" --benchmark_time_unit=$unit 2>&1) || fail "unit $unit: $out"
    ns=$(sed -n 's/^Ratio to the baseline (write and copy 64000 bytes, \([0-9]*\) ns).*/\1/p' <<<"$out")
    [ -n "$ns" ] && [ "$ns" -ge 10 ] || fail "baseline of $ns ns with --benchmark_time_unit=$unit: $out"
done
echo "bench flags: all good"
