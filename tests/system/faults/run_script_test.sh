#!/usr/bin/env bash
# scripts/run.sh as a user runs it, on the real kernel: a scenario of one's own from the current
# folder, the QBX-120 boot with its own storage medium, moves Kinex cannot take and moves the
# scenario stopped, a wrong option, a refused scenario, a run in which no command completed, a
# folder another run holds, and Ctrl-C. Nothing of an earlier run is shown, and the script exits with the kernel's status.
#
#   run_script_test.sh SOURCE BIN
#
# run.sh builds before it runs; here it builds a small project of its own (QBX_BUILD) whose bin/
# is the suite's, so the test neither configures nor builds the tree it tests. That run.sh does
# not configure a build folder that exists is shown on the way: configured from this tree, that
# folder would fail.
set -euo pipefail
source=$1
bin=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/qbx-run-script-XXXXXX")
# shellcheck source=../../support/expect.sh
source "$source/tests/support/expect.sh"

mkdir -p "$work/project"
printf 'cmake_minimum_required(VERSION 3.16)\nproject(stand_in NONE)\nadd_custom_target(robot)\n' \
  > "$work/project/CMakeLists.txt"
cmake -S "$work/project" -B "$work/build" -G Ninja > /dev/null
ln -s "$bin" "$work/build/bin"
export QBX_BUILD=$work/build

# Runs run.sh in $work/user with the arguments; its standard output without the build's lines goes
# to $work/stdout, its standard error to $work/stderr, its status to $status.
run() {
  mkdir -p "$work/user"
  status=0
  (cd "$work/user" && bash "$source/scripts/run.sh" "$@") > "$work/raw" 2> "$work/stderr" || status=$?
  grep -v -e '^ninja: ' -e '^\[' "$work/raw" > "$work/stdout" || true
}

# expect NAME EXPECTED ACTUAL
out=$work/out
mkdir -p "$work/user"
printf 'at 100ms move type=after mask=0x111 name=oSitting id=1\n' > "$work/user/sit.scn"

# One's own scenario, named from the current folder; frames are said to be 8 ms ticks.
run --scenario sit.scn --runlength 8000 --output "$out"
expect "own scenario: status" 0 "$status"
expect "own scenario: output" "Main job finished (kernel status 0); output in $out/, trace in $out/robot-trace.csv
Motions run, in time order (motion, body part, the frame of its last joint frame; a frame is one 8 ms tick):
  NToSit (whole body) at frame 913 (7304 ms)
Commands, per body part in the order sent (complete, or incomplete and why):
  whole body: id 1 oSitting (sit.scn:1 at 100 ms): complete at 7296 ms" "$(cat "$work/stdout")"
expect "own scenario: QBX-110" "" "$(grep -o 'basePos_\[0\]\[3\]' "$out/Kinex.console" || true)"

# The QBX-120 boot, with the QBX-120's storage medium: its base row fits a robot without a tail,
# so a whole-body move after a part move brings the head back and completes.
printf 'at 100ms move type=after mask=0x100 name=oStay id=1
at 100ms move type=after mask=0x111 name=oStanding id=2
' > "$work/user/look-stand.scn"
run --model QBX-120 --scenario look-stand.scn --runlength 6000 --output "$out"
expect "QBX-120: status" 0 "$status"
expect "QBX-120: output" "Main job finished (kernel status 0); output in $out/, trace in $out/robot-trace.csv
Motions run, in time order (motion, body part, the frame of its last joint frame; a frame is one 8 ms tick):
  NToFD (whole body) at frame 197 (1576 ms)
  StandToStay (head) at frame 496 (3968 ms)
  ReactiveGU (whole body) at frame 497 (3976 ms)
  StayToStand (head) at frame 560 (4480 ms)
Commands, per body part in the order sent (complete, or incomplete and why):
  whole body: id 2 oStanding (look-stand.scn:2 at 100 ms): complete at 4488 ms
  head: id 1 oStay (look-stand.scn:1 at 100 ms): complete at 3984 ms" "$(cat "$work/stdout")"
expect "QBX-120: Kinex" "" "$(cat "$out/Kinex.console")"

# Moves Kinex cannot take fail the run, each named with its reason: a name no engine registered, a
# mask no network takes, a posture no path reaches (nothing leaves oStanding but an emergency stop).
printf 'at 100ms move type=after mask=0x010 name=oStandng id=1
at 100ms move type=after mask=0x112 name=oStanding id=2
at 100ms move type=after mask=0x111 name=oStanding id=3
at 100ms move type=after mask=0x111 name=oSitting id=4
' > "$work/user/wrong.scn"
run --scenario wrong.scn --runlength 6000 --output "$out"
expect "wrong moves: status" 1 "$status"
expect "wrong moves: output" "The kernel's status is 1; its errors (all its output is in $out/run.txt):
  zelko: summary: moves failed: legs id 1 oStandng (no posture or motion oStandng in the legs network), mask 0x00000112 id 2 oStanding (no network takes mask 0x00000112), whole body id 4 oSitting (no path from oStanding to oSitting in the whole body network)
Main job finished (kernel status 1); output in $out/, trace in $out/robot-trace.csv
Motions run, in time order (motion, body part, the frame of its last joint frame; a frame is one 8 ms tick):
  NToFD (whole body) at frame 197 (1576 ms)
  ReactiveGU (whole body) at frame 497 (3976 ms)
Commands, per body part in the order sent (complete, or incomplete and why):
  whole body: id 3 oStanding (wrong.scn:3 at 100 ms): complete at 3984 ms
  whole body: id 4 oSitting (wrong.scn:4 at 100 ms): incomplete at 3984 ms: no path from oStanding to oSitting in the whole body network
  legs: id 1 oStandng (wrong.scn:1 at 100 ms): incomplete at 100 ms: no posture or motion oStandng in the legs network
  mask 0x00000112: id 2 oStanding (wrong.scn:2 at 100 ms): incomplete at 100 ms: no network takes mask 0x00000112" "$(cat "$work/stdout")"

# Moves ended by the scenario's own emergency stop and stop are incomplete with that reason, and
# the run has not failed.
printf 'at 100ms move type=after mask=0x111 name=oSitting id=1
at 2000ms move type=estop mask=0x111 id=2
at 2100ms move type=after mask=0x010 name=oStanding id=3
at 2200ms move type=stop mask=0x010 id=4
' > "$work/user/stopped.scn"
run --scenario stopped.scn --runlength 6000 --output "$out"
expect "stopped moves: status" 0 "$status"
expect "stopped moves: output" "Main job finished (kernel status 0); output in $out/, trace in $out/robot-trace.csv
Motions run, in time order (motion, body part, the frame of its last joint frame; a frame is one 8 ms tick):
  NToSit (whole body) at frame 249 (1992 ms)
  NToFD (whole body) at frame 449 (3592 ms)
Commands, per body part in the order sent (complete, or incomplete and why):
  whole body: id 1 oSitting (stopped.scn:1 at 100 ms): incomplete at 2000 ms: emergency stop at 2000 ms (stopped.scn:2)
  legs: id 3 oStanding (stopped.scn:3 at 2100 ms): incomplete at 2200 ms: stopped at 2200 ms (stopped.scn:4)" "$(cat "$work/stdout")"

# A wrong option reaches the terminal; nothing of the run before is shown or left.
run --runlenght 5 --output "$out"
expect "wrong option: status" 2 "$status"
expect "wrong option: terminal" "zelko: --runlenght: unknown option
usage: zelko [OPTION]... BOOTFILE (zelko --help lists the options)" "$(cat "$work/stderr")"
expect "wrong option: output" "Nothing ran (kernel status 2)." "$(cat "$work/stdout")"
expect "wrong option: nothing stale" "run.txt
zelko.lock" "$(ls "$out")"

# A refused scenario: the kernel's errors on the terminal, and no final postures.
printf '# mine\nat 0ms paw leg=7 state=down\n' > "$work/user/bad.scn"
run --scenario bad.scn --output "$out"
why="bad.scn:2: key 'leg' of verb 'paw' takes 0, 1, 2, 3 or all, got '7'"
expect "refused scenario: status" 1 "$status"
expect "refused scenario: output" "The kernel's status is 1; its errors (all its output is in $out/run.txt):
  [OVirtualRobot] OVirtualRobot: $why
  [Client] kinex_client: $why
  zelko: summary: OVirtualRobot failed Init ($why), Client failed Init ($why)
Main job finished (kernel status 1); output in $out/
Motions run, in time order (motion, body part, the frame of its last joint frame; a frame is one 8 ms tick):
  none
Commands, per body part in the order sent (complete, or incomplete and why):
  none" "$(cat "$work/stdout")"

# A run in which no command completed shows no final postures.
printf 'at 0ms attitude roll=0 pitch=0\n' > "$work/user/still.scn"
run --scenario still.scn --runlength 100 --output "$out"
expect "no command: status" 0 "$status"
expect "no command: output" "Main job finished (kernel status 0); output in $out/, trace in $out/robot-trace.csv
Motions run, in time order (motion, body part, the frame of its last joint frame; a frame is one 8 ms tick):
  none
Commands, per body part in the order sent (complete, or incomplete and why):
  none" "$(cat "$work/stdout")"

# One run per output folder: while a run holds the folder's lock (here flock(1) in its place, with
# the process id 4242 in the file), run.sh refuses the folder at once and removes nothing of it.
echo 4242 > "$out/zelko.lock"
(exec 9< "$out/zelko.lock" && flock 9 && exec sleep 60) &
holder=$!
for ((i = 0; i < 100; ++i)); do flock -n "$out/zelko.lock" true || break; sleep 0.1; done
before=$(ls "$out")
run --scenario sit.scn --runlength 100 --output "$out"
expect "folder in use: status" 2 "$status"
expect "folder in use: terminal" "run.sh: $out is in use by the run of process 4242 ($out/zelko.lock); give another folder with --output" "$(cat "$work/stderr")"
expect "folder in use: output" "" "$(cat "$work/stdout")"
expect "folder in use: nothing removed" "$before" "$(ls "$out")"
kill "$holder"
wait "$holder" || true

# Ctrl-C (SIGINT to run.sh's process group) ends the run: run.sh says so and exits with 130. The
# signal comes once this run's client has started.
rm -f "$out/kernel.log"
(cd "$work/user" && exec setsid bash "$source/scripts/run.sh" --scenario sit.scn --time realtime \
  --runlength 60000 --output "$out") > "$work/raw" 2> "$work/stderr" &
runner=$!
for ((i = 0; i < 300; ++i)); do
  grep -q '^Client: Start' "$out/kernel.log" 2> /dev/null && break
  sleep 0.1
done
kill -INT -- -"$runner"
status=0
wait "$runner" || status=$?
expect "interrupted: status" 130 "$status"
expect "interrupted: terminal" "1" "$(grep -c -E '^  interrupted by signal 2 at [0-9]+ ms$' "$work/raw")"

if ((failed == 0)); then rm -rf "$work"; else echo "kept $work"; fi
exit "$failed"
