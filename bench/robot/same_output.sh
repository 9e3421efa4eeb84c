#!/usr/bin/env bash
# Runs the main job (this tree's config/boot/default.boot, or BEFORE_BOOT for the first build:
# its own tree's, whose scenario its client reads) once with each of two builds' kernels and
# compares what each wrote byte for byte: its output folder's trace (robot-trace.csv), every
# console (NAME.console) and kernel.log, and its standard output and standard error. The lock file
# is the run's own and left out. Prints "same" or "differs" for each file, with the start of the
# differences; files only one build wrote are named.
#   bench/robot/same_output.sh BEFORE_BIN_DIR AFTER_BIN_DIR [BEFORE_BOOT]
# Each BIN_DIR holds a build's zelko and programs (its build/bin). Exit status: 0 when everything
# is the same, 1 when something differs (both runs' folders are kept and named), 2 on a usage
# error or a run that failed.
set -euo pipefail
tree=$(cd "$(dirname "$0")/../.." && pwd)
lines=${QBX_DIFF_LINES:-40}  # lines of differences shown per file

if [[ $# -lt 2 || $# -gt 3 ]]; then
  echo "usage: bench/robot/same_output.sh BEFORE_BIN_DIR AFTER_BIN_DIR [BEFORE_BOOT]" >&2
  exit 2
fi
own_boot=$tree/config/boot/default.boot
before_boot=${3:-$own_boot}
if [[ ! -f $before_boot ]]; then
  echo "same_output.sh: $before_boot: no such boot description" >&2
  exit 2
fi
for bin in "$1" "$2"; do
  if [[ ! -x $bin/zelko ]]; then
    echo "same_output.sh: $bin/zelko: no such program" >&2
    exit 2
  fi
done
work=$(mktemp -d "${TMPDIR:-/tmp}/qbx-same-output-XXXXXX")

# run NAME BIN_DIR BOOT: the main job into $work/NAME/out, its standard output and error beside it.
run() {
  local name=$1 bin=$2 boot=$3 status=0
  mkdir -p "$work/$name"
  "$bin/zelko" "$boot" --output "$work/$name/out" \
    >"$work/$name/stdout" 2>"$work/$name/stderr" </dev/null || status=$?
  if [[ $status -ne 0 ]]; then
    echo "same_output.sh: the main job of $bin/zelko ended with status $status;" \
      "see $work/$name/stderr" >&2
    exit 2
  fi
}

run before "$1" "$before_boot"
run after "$2" "$own_boot"
echo "before: $1/zelko on $before_boot"
echo "after:  $2/zelko on $own_boot"

# The files to compare: the union of both output folders' files, then the two streams.
mapfile -t names < <( (cd "$work/before/out" && ls) && (cd "$work/after/out" && ls) )
mapfile -t names < <(printf '%s\n' "${names[@]}" stdout stderr | grep -vx 'zelko.lock' | sort -u)
differs=0
for name in "${names[@]}"; do
  case $name in stdout | stderr) a=$work/before/$name b=$work/after/$name ;;
  *) a=$work/before/out/$name b=$work/after/out/$name ;;
  esac
  if [[ ! -f $a || ! -f $b ]]; then
    echo "differs: $name (only $([[ -f $a ]] && echo before || echo after) wrote it)"
    differs=1
  elif cmp -s "$a" "$b"; then
    echo "same:    $name"
  else
    echo "differs: $name ($(wc -l <"$a") lines before, $(wc -l <"$b") after)"
    diff "$a" "$b" | head -n "$lines" | sed 's/^/    /' || true
    differs=1
  fi
done
if [[ $differs -ne 0 ]]; then
  echo "the runs' folders: $work/before and $work/after"
  exit 1
fi
rm -rf "$work"
echo "every file the same"
