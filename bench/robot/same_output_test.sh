#!/usr/bin/env bash
# Checks same_output.sh on a build's bin folder:
#   - the build against itself: the main job's output is the same byte for byte from run to run
#     (what the comparison of two builds rests on: no times, process ids or other run-to-run
#     values in the trace, the consoles, kernel.log or the standard streams);
#   - against a kernel that adds one byte to the trace: that file alone is named as differing;
#   - against a kernel that fails: the comparison fails with status 2 and names the run.
#   bench/robot/same_output_test.sh BIN_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$1" && pwd)
fakes=$(mktemp -d /tmp/qbx-same-output-test-XXXXXX)
trap 'rm -rf "$fakes"' EXIT
failed=0

# expect NAME STATUS PATTERN... : runs same_output.sh on $bin and the fake bin folder NAME (or
# $bin itself when NAME is "-") and checks its status and that every PATTERN is a line it printed.
expect() {
  local name=$1 want=$2 status=0 other=$bin output
  shift 2
  [[ $name == - ]] || other=$fakes/$name
  # The runs' folders a comparison keeps go beneath $fakes, removed at the end.
  output=$(TMPDIR=$fakes "$here/same_output.sh" "$other" "$bin" 2>&1) || status=$?
  if [[ $status -ne $want ]]; then
    echo "FAIL $name: status $status, expected $want"$'\n'"$output"
    failed=1
  fi
  for pattern in "$@"; do
    if ! grep -qx -- "$pattern" <<<"$output"; then
      echo "FAIL $name: no line '$pattern' in:"$'\n'"$output"
      failed=1
    fi
  done
}

# A kernel that runs the real one (BOOT --output DIR) and then does $2 to its output.
fake() {
  mkdir -p "$fakes/$1"
  printf '#!/usr/bin/env bash\n"%s/zelko" "$@" || exit\n%s\n' "$bin" "$2" >"$fakes/$1/zelko"
  chmod +x "$fakes/$1/zelko"
}
# shellcheck disable=SC2016 # expanded by the fake kernel, not here
fake longer-trace 'printf x >>"$3/robot-trace.csv"'
# A kernel that fails at once, without running the main job first.
mkdir -p "$fakes/failing"
printf '#!/bin/sh\nexit 3\n' >"$fakes/failing/zelko"
chmod +x "$fakes/failing/zelko"

expect - 0 "same:    robot-trace.csv" "same:    kernel.log" "same:    OServiceManager.console" \
  "same:    stdout" "same:    stderr" "every file the same"
expect longer-trace 1 "same:    kernel.log" "same:    Chromix.console" "same:    stdout" \
  "differs: robot-trace.csv (51700 lines before, 51700 after)"
expect failing 2 "same_output.sh: the main job of $fakes/failing/zelko ended with status 3; see .*"
exit $failed
