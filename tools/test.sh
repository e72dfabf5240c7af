#!/usr/bin/env bash
# Sets up, builds and runs every test once, on a virtual display. Arguments
# go to the configure step (tools/build.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
BUILD_DIR="$build" bash "$root/tools/build.sh" "$@"
# Nothing a test writes may land in the developer's home: the tests make
# their own folders, and this catches anything that forgets to.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch" HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/.local/share"
mkdir -p "$HOME"
# Under ThreadSanitizer, what it reports from inside the software OpenGL
# driver is left out (tools/sanitizers/tsan.supp); other builds ignore this.
export TSAN_OPTIONS="suppressions=$root/tools/sanitizers/tsan.supp${TSAN_OPTIONS:+ $TSAN_OPTIONS}"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  ctest --test-dir "$build" --no-tests=error --output-on-failure -j "$(nproc)"
