#!/usr/bin/env bash
# The tidy check over a scratch tree that holds the tree's .clang-tidy and scripts/check_tidy.sh
# and planted faults: each fault of a chosen check is reported once with its file, line and check,
# a header by its tree path also where the build reaches it through a target's folder of links; a
# header outside the tree's folders and a file generated in the build folder are not checked; a
# clean folder passes; a missing build or folder, or a missing clang-tidy-14, is said so with its
# status. Exits 77 where clang-tidy-14 is missing, as the check itself does.
#
#   bash tests/scripts/check_tidy_test.sh ROOT
set -uo pipefail
root=$1
if ! command -v clang-tidy-14 >/dev/null; then
  echo "clang-tidy-14 not installed: tidy check test skipped"
  exit 77
fi
source "$(dirname "$0")/fixture_trees.sh"

tree=$scratch/tree
build=$tree/build
mkdir -p "$tree/scripts" "$build/include/planted/objects/planted" "$scratch/bin"
cp "$root/.clang-tidy" "$tree/"
cp "$root/scripts/check_tidy.sh" "$tree/scripts/"

put tree objects/planted/planted.h '#pragma once' \
  'inline double Half(int n) { return n / 2; }'
ln -s "$tree/objects/planted/planted.h" "$build/include/planted/objects/planted/planted.h"
put tree objects/planted/planted.cpp '#include "objects/planted/planted.h"' \
  '#include "vendor.h"' \
  '#include <string>' \
  '#include <utility>' \
  '#include <vector>' \
  'std::string Twice(std::string text) {' \
  '  std::string moved = std::move(text);' \
  '  return moved + text;' \
  '}' \
  'int Total(const std::vector<std::string>& names) {' \
  '  int total = 0;' \
  '  for (const std::string name : names) total += static_cast<int>(name.size());' \
  '  return total;' \
  '}'
put tree vendor/vendor.h '#pragma once' 'inline double Third(int n) { return n / 3; }'
put tree objects/clean/clean.cpp 'int Sum(int a, int b) { return a + b; }'
put tree build/generated/generated.cpp 'inline double Fifth(int n) { return n / 5; }'

# One compile command per file, as CMake writes them (the generated file too).
entry() {  # entry FILE
  printf '{\n  "directory": "%s",\n  "command": "/usr/bin/c++ -I%s/include/planted -I%s/vendor -std=c++20 -c %s",\n  "file": "%s"\n}' \
  "$build" "$build" "$tree" "$1" "$1"
}
{
  echo '['
  entry "$tree/objects/planted/planted.cpp"; echo ','
  entry "$tree/objects/clean/clean.cpp"; echo ','
  entry "$build/generated/generated.cpp"; echo
  echo ']'
} >"$build/compile_commands.json"

# Each planted fault once, in the order of file and line; the header's by its tree path.
findings="objects/planted/planted.cpp:8: 'text' used after it was moved [bugprone-use-after-move]
objects/planted/planted.cpp:12: the loop variable's type is not a reference type; this creates a copy in each iteration; consider making this a reference [performance-for-range-copy]
objects/planted/planted.h:2: result of integer division used in a floating point context; possible loss of precision [bugprone-integer-division]
"
check=("$BASH" "$tree/scripts/check_tidy.sh")
expect_run "planted faults" 1 \
  "${findings}3 finding(s) of .clang-tidy's checks in 2 translation units" "$build"
expect_run "the planted folder alone" 1 \
  "${findings}3 finding(s) of .clang-tidy's checks in 1 translation units" "$build" objects/planted
expect_run "a clean folder" 0 "1 translation units hold no finding of .clang-tidy's checks" \
  "$build" objects/clean/
expect_run "a folder without translation units" 2 \
  "host: no translation unit of $build/compile_commands.json lies there" "$build" host
expect_run "no compile commands" 2 \
  "$scratch/none/compile_commands.json not found: configure first (cmake -S $tree -B $scratch/none -G Ninja)" \
  "$scratch/none"
ln -s "$(command -v dirname)" "$scratch/bin/dirname"
check=(env PATH="$scratch/bin" "${check[@]}")
expect_run "no clang-tidy-14" 77 "clang-tidy-14 not installed: tidy check skipped" "$build"

finish
