#!/usr/bin/env bash
# Checks the layering of the tree below ROOT (default: this repository) and prints one line per
# include that breaks it, "file:line: why"; exits 1 if there is any, else 0.
#
# - The robot side (runtime/, services/, objects/) reaches the operating system only through the
#   kernel-call layer: it includes nothing of host/ and no POSIX header.
# - runtime/ includes nothing of services/ or objects/; services/ nothing of objects/.
# - An object includes another object's headers only where they are shared on purpose: the records
#   that cross between objects. Anything else an object needs of another belongs below it: in the
#   engine base (objects/engine/, what every motion engine builds on; no object itself, it includes
#   of the objects only their shared records), in services/ or in runtime/.
#
# The build refuses the same includes of the tree (each target sees only its own headers and those of
# the targets it links: cmake/qbx_headers.cmake); the operating-system headers come from the system
# and are checked here alone.
#
#   bash scripts/check_layering.sh [ROOT]
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root"

# Headers of one object that other objects may include.
shared_between_objects=(
  objects/kinex/kinex_message.h    # KinexMessage, the record of every motion service
  objects/kinex/kinex_name.h       # its 33-byte name fields
  objects/chromix/cdt_records.h    # CdtResults and the colour table records
)

# The folder of objects/ that is a layer under the objects rather than an object: the engine base.
engine_base=engine

# Operating-system headers: POSIX and Linux, not the C and C++ standard libraries.
posix='^(unistd|fcntl|pthread|dirent|poll|dlfcn|semaphore|spawn|termios|sched|syslog|pwd|grp|mqueue|signal|setjmp|strings|libgen|glob|fnmatch|netdb|ifaddrs|aio)\.h$|^(sys|netinet|arpa|net|linux|asm|bits)/'

shared() {
  local header=$1 s
  for s in "${shared_between_objects[@]}"; do
    [[ $header == "$s" ]] && return 0
  done
  return 1
}

fail=0
report() {
  echo "$1:$2: $3"
  fail=1
}

while IFS=: read -r file line text; do
  [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*[\<\"]([^\>\"]+)[\>\"] ]] || continue
  header=${BASH_REMATCH[1]}
  layer=${file%%/*}
  if [[ $header == host/* ]]; then
    report "$file" "$line" "the robot side includes the host: $header"
  elif [[ $text == *"<"* && $header =~ $posix ]]; then
    report "$file" "$line" "the robot side includes an operating-system header: $header"
  elif [[ $layer == runtime && ( $header == services/* || $header == objects/* ) ]]; then
    report "$file" "$line" "the runtime includes a layer above it: $header"
  elif [[ $layer == services && $header == objects/* ]]; then
    report "$file" "$line" "services include an object: $header"
  elif [[ $layer == objects && $header == objects/* ]]; then
    object=${file#objects/} target=${header#objects/}
    object=${object%%/*} target=${target%%/*}
    # Every object may include the engine base, which is held to the rule of the objects.
    if [[ $object != "$target" && $target != "$engine_base" ]] && ! shared "$header"; then
      [[ $object == "$engine_base" ]] && object="the engine base"
      report "$file" "$line" "$object includes a header of $target that is not shared: $header"
    fi
  fi
done < <(for dir in runtime services objects; do
           [[ -d $dir ]] && grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' \
             --include='*.cc' --include='*.c' '^[[:space:]]*#[[:space:]]*include' "$dir"
         done | sort -t: -k1,1 -k2,2n || true)

exit $fail
