#!/usr/bin/env bash
# Builds the libFuzzer tree (clang, sanitizers) into build-fuzz/ and runs every fuzz target of the
# project (build-fuzz/bin/*_fuzz) for SECONDS each, in parallel over the cores, each seeded with
# its corpus folder tests/fuzz/corpus/NAME/. New inputs go to build-fuzz/fuzz-runs/NAME/corpus,
# crashing inputs to build-fuzz/fuzz-runs/NAME/crashes (add them to tests/fuzz/corpus/NAME/ once
# mended), each target's output to build-fuzz/fuzz-runs/NAME/log. Prints the executions and the
# coverage per target; the exit status is 1 when a target found a crash or the fuzz tree did not
# build completely (the targets that built still run).
#   bash scripts/fuzz.sh [SECONDS]      (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
if ! [[ $seconds =~ ^[0-9]+$ ]] || [[ $seconds == 0 ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS]" >&2
  exit 2
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQBX_FUZZ=ON -DQBX_BENCH=OFF \
  -DQBX_SANITIZE=address,undefined,fuzzer-no-link >/dev/null
# Keep going past a target that does not build, so the others still run; the status says it.
built=1
cmake --build build-fuzz -j "$(nproc)" --target qbx_fuzz_targets -- -k 0 || built=0
runs=build-fuzz/fuzz-runs
mkdir -p "$runs"

run_one() {
  local binary=$1 seconds=$2 runs=$3
  local name
  name=$(basename "$binary")
  mkdir -p "$runs/$name/corpus" "$runs/$name/crashes" "tests/fuzz/corpus/$name"
  local status=0
  "$binary" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$runs/$name/crashes/" \
    "$runs/$name/corpus" "tests/fuzz/corpus/$name" >"$runs/$name/log" 2>&1 || status=$?
  echo "$status" >"$runs/$name/status"
}
export -f run_one

targets=(build-fuzz/bin/*_fuzz)
echo "Running ${#targets[@]} fuzz targets for $seconds s each on $(nproc) cores"
printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$runs"

failed=0
printf '%-28s %14s %8s %10s  %s\n' target executions cov features result
for binary in "${targets[@]}"; do
  name=$(basename "$binary")
  log=$runs/$name/log
  # A target that found nothing to report leaves these empty ("?").
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1 || true)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2 || true)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2 || true)
  result=ok
  if [[ $(cat "$runs/$name/status") != 0 ]]; then
    result="CRASH (see $log and $runs/$name/crashes/)"
    failed=1
  fi
  printf '%-28s %14s %8s %10s  %s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$result"
done
if [[ $built == 0 ]]; then
  echo "the fuzz tree did not build completely (see the build output above): some targets did not run"
  failed=1
fi
exit "$failed"
