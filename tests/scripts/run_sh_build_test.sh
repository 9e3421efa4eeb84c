#!/usr/bin/env bash
# What a first `bash scripts/run.sh` builds. run.sh runs into a build folder that does not exist
# yet (QBX_BUILD) with a `cmake` ahead of the real one on PATH: it passes the configuration on to
# the real cmake and, in place of the build, lists the commands that building the asked targets
# would run (ninja -t commands) and ends the script. The case checks that run.sh configured the
# folder with the tests off, asked for the target robot alone, and that this build links exactly
# the robot's programs (the kernel, the system objects, the robot objects and the scripted client):
# no test and no benchmark program. No compiler runs: the case costs one configuration, where a
# real first build takes minutes.
#
#   bash run_sh_build_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
real_cmake=$(command -v cmake)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/shim"
cat >"$tmp/shim/cmake" <<EOF
#!/usr/bin/env bash
if [[ \$1 != --build ]]; then
  exec "$real_cmake" "\$@"
fi
dir=\$2
targets=()
shift 2
while ((\$# > 0)); do
  if [[ \$1 == --target ]]; then
    shift
    while ((\$# > 0)) && [[ \$1 != -* ]]; do targets+=("\$1"); shift; done
  else
    shift
  fi
done
echo "\${targets[*]}" >"$tmp/targets"
ninja=\$(sed -n 's/^CMAKE_MAKE_PROGRAM:[A-Z]*=//p' "\$dir/CMakeCache.txt")
# A failing ninja shows: run.sh's status is then not the stand-in's, and its log is printed.
"\$ninja" -C "\$dir" -t commands "\${targets[@]}" >"$tmp/commands" || exit 4
exit 3
EOF
chmod +x "$tmp/shim/cmake"

# shellcheck source=../support/expect.sh
source "$source_dir/tests/support/expect.sh"

status=0
PATH="$tmp/shim:$PATH" QBX_BUILD="$tmp/build" bash "$source_dir/scripts/run.sh" \
  --output "$tmp/out" >"$tmp/run.log" 2>&1 || status=$?
expect "run.sh stopped at its build (the stand-in's status)" 3 "$status"
[[ $status == 3 ]] || cat "$tmp/run.log"
expect "tests in the configuration" "QBX_TESTS:BOOL=OFF" \
  "$(grep '^QBX_TESTS:' "$tmp/build/CMakeCache.txt" 2>/dev/null)"
expect "targets built" "robot" "$(cat "$tmp/targets" 2>/dev/null)"
# Every program the build links: the output of each command that is neither an object file nor
# a library.
programs=$(grep -oE ' -o [^ ]+' "$tmp/commands" 2>/dev/null | sed 's/^ -o //' |
  grep -vE '\.(o|a|so)$' | sort | tr '\n' ' ') || programs=""  # none: expect names them
expect "programs linked" "bin/FileSystemManager bin/ODesignedRobot bin/OServiceManager \
bin/OSystemLogger bin/OVirtualRobot bin/chromix bin/gaitra bin/gravix bin/kinex bin/kinex_client \
bin/postra bin/rangix bin/swayka bin/trakta bin/zelko " "$programs"

((failed == 0)) && echo "run.sh builds the robot's programs alone"
exit "$failed"
