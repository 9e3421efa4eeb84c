#!/usr/bin/env bash
# The [[nodiscard]] check over small fixture trees: a tree whose status-returning declarations all
# carry the attribute passes with its counts; a planted one without it fails, named by file and
# line. The table of shapes lists, one declaration per line of a fixture header, whether the check
# flags it (a declaration without the attribute) or passes it (marked, or not a declaration).
#
#   bash tests/scripts/check_nodiscard_test.sh CHECKER [PYTHON]
set -uo pipefail
check=("${2:-python3}" "$1")
source "$(dirname "$0")/fixture_trees.sh"

# A header and its source: the source's definitions of what the header declares need no attribute
# of their own; a helper of the source alone does.
sources() {  # sources TREE [HELPER-ATTRIBUTE]
  local tree=$1 attribute=${2:-}
  put "$tree" runtime/widget.h '#pragma once' '#include "runtime/types.h"' '' \
    'class Widget {' ' public:' '  [[nodiscard]] virtual OStatus DoInit(int event);' \
    '  [[nodiscard]] OStatus Size() const { return 0; }' '};' \
    '[[nodiscard]] OStatus MakeWidget(Widget** out);' \
    'OStatus osyslog(long priority, const char* format, ...);'
  put "$tree" objects/gadget/gadget.cpp '#include "runtime/widget.h"' '' 'namespace {' \
    "${attribute}OStatus Helper(int n) { return n; }" '}  // namespace' '' \
    'OStatus MakeWidget(Widget** out) {' '  OStatus status = Helper(1);' \
    '  OStatus again(Helper(2));' '  (void)osyslog(1, "x");' '  return status + again;' '}' \
    'OStatus Widget::DoInit(int) { return 0; }'
}

# Everything marked: the counts, status 0. The log call is counted apart.
sources clean '[[nodiscard]] '
expect clean 0 '4 declarations returning OStatus: 4 with [[nodiscard]], 0 without; 1 of the log calls left out'

# One helper planted without it fails with its file and line.
sources planted
expect planted 1 'objects/gadget/gadget.cpp:4: Helper
4 declarations returning OStatus: 3 with [[nodiscard]], 1 without; 1 of the log calls left out'

# A tree without any of the four folders has nothing to check: status 2.
put empty docs/readme.md 'Nothing.'
expect empty 2 "$scratch/empty: none of runtime, services, objects, host is there"

# Shapes: each declaration of services/shapes.h (a "^" breaks it into lines) with whether the
# check flags it; a flagged one is named at the line of its OStatus.
shapes=(
  "flagged|OStatus Plain();"
  "flagged|  OStatus DoStart(const OSystemEvent& event) override;"
  "flagged|static OStatus Static(int a,^    int b);"
  "flagged|virtual OStatus Virtual() = 0;"
  "flagged|inline OStatus Inline() { return 0; }"
  "flagged|template <class T, class U = std::vector<T>>^OStatus Templated(T t);"
  "flagged| public: OStatus AfterLabel();"
  "flagged|friend OStatus Friend(const Widget& w);"
  "flagged|[[maybe_unused]] OStatus OtherAttribute();"
  "marked|[[nodiscard]] OStatus Marked();"
  "marked|[[nodiscard]]^OStatus MarkedAbove();"
  "marked|[[nodiscard]] static OStatus MarkedStatic();"
  "marked|[[nodiscard, gnu::cold]] OStatus MarkedAmongOthers();"
  "marked|template <class T> [[nodiscard]] OStatus MarkedTemplate(T t);"
  "passes|OStatus Scope::OutOfLine() { return 0; }"
  "passes|using Handler = OStatus (*)(int);"
  "passes|std::function<OStatus(int)> callback;"
  "passes|const OStatus kLimit = 3;"
  "passes|// OStatus Commented();"
  "passes|const char* text = \"OStatus Quoted();\";"
  "passes|#define DECLARE OStatus Macro();"
  "passes|void Body() { OStatus local(Plain()); }"
  "passes|OStatus osysprint(const char* format, ...);"
)
lines=() want="" flagged=0 marked=0
for shape in "${shapes[@]}"; do
  verdict=${shape%%|*}
  IFS=^ read -r -a parts <<< "${shape#*|}"
  for part in "${parts[@]}"; do
    lines+=("$part")
    [[ $part == *"OStatus "[A-Z]*"("* && $verdict == flagged ]] &&
      want+="services/shapes.h:${#lines[@]}: $(sed -E 's/.*OStatus ([A-Za-z]+)\(.*/\1/' <<< "$part")"$'\n'
  done
  [[ $verdict == flagged ]] && flagged=$((flagged + 1))
  [[ $verdict == marked ]] && marked=$((marked + 1))
done
put shapes services/shapes.h "${lines[@]}"
expect shapes 1 "${want}$((flagged + marked)) declarations returning OStatus: $marked with [[nodiscard]], $flagged without; 1 of the log calls left out"

finish
