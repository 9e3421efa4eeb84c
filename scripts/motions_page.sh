#!/usr/bin/env bash
# Writes docs/motions.md, the page of what the robot can do, from what the engines themselves
# register: boots the four motion engines once per robot model on the host kernel with the engine
# driver in Kinex's place, records every registration the driver receives, and hands them with the
# base postures of each model's storage medium (flashcard/ for the QBX-110, flashcard-qbx120/ for
# the QBX-120, as config/boot/ names them) to build/bin/motions_page, which writes the page.
#
#   bash scripts/motions_page.sh            rewrite docs/motions.md (builds what it needs first)
#   bash scripts/motions_page.sh --check    exit 1, showing the difference, when docs/motions.md
#                                           is not what the script writes (the suite runs this)
#
# The programs come from $QBX_BIN when it is set (the suite sets it), else from build/bin, which is
# configured when missing and brought up to date. Exits 1 naming what failed: a boot that did not
# end with status 0, a registration file the tool refused, or a stale page.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
check=0
case "${1:-}" in
  --check) check=1 ;;
  "") ;;
  *) echo "usage: scripts/motions_page.sh [--check]" >&2; exit 2 ;;
esac

if [[ -n ${QBX_BIN:-} ]]; then
  bin=$QBX_BIN
else
  bin=$root/build/bin
  [[ -d build ]] || cmake -S . -B build -G Ninja >/dev/null
  cmake --build build -j "$(nproc)" --target motions_page zelko engine_driver postra trakta gaitra \
    swayka OServiceManager OSystemLogger FileSystemManager ODesignedRobot OVirtualRobot >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
engines=(POSTRA TRAKTA GAITRA SWAYKA)
models=(QBX-110 QBX-120)
declare -A media=([QBX-110]=flashcard [QBX-120]=flashcard-qbx120)
pages=()
for model in "${models[@]}"; do
  dir=$work/$model
  mkdir -p "$dir"
  : >"$dir/empty.scn"
  for engine in "${engines[@]}"; do
    echo "$engine.Register.KinexMessage.S Driver.RegisterMotion.KinexMessage.O"
    echo "Driver.StartMotion.KinexMessage.S $engine.Cntrl.KinexMessage.O"
  done >"$dir/engines.conf"
  {
    echo "model $model"
    echo "root $root/${media[$model]}"
    echo "connections $dir/engines.conf"
    echo "runlength 200"
    echo "output $dir/out"
    for program in OServiceManager OSystemLogger FileSystemManager ODesignedRobot; do
      echo "program $program $program"
    done
    echo "program OVirtualRobot OVirtualRobot --scenario $dir/empty.scn"
    echo "program POSTRA postra"
    echo "program TRAKTA trakta"
    echo "program GAITRA gaitra"
    echo "program SWAYKA swayka"
    echo "program Driver engine_driver $dir/empty.scn"
  } >"$dir/engines.boot"
  status=0
  "$bin/zelko" "$dir/engines.boot" >"$dir/run.txt" 2>&1 || status=$?
  if [[ $status != 0 ]]; then
    echo "motions_page.sh: the engines' boot on $model ended with status $status:" >&2
    tail -n 20 "$dir/run.txt" >&2
    exit 1
  fi
  # The engines register side by side, so their rows interleave; the tool sorts them by body part.
  pages+=("$model" "${media[$model]}/VELOR/MW/DATA/P/BASEPOS.CFG" "$dir/out/Driver.console")
done

"$bin/motions_page" "${pages[@]}" >"$work/motions.md"
if [[ $check == 1 ]]; then
  if ! diff -u docs/motions.md "$work/motions.md"; then
    echo "docs/motions.md is not current: run bash scripts/motions_page.sh" >&2
    exit 1
  fi
  echo "docs/motions.md is current"
else
  cp "$work/motions.md" docs/motions.md
  echo "wrote docs/motions.md"
fi
