# Fixture trees for the tests of the tree checks (sourced). The sourcing script sets `check` to
# the command that checks one tree, given its root as the last argument; `put` writes a file of a
# fixture tree and `expect` runs the check over a tree and compares its status and output exactly
# (`expect_run` the same with the check's arguments given). `finish` ends the script: status 1
# when any case failed.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

put() {  # put TREE FILE LINE...
  local tree=$1 file=$2
  shift 2
  mkdir -p "$(dirname "$scratch/$tree/$file")"
  printf '%s\n' "$@" > "$scratch/$tree/$file"
}

expect() {  # expect TREE STATUS EXPECTED-OUTPUT
  expect_run "$1" "$2" "$3" "$scratch/$1"
}

expect_run() {  # expect_run CASE STATUS EXPECTED-OUTPUT ARG...
  local case=$1 status=$2 expected=$3 output actual
  shift 3
  output=$("${check[@]}" "$@")
  actual=$?
  if [[ $actual != "$status" || $output != "$expected" ]]; then
    echo "FAIL $case: status $actual (want $status)"
    echo "--- got"; echo "$output"; echo "--- want"; echo "$expected"
    failures=$((failures + 1))
  else
    echo "ok $case"
  fi
}

finish() {
  [[ $failures == 0 ]] || echo "$failures case(s) failed"
  exit $((failures > 0))
}
