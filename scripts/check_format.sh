#!/usr/bin/env bash
# Fails when a tracked C++ file of the tree is not laid out as .clang-format says; lists them.
# Usage: check_format.sh [ROOT]. Exits 77 (skipped) when clang-format 14 is not installed, since
# another version lays some constructs out differently.
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"
tool=$(command -v clang-format-14 || true)
if [ -z "$tool" ]; then
  echo "clang-format-14 not installed: format check skipped"
  exit 77
fi
report=$(mktemp)
trap 'rm -f "$report"' EXIT
# --dry-run --Werror names each misplaced line as "FILE:LINE:COL: error: ..." on stderr.
git ls-files -z '*.cpp' '*.h' |
  xargs -0 -n 40 -P "$(nproc)" "$tool" --dry-run --Werror 2>"$report" >/dev/null || true
mapfile -t bad < <(grep -o '^[^:]*:[0-9]*:[0-9]*: error' "$report" | cut -d: -f1 | sort -u)
if [ ${#bad[@]} -gt 0 ]; then
  printf 'not laid out as .clang-format says (run: clang-format-14 -i FILE):\n'
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
if [ -s "$report" ]; then
  cat "$report" >&2
  exit 1
fi
echo "$(git ls-files '*.cpp' '*.h' | wc -l) files laid out as .clang-format says"
