#!/usr/bin/env bash
# Runs clang-tidy 14 with the tree's .clang-tidy over the tree's own translation units and prints
# each finding once, as "FILE:LINE: message [check]" with FILE from the top of the tree (a header
# reached through a target's folder of links, BUILD_DIR/include/TARGET/, by its tree path); exits 1
# when there is any.
#
#   bash scripts/check_tidy.sh [--since REV] [BUILD_DIR [FOLDER...]]
#
# The translation units are those of BUILD_DIR/compile_commands.json (default: build/, written by
# every configure) that lie in the tree and outside BUILD_DIR, or, with FOLDERs, below those folders
# of the tree. With --since REV, only those a change since REV touched: the C++ files changed since
# REV (committed or not, and new files git does not ignore) and every unit that includes a changed
# header by its tree path; none touched is a pass. They run QBX_TIDY_JOBS at a time (default: one per processor). Exits 77 (skipped)
# when clang-tidy-14 is not installed, since another version has other checks; 2 when BUILD_DIR has
# no compile_commands.json or a FOLDER holds none of its translation units.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
since=""
if [ "${1:-}" = "--since" ]; then
  since=${2:?--since takes a revision}
  shift 2
fi
build=${1:-"$root/build"}
[ $# -gt 0 ] && shift
tool=$(command -v clang-tidy-14 || true)
if [ -z "$tool" ]; then
  echo "clang-tidy-14 not installed: tidy check skipped"
  exit 77
fi
if [ ! -f "$build/compile_commands.json" ]; then
  echo "$build/compile_commands.json not found: configure first (cmake -S $root -B $build -G Ninja)"
  exit 2
fi
build=$(cd "$build" && pwd -P)

# CMake writes one '"file": "PATH"' line per compile command; a file built by several targets once.
mapfile -t all < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" |
  awk -v root="$root/" -v build="$build/" 'index($0, root) == 1 && index($0, build) != 1' | sort -u)
units=()
if [ $# -eq 0 ]; then
  units=("${all[@]}")
fi
for folder in "$@"; do
  mapfile -t these < <(printf '%s\n' "${all[@]}" | awk -v below="$root/${folder%/}/" 'index($0, below) == 1')
  if [ ${#these[@]} -eq 0 ]; then
    echo "$folder: no translation unit of $build/compile_commands.json lies there"
    exit 2
  fi
  units+=("${these[@]}")
done
if [ ${#units[@]} -eq 0 ]; then
  echo "$build/compile_commands.json: no translation unit lies in $root"
  exit 2
fi
if [ -n "$since" ]; then
  mapfile -t changed < <(cd "$root" && { git diff --name-only "$since" -- && \
    git ls-files --others --exclude-standard; } | grep -E '\.(cpp|h)$' | sort -u)
  touched=()
  for unit in "${units[@]}"; do
    for file in "${changed[@]}"; do
      if [ "$unit" = "$root/$file" ] ||
        { [[ $file == *.h ]] && grep -q "#include \"$file\"" "$unit"; }; then
        touched+=("$unit")
        break
      fi
    done
  done
  if [ ${#touched[@]} -eq 0 ]; then
    echo "no translation unit was touched since $since"
    exit 0
  fi
  units=("${touched[@]}")
fi

report=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$report" "$errors"' EXIT
status=0
printf '%s\0' "${units[@]}" |
  xargs -0 -n 1 -P "${QBX_TIDY_JOBS:-$(nproc)}" "$tool" -p "$build" --quiet >"$report" \
    2>"$errors" || status=$?

# "PATH:LINE:COLUMN: warning: TEXT [CHECK]", or "error:" and "[CHECK,-warnings-as-errors]" for a
# check of WarningsAsErrors; the notes and quoted source lines below each finding are left out.
mapfile -t findings < <(awk -v root="$root/" -v links="$build/include/" '
  match($0, /^\/[^:]*:[0-9]+:[0-9]+: (warning|error): /) {
    split(substr($0, 1, RLENGTH), at, ":")
    file = at[1]
    if (index(file, links) == 1) {
      file = substr(file, length(links) + 1)
      sub(/^[^\/]*\//, "", file)
    } else if (index(file, root) == 1) {
      file = substr(file, length(root) + 1)
    }
    text = substr($0, RLENGTH + 1)
    sub(/,-warnings-as-errors\]$/, "]", text)
    print file ":" at[2] ": " text
  }' "$report" | sort -u | sort -s -t: -k1,1 -k2,2n)
if [ ${#findings[@]} -gt 0 ]; then
  printf '%s\n' "${findings[@]}"
  echo "${#findings[@]} finding(s) of .clang-tidy's checks in ${#units[@]} translation units"
  exit 1
fi
if [ "$status" -ne 0 ]; then
  cat "$errors"
  echo "clang-tidy-14 failed (status $status) without naming a finding"
  exit 1
fi
echo "${#units[@]} translation units hold no finding of .clang-tidy's checks"
