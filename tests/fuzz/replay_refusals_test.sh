#!/usr/bin/env bash
# A fuzz replay over planted corpus folders: a folder with an input replays it; a missing folder, an
# empty one or none named fails with its status and one line naming the folder and why.
#
#   bash tests/fuzz/replay_refusals_test.sh REPLAY
set -uo pipefail
replay=$1
name=$(basename "$replay")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

mkdir "$scratch/seeded" "$scratch/empty"
printf 'seed' > "$scratch/seeded/seed-1"

expect() {  # expect CASE STATUS STDOUT STDERR ARG...
  local case=$1 status=$2 want_out=$3 want_err=$4 out err actual
  shift 4
  out=$("$replay" "$@" 2>"$scratch/stderr")
  actual=$?
  err=$(cat "$scratch/stderr")
  if [[ $actual != "$status" || $out != "$want_out" || $err != "$want_err" ]]; then
    echo "FAIL $case: status $actual (want $status)"
    echo "--- stdout"; echo "$out"; echo "--- want"; echo "$want_out"
    echo "--- stderr"; echo "$err"; echo "--- want"; echo "$want_err"
    failures=$((failures + 1))
  else
    echo "ok $case"
  fi
}

expect seeded 0 "replayed 1 corpus files and 500 random inputs" "" "$scratch/seeded"
expect missing 1 "" "$name: no corpus folder $scratch/missing" "$scratch/missing"
expect "a file, not a folder" 1 "" "$name: no corpus folder $scratch/seeded/seed-1" \
  "$scratch/seeded/seed-1"
expect empty 1 "" "$name: corpus folder $scratch/empty holds no input file" "$scratch/empty"
expect "no folder named" 2 "" "usage: $name CORPUS-FOLDER"

exit $((failures > 0))
