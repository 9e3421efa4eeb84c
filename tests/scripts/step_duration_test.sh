#!/usr/bin/env bash
# The step docs/motions.md gives per walk type ("How long a step lasts") against the robot: the
# legs walk 8 and then 12 steps of a walk type from standing, and the walk of 12 must end 4 of the
# page's steps later than the walk of 8 (the first cycle of a walk is not a whole number of steps;
# each step after it is). Walk types 0x01 (48 frames a step) and 0x04 (25).
#
#   bash step_duration_test.sh SOURCE_DIR BIN_DIR
set -euo pipefail
source_dir=$1
bin=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0

# The frame of the oWalking motion's last joint frame in a walk of STEPS steps of walk word WORD.
walk_end() {  # walk_end WORD STEPS
  local name=$1-$2
  mkdir -p "$tmp/$name"
  {
    echo "at 100ms move type=after mask=0x111 name=oStanding id=1"
    echo "at 100ms move type=after mask=0x010 name=oWalking id=2 block=$1,$2,0,0x02000002,0x54494147,0x5f324152,0x53"
    echo "at 100ms move type=after mask=0x010 name=oStanding id=3"
  } >"$tmp/$name.scn"
  if ! "$bin/zelko" "$source_dir/config/boot/default.boot" --scenario "$tmp/$name.scn" \
    --output "$tmp/$name" >"$tmp/$name/run.txt" 2>&1; then
    echo "FAIL: the walk $name did not run" >&2
    tail -n 20 "$tmp/$name/run.txt" >&2
    return 1
  fi
  sed -n -E 's/^ReportPosture .* mask=0x00000010 name=oWalking frame=([0-9]+)$/\1/p' \
    "$tmp/$name/Client.console"
}

for word in 0x0101 0x0401; do
  type=0x${word:2:2}
  step=$(sed -n -E "s/^\| $type \| .* \| [0-9.]+ ms, ([0-9.]+) frames \|$/\1/p" \
    "$source_dir/docs/motions.md")
  eight=$(walk_end "$word" 8)
  twelve=$(walk_end "$word" 12)
  # Both types' steps are whole frames.
  if ! [[ $step =~ ^[0-9]+$ && -n $eight && -n $twelve ]] || ((step * 4 != twelve - eight)); then
    echo "FAIL: walk type $type: docs/motions.md gives a step of '$step' frames; the walk of 8" \
      "steps ended at frame '$eight', of 12 at '$twelve'"
    failed=1
  else
    echo "walk type $type: 4 steps more took $((twelve - eight)) frames, 4 x $step"
  fi
done
exit "$failed"
