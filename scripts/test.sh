#!/usr/bin/env bash
# Builds everything into build/ (the tests on, whatever an earlier configuration said) and runs the
# whole test suite.
#
#   bash scripts/test.sh [-j N] [--tidy | --no-tidy]
#
# -j N builds and runs N at a time (default: every CPU, nproc); --tidy adds the clang-tidy check to
# the suite (it takes most of the suite's time), --no-tidy leaves it out (the default).
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: scripts/test.sh [-j N] [--tidy | --no-tidy]"
refuse() {
  printf 'test.sh: %s\n%s\n' "$1" "$usage" >&2
  exit 2
}
jobs=$(nproc)
tidy=OFF
while (($# > 0)); do
  case $1 in
    -j) jobs=${2:-}; shift $(($# > 1 ? 2 : 1)) ;;
    -j*) jobs=${1#-j}; shift ;;
    --tidy) tidy=ON; shift ;;
    --no-tidy) tidy=OFF; shift ;;
    -h | --help) echo "$usage"; exit 0 ;;
    *) refuse "$1: unknown option" ;;
  esac
  [[ $jobs =~ ^[1-9][0-9]*$ ]] || refuse "-j ${jobs}: not a number of jobs, 1 or more"
done
cmake -S . -B build -G Ninja -DQBX_TESTS=ON -DQBX_TIDY="$tidy"
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 300
