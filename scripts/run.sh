#!/usr/bin/env bash
# Builds the robot into build/ (the CMake target "robot": zelko and the programs of the boot
# descriptions, no test) and runs the main job: the host kernel with the default boot
# description (the whole robot playing config/scenarios/default.scn), then prints a short summary.
#
#   bash scripts/run.sh [--scenario FILE] [--model QBX-110|QBX-120] [--output DIR] [ZELKO OPTION]...
#
# --scenario plays another scenario, whole: the run ends once its last event has played and every
# move it sent has ended (at most 24 h of virtual time) unless --runlength is given; events after
# the run's end are named. --model QBX-120 boots config/boot/qbx120.boot instead of
# config/boot/default.boot; every option goes to the kernel as well (zelko --help lists them, e.g.
# --time realtime, --runlength 500). Paths are taken from the current folder. Everything the run
# leaves is in out/ (or DIR): the robot's trace (robot-trace.csv), each object's console, the
# kernel log, and the kernel's own output (run.txt); what an earlier run left there is removed
# first. When the kernel's status is not 0 its errors are shown here; the script exits with it.
# The summary lists the motions that ran in time order and, per body part, each move the scenario
# sent: complete, or incomplete and why (a name, mask or path Kinex could not take fails the run).
# The build folder is configured only when it does not exist yet (QBX_BUILD names another one).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QBX_BUILD:-$root/build}
boot=$root/config/boot/default.boot
out=$root/out

args=("$@")
for ((i = 0; i < ${#args[@]}; ++i)); do
  next=${args[i + 1]:-}
  case ${args[i]} in
    --help | -h)
      sed -n '2,18s/^# \{0,1\}//p' "$0"
      echo
      exec "$build/bin/zelko" --help
      ;;
    --model) [[ $next == QBX-120 ]] && boot=$root/config/boot/qbx120.boot ;;
    --model=QBX-120) boot=$root/config/boot/qbx120.boot ;;
    --output) [[ -n $next ]] && out=$next ;;
    --output=?*) out=${args[i]#--output=} ;;
  esac
done

# A folder configured here builds the robot without the tests, so it needs no test library;
# scripts/test.sh turns the tests on in the same folder.
if [[ ! -f $build/build.ninja ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DQBX_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target robot

mkdir -p "$out"
# One run per output folder: the kernel holds zelko.lock for its run; another run's files are left
# alone and its summary is not taken for this one's.
lock=$out/zelko.lock
if [[ -f $lock ]] && ! flock -n "$lock" true; then
  echo "run.sh: $out is in use by the run of process $(tr -dc 0-9 < "$lock") ($lock);" \
    "give another folder with --output" >&2
  exit 2
fi
rm -f "$out"/kernel.log "$out"/run.txt "$out"/robot-trace.csv "$out"/counters.txt \
  "$out"/*.console "$out"/*.counters
status=0
"$build/bin/zelko" "$boot" --output "$out" "$@" > "$out/run.txt" || status=$?

if ((status != 0)) && [[ -s $out/run.txt ]]; then
  echo "The kernel's status is $status; its errors (all its output is in $out/run.txt):"
  # Every FILE:LINE error of an object, each death or stop, then the summary.
  sed -n -E \
    -e 's/^t=[^ ]+ (\[[^]]+\] .*:[0-9]+: .*)$/  \1/p' \
    -e 's/^t=[^ ]+ (zelko: [^ ]+: (died|no answer in|took no packet in|cannot) .*)$/  \1/p' \
    -e 's/^t=[^ ]+ (zelko: summary: .*)$/  \1/p' \
    "$out/run.txt"
  # A run ended by a signal (Ctrl-C) says so last, in its log.
  [[ -f $out/kernel.log ]] && sed -n -E 's/^(interrupted by signal .*)$/  \1/p' "$out/kernel.log"
fi
client=$out/Client.console
if [[ ! -f $client ]]; then
  echo "Nothing ran (kernel status $status)."
  exit "$status"
fi
trace=""
[[ -f $out/robot-trace.csv ]] && trace=", trace in $out/robot-trace.csv"
echo "Main job finished (kernel status $status); output in $out/$trace"
# Body parts by the mask each line carries; a frame is one 8 ms tick of virtual time.
echo "Motions run, in time order (motion, body part, the frame of its last joint frame; a frame is one 8 ms tick):"
motions=$(awk '
  function part(mask) {
    if (mask == "0x00000111") return "whole body"
    if (mask == "0x00000100") return "head"
    if (mask == "0x00000010") return "legs"
    if (mask == "0x00000001") return "tail"
    return "mask " mask
  }
  function field(line, key,   n, i, words) {
    n = split(line, words, " ")
    for (i = 1; i <= n; ++i) if (index(words[i], key "=") == 1) return substr(words[i], length(key) + 2)
    return ""
  }
  $1 == "ReportPosture" {
    frame = field($0, "frame")
    printf "%d %s (%s) at frame %s (%d ms)\n", frame, field($0, "name"), part(field($0, "mask")), frame, frame * 8
  }
' "$client" | sort -n -s -k1,1 | sed 's/^[0-9-]* /  /')
echo "${motions:-  none}"
# The kernel tells what became of each move and why, per body part in the order the scenario sent
# them.
echo "Commands, per body part in the order sent (complete, or incomplete and why):"
commands=$(sed -n -E 's/^t=[^ ]+ zelko: moves: (.*)$/  \1/p' "$out/run.txt")
echo "${commands:-  none}"
# Events of the scenario after the run's end (a run length shorter than the scenario).
sed -n -E 's/^t=[^ ]+ zelko: (not played: .*)$/\1/p' "$out/run.txt"
exit "$status"
