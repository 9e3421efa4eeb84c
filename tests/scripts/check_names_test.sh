#!/usr/bin/env bash
# The names check over small fixture trees: every name of a table that its file defines passes; a
# name planted in the table that the file lacks fails with the page's line, the name and the file,
# and so does a name listed twice; a pending row is reported without failing. The table of definition-like places lists, for one
# fixture file, which words count as defined there and which do not (comments, strings, calls,
# parameters, forward declarations, a member of another class).
#
#   bash tests/scripts/check_names_test.sh CHECKER [PYTHON]
set -uo pipefail
check=("${2:-python3}" "$1")
source "$(dirname "$0")/fixture_trees.sh"

# A page whose section holds the given table rows (page lines 1-6 come before the first row).
page() {  # page TREE ROW...
  local tree=$1
  shift
  put "$tree" docs/names.md '# Names and where they are defined' '' 'The index.' '' \
    '| file | names | pending |' '|---|---|---|' "$@"
}

# The fixture sources: a header that builds on a base class in an included header.
sources() {
  local tree=$1
  put "$tree" runtime/base.h '#pragma once' \
    'template <class T> class Base {' ' public:' '  void Inherited();' '};'
  put "$tree" runtime/widget.h '// int Commented = 1;  (a comment only)' '#pragma once' \
    '#include "runtime/base.h"' '' \
    'namespace Space {' 'int Free(int parameter, int count = 0);' '}  // namespace Space' '' \
    'enum Colour { kRed, kGreen = 2 };' 'struct Forward;' '' \
    'class Widget : public Base<int> {' ' public:' '  Widget();' '  int Size() const;' \
    '  int field;' '  int first, second;' '  static constexpr int kLimit = 3;' '' ' private:' \
    '  int Helper(int argument) { return Called(argument); }' '};' '' \
    'int Widget::OutOfLine() { return 0; }' 'const char* text = "int Quoted = 1;";' '#define MACRO 1' \
    'using Alias = int;' 'typedef int Typedef;'
}

# A clean table passes; its names are counted row by row.
sources clean
page clean '| runtime/widget.h | `Widget`, `Widget::Size`, `Space::Free` | |' \
  '| runtime/base.h | `Base`, `Base::Inherited` | |' \
  '| runtime/widget.h | `rtsys_isatty` (for `isatty`) | gap |'
expect clean 0 'docs/names.md:9: pending (gap), not yet in runtime/widget.h: rtsys_isatty
6 names in 3 rows checked, 0 not defined or repeated'

# One planted name that its file does not define fails, named with its row and file; so does a
# row whose file is missing.
sources planted
page planted '| runtime/widget.h | `Widget`, `Widget::Size` | |' \
  '| runtime/widget.h | `Widget::Resize`, `kRed` | |' '| runtime/gadget.h | `Gadget` | |'
expect planted 1 'docs/names.md:8: Widget::Resize is not defined in runtime/widget.h
docs/names.md:9: runtime/gadget.h cannot be read: No such file or directory
4 names in 3 rows checked, 2 not defined or repeated'

# A pending row whose names all exist asks for its mark to be cleared, and passes.
sources pending
page pending '| runtime/widget.h | `Widget::field`, `kLimit` | names |'
expect pending 0 'docs/names.md:7: pending (names): every name is in runtime/widget.h; clear the mark
2 names in 1 rows checked, 0 not defined or repeated'

# A name listed a second time fails with its line and the first one's, and is checked against its
# row's file as any other.
sources twice
page twice '| runtime/widget.h | `Widget`, `Widget::Size` | |' '| runtime/base.h | `Base`, `Widget` | |' \
  '| runtime/widget.h | `Widget::Size` | |'
expect twice 1 'docs/names.md:8: Widget is listed already on line 7
docs/names.md:9: Widget::Size is listed already on line 7
docs/names.md:8: Widget is not defined in runtime/base.h
5 names in 3 rows checked, 3 not defined or repeated'

# Without a table there is nothing to check: status 2.
sources notable
put notable docs/names.md '# Names and where they are defined' '' 'Nothing yet.'
expect notable 2 'docs/names.md: no table of names'

# Definition-like places: each name with whether runtime/widget.h defines it.
places=(
  "Widget defined"  "Widget::Widget defined"  "Widget::Size defined"  "Widget::field defined"
  "Widget::second defined"  "Widget::kLimit defined"  "Widget::Helper defined"
  "Widget::OutOfLine defined"  "Widget::Inherited defined"  "Space defined"  "Space::Free defined"
  "Colour defined"  "kRed defined"  "kGreen defined"  "MACRO defined"  "Alias defined"
  "Typedef defined"  "text defined"
  "Commented missing"  "Quoted missing"  "Called missing"  "parameter missing"
  "count missing"  "argument missing"  "Forward missing"  "Widget::Free missing"  "Space::Size missing"
  "Base::Size missing"
)
sources places
rows=() want="" missing=0 line=7
for place in "${places[@]}"; do
  read -r name verdict <<< "$place"
  rows+=("| runtime/widget.h | \`$name\` | |")
  if [[ $verdict == missing ]]; then
    want+="docs/names.md:$line: $name is not defined in runtime/widget.h"$'\n'
    missing=$((missing + 1))
  fi
  line=$((line + 1))
done
page places "${rows[@]}"
expect places 1 "${want}${#places[@]} names in ${#places[@]} rows checked, $missing not defined or repeated"

finish
