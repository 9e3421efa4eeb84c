#!/usr/bin/env bash
# Builds everything into build/ and runs the main job: the host kernel with the default boot
# description. Extra arguments go to the kernel (e.g. --time realtime, --runlength 500).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"
exec build/bin/zelko config/boot/default.boot --output out "$@"
