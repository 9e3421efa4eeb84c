#!/usr/bin/env bash
# The layering check over small fixture trees: a clean tree passes; each planted violation is
# reported with its file, line and reason, and makes the check fail.
#
#   bash tests/scripts/check_layering_test.sh CHECKER
set -uo pipefail
check=(bash "$1")
source "$(dirname "$0")/fixture_trees.sh"

# What the robot side may include: its own layer and those below, the C and C++ libraries, the
# records shared between objects and the engine base. Host code may include anything.
clean() {
  local tree=$1
  put "$tree" runtime/object/oobject.h '#include <cstdint>' '#include "runtime/proxies/status_reply.h"'
  put "$tree" services/vectors/reader.h '#include "runtime/types.h"' '#include <cstring>'
  put "$tree" objects/trakta/trakta.cpp '#include "objects/trakta/trakta.h"' \
    '#include "objects/kinex/kinex_message.h"' '#include "objects/chromix/cdt_records.h"' \
    '#include "objects/engine/engine_skeleton.h"' '#include "services/vectors/reader.h"'
  put "$tree" objects/engine/engine_skeleton.h '#include "objects/engine/motion_state.h"' \
    '#include "objects/kinex/kinex_message.h"' '#include "runtime/object/oobject.h"'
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
# The engine base is no part of GAITRA, and holds to the objects' rule itself.
put planted objects/engine/joint_command_buffer.cpp '#include "objects/engine/joint_command_buffer.h"' \
  '#include "objects/gaitra/gaitra.h"' '#include "objects/kinex/kinex_message.h"'
put planted objects/postra/postra.h '#include "objects/gaitra/engine/engine_skeleton.h"'
expect planted 1 "objects/engine/joint_command_buffer.cpp:2: the engine base includes a header of gaitra that is not shared: objects/gaitra/gaitra.h
objects/postra/postra.h:1: postra includes a header of gaitra that is not shared: objects/gaitra/engine/engine_skeleton.h
objects/rangix/rangix.cpp:2: the robot side includes the host: host/kernel/kernel.h
objects/rangix/rangix.cpp:3: the robot side includes an operating-system header: sys/mman.h
objects/rangix/rangix.cpp:4: the robot side includes an operating-system header: unistd.h
objects/rangix/rangix.cpp:5: rangix includes a header of gravix that is not shared: objects/gravix/fall_state.h
runtime/comm/osubject.cpp:1: the runtime includes a layer above it: services/vectors/reader.h
services/vectors/reader.cpp:1: services include an object: objects/kinex/kinex.h"

finish
