#!/usr/bin/env bash
# Builds everything into build/ and runs the main job: the host kernel with the default boot
# description (the whole robot playing config/scenarios/default.scn), then prints a short summary.
# Extra arguments go to the kernel (e.g. --time realtime, --runlength 500). Everything the run
# leaves is in out/: the robot's trace (robot-trace.csv), each object's console, the kernel log,
# and the kernel's own output (run.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"
mkdir -p out
status=0
build/bin/zelko config/boot/default.boot --output out "$@" > out/run.txt 2>&1 || status=$?
client=out/Client.console
echo "Main job finished (kernel status $status); output in out/, trace in out/robot-trace.csv"
if [[ -f $client ]]; then
  # Body parts by the mask each line carries.
  part='s/mask=0x00000111/whole body/; s/mask=0x00000100/head/; s/mask=0x00000010/legs/; s/mask=0x00000001/tail/'
  echo "Motions run (motion, body part, frame of its last joint frame):"
  sed -e "$part" -n -e 's/^ReportPosture [^ ]* id=[^ ]* \(.*\) name=\([^ ]*\) frame=\(.*\)$/  \2 (\1) at frame \3/p' \
    "$client"
  echo "Commands finished:"
  sed -e "$part" -n \
    -e 's/^FinishCommand 0x01030001 id=\([^ ]*\) \(.*\) name=\([^ ]*\) .*$/  id \1 \3 (\2): complete/p' \
    -e 's/^FinishCommand 0x01030002 id=\([^ ]*\) \(.*\) name=\([^ ]*\) .*$/  id \1 \3 (\2): incomplete/p' \
    "$client"
  echo "Final postures (the last completed command of each body part):"
  for name in "whole body" head legs tail; do
    final=$(sed -e "$part" -n -e "s/^FinishCommand 0x01030001 .* $name name=\([^ ]*\) .*$/\1/p" "$client" |
      tail -n 1)
    echo "  $name: ${final:-oNeutral}"
  done
fi
exit "$status"
