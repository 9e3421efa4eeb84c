#!/usr/bin/env bash
# Measures this tree against an earlier commit REV, both Release builds, in one command:
#   1. builds REV's kernel and the main job's programs (the programs its config/boot/default.boot
#      names) in BUILDS/REV/build, from REV's files exported to BUILDS/REV/src; a folder that is
#      there already is used again (only what changed is rebuilt);
#   2. builds this tree's main_job_bench and programs in build-release/ (Release);
#   3. compares the main job's output of both builds byte for byte (same_output.sh; differences
#      are shown, they do not stop the measuring);
#   4. runs main_job_bench PAIRS --against BUILDS/REV/build/bin (on REV's own boot description)
#      twice: on the machine as it is ("quiet"), then while LOAD busy shell loops of its own run
#      (each under `timeout`, all ended by their process ids when the set is done), after waiting
#      up to 3 minutes for the one-minute load average to reach LOAD. The load is printed before
#      and after each set.
#   bench/robot/compare_with.sh REV [PAIRS]     (PAIRS: default 13)
# Environment: QBX_BENCHBUILD (BUILDS, default /work/benchbuild), QBX_JOBS (parallel build jobs,
# default 3), QBX_LOAD (busy loops of the loaded set, default 24). Uses ccache when installed.
# Exit status: 0 when both sets ran, 2 on a usage error, 1 when a build or a run failed.
set -euo pipefail
tree=$(cd "$(dirname "$0")/../.." && pwd)
builds=${QBX_BENCHBUILD:-/work/benchbuild}
jobs=${QBX_JOBS:-3}
load=${QBX_LOAD:-24}
pairs=${2:-13}

usage() {
  echo "usage: bench/robot/compare_with.sh REV [PAIRS]" >&2
  exit 2
}
[[ $# -ge 1 && $# -le 2 && $1 != -* ]] || usage
for number in "$pairs" "$jobs" "$load"; do
  [[ $number =~ ^[1-9][0-9]{0,2}$ ]] || usage
done
if ! full=$(git -C "$tree" rev-parse --verify --quiet "$1^{commit}"); then
  echo "compare_with.sh: $1: not a commit of $tree" >&2
  exit 2
fi
rev=${full:0:7}
# REV's kernel plays REV's own main job: a later scenario may use what REV's client cannot read.
rev_boot=$builds/$rev/src/config/boot/default.boot
cache=()
if command -v ccache >/dev/null; then
  cache=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

fail() {
  echo "compare_with.sh: $*" >&2
  exit 1
}

# Exports REV's files once; a half-written export is never taken for a whole one.
export_rev() {
  [[ -f $builds/$rev/src/CMakeLists.txt ]] && return
  mkdir -p "$builds/$rev"
  rm -rf "$builds/$rev/src.partial"
  mkdir "$builds/$rev/src.partial"
  git -C "$tree" archive "$full" | tar -x -C "$builds/$rev/src.partial" ||
    fail "cannot export $rev into $builds/$rev/src.partial"
  mv "$builds/$rev/src.partial" "$builds/$rev/src"
}

# The kernel and the programs REV's main job runs: the BINARY of each "program NAME BINARY" line.
rev_targets() {
  [[ -f $rev_boot ]] || fail "$rev has no config/boot/default.boot to take its programs from"
  echo zelko
  awk '$1 == "program" { print $3 }' "$rev_boot"
}

build_rev() {
  local src=$builds/$rev/src out=$builds/$rev/build log=$builds/$rev/build.log options=()
  # Without the tests, the configuration needs neither GoogleTest nor Google Benchmark.
  grep -q 'option(QBX_TESTS' "$src/CMakeLists.txt" && options=(-DQBX_TESTS=OFF)
  local targets
  targets=$(rev_targets) || exit 1
  mapfile -t targets <<<"$targets"
  echo "building $rev (${#targets[@]} targets) in $out; its log: $log"
  {
    cmake -S "$src" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQBX_TIDY=OFF -DQBX_WERROR=OFF \
      "${options[@]}" "${cache[@]}" &&
      cmake --build "$out" -j "$jobs" --target "${targets[@]}"
  } >"$log" 2>&1 || fail "the build of $rev failed; see $log"
}

build_this() {
  local out=$tree/build-release log=$tree/build-release/compare_with.log
  mkdir -p "$out"
  echo "building this tree's main_job_bench in $out; its log: $log"
  {
    cmake -S "$tree" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQBX_TIDY=OFF -DQBX_WERROR=OFF \
      "${cache[@]}" &&
      cmake --build "$out" -j "$jobs" --target main_job_bench
  } >"$log" 2>&1 || fail "the build of this tree failed; see $log"
}

loadavg() { cut -d' ' -f1-4 /proc/loadavg; }

loops=()
end_loops() {
  local pid
  for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${loops[@]}"; do wait "$pid" 2>/dev/null || true; done
  loops=()
}
trap end_loops EXIT

# LOAD busy shell loops, each ended by `timeout` after 15 minutes at the latest.
start_loops() {
  local i
  for ((i = 0; i < load; ++i)); do
    timeout 900 sh -c 'while :; do :; done' &
    loops+=("$!")
  done
  local waited=0
  while (($(awk -v want="$load" '{ print ($1 < want) }' /proc/loadavg) && waited < 180)); do
    sleep 5
    waited=$((waited + 5))
  done
  echo "load made: $load busy shell loops ('while :; do :; done' under timeout), started" \
    "$waited s before the set; load average (1, 5, 15 min, running/all): $(loadavg)"
}

bench() {
  echo "== $1: main_job_bench $pairs --against $builds/$rev/build/bin, load $(loadavg)"
  "$tree/build-release/bench/main_job_bench" "$pairs" --against "$builds/$rev/build/bin" \
    --against-boot "$rev_boot" ||
    fail "main_job_bench failed in the $1 set"
  echo "== $1 set ended, load $(loadavg)"
}

echo "compare_with.sh: this tree $(git -C "$tree" rev-parse --short HEAD)" \
  "$(git -C "$tree" diff --quiet HEAD || echo '(with uncommitted changes)')" \
  "against $full, $(nproc) CPUs, $(date -u '+%Y-%m-%d %H:%M UTC')"
export_rev
build_rev
build_this
echo "== output of the main job, $rev against this tree:"
"$tree/bench/robot/same_output.sh" "$builds/$rev/build/bin" "$tree/build-release/bin" \
  "$rev_boot" || [[ $? -eq 1 ]] || fail "the output comparison could not run"
bench "no added load"
start_loops
bench "$load busy loops added"
end_loops
echo "compare_with.sh: done, load $(loadavg)"
