#!/usr/bin/env bash
# scripts/plot.py over the main job's output: boots the robot with config/boot/default.boot into a
# scratch folder, draws it with one joint measured against commanded, and checks that the picture
# is a PNG of the size its panels make: 1400 pixels wide, and 1415 high (the bands' 9 lanes, the
# head, legs and tail and the one joint). A picture that cannot be written is refused by name.
# Skipped (77) where no python3 has matplotlib: the one given, else the system's.
#
#   bash plot_main_job_test.sh SOURCE_DIR BIN_DIR PYTHON
set -euo pipefail
source_dir=$1
bin=$2
python=
for candidate in "$3" /usr/bin/python3; do
  if [[ -x $candidate ]] && "$candidate" -c 'import matplotlib' 2>/dev/null; then
    python=$candidate
    break
  fi
done
if [[ -z $python ]]; then
  echo "matplotlib not found for $3 or /usr/bin/python3: skipped"
  exit 77
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
out=$tmp/out
mkdir -p "$out"
status=0
"$bin/zelko" "$source_dir/config/boot/default.boot" --output "$out" >"$out/run.txt" 2>&1 ||
  status=$?
if ((status != 0)); then
  echo "FAIL: the main job ended with status $status"
  tail -n 20 "$out/run.txt"
  exit 1
fi

# shellcheck source=../support/expect.sh
source "$source_dir/tests/support/expect.sh"

plot=$source_dir/scripts/plot.py
status=0
output=$("$python" "$plot" "$out" --joints 'PRM:/r4/c1-Joint2:j1' 2>&1) || status=$?
expect "drawn: status" 0 "$status"
expect "drawn: output" "wrote $out/robot-plot.png" "$output"
png=$out/robot-plot.png
# The signature, then the IHDR chunk: its length (13), its type, the width and the height.
expect "PNG signature and header" \
  "89504e470d0a1a0a0000000d494844520000057800000587" \
  "$(head -c 24 "$png" | od -An -tx1 | tr -d ' \n')"

status=0
output=$("$python" "$plot" "$out" -o "$tmp/none/plot.png" 2>&1) || status=$?
expect "unwritable: status" 1 "$status"
expect "unwritable: message" "$tmp/none/plot.png: cannot write: No such file or directory" "$output"

((failed == 0)) && echo "plot.py drew the main job"
exit "$failed"
