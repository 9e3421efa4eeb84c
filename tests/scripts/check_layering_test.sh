#!/usr/bin/env bash
# The layering check over small fixture trees: a clean tree passes; each planted violation is
# reported with its file, line and reason, and makes the check fail.
#
#   bash tests/scripts/check_layering_test.sh CHECKER
set -uo pipefail
checker=$1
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
  local tree=$1 status=$2 expected=$3 output actual
  output=$(bash "$checker" "$scratch/$tree")
  actual=$?
  if [[ $actual != "$status" || $output != "$expected" ]]; then
    echo "FAIL $tree: status $actual (want $status)"
    echo "--- got"; echo "$output"; echo "--- want"; echo "$expected"
    failures=$((failures + 1))
  else
    echo "ok $tree"
  fi
}

# What the robot side may include: its own layer and those below, the C and C++ libraries, the
# records shared between objects and the engine parts. Host code may include anything.
clean() {
  local tree=$1
  put "$tree" runtime/object/oobject.h '#include <cstdint>' '#include "runtime/proxies/status_reply.h"'
  put "$tree" services/vectors/reader.h '#include "runtime/types.h"' '#include <cstring>'
  put "$tree" objects/trakta/trakta.cpp '#include "objects/trakta/trakta.h"' \
    '#include "objects/kinex/kinex_message.h"' '#include "objects/chromix/cdt_records.h"' \
    '#include "objects/gaitra/engine/engine_skeleton.h"' '#include "services/vectors/reader.h"'
  put "$tree" host/kernel/kernel.cpp '#include <sys/mman.h>' '#include "objects/kinex/kinex.h"'
}

clean clean
expect clean 0 ""

clean planted
put planted objects/rangix/rangix.cpp '#include "objects/rangix/rangix.h"' \
  '#include "host/kernel/kernel.h"' '  #  include <sys/mman.h>' '#include <unistd.h>' \
  '#include "objects/gravix/fall_state.h"'
put planted runtime/comm/osubject.cpp '#include "services/vectors/reader.h"'
put planted services/vectors/reader.cpp '#include "objects/kinex/kinex.h"'
expect planted 1 "objects/rangix/rangix.cpp:2: the robot side includes the host: host/kernel/kernel.h
objects/rangix/rangix.cpp:3: the robot side includes an operating-system header: sys/mman.h
objects/rangix/rangix.cpp:4: the robot side includes an operating-system header: unistd.h
objects/rangix/rangix.cpp:5: rangix includes a header of gravix that is not shared: objects/gravix/fall_state.h
runtime/comm/osubject.cpp:1: the runtime includes a layer above it: services/vectors/reader.h
services/vectors/reader.cpp:1: services include an object: objects/kinex/kinex.h"

exit $((failures > 0))
