#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR), with extra CMake arguments passed through;
# BUILD_TARGET builds one target instead of all. The configure step's own chatter is kept in
# the build folder's configure.log; what it left out and why, its warnings and errors are shown.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
mkdir -p "$build_dir"
log=$build_dir/configure.log
if ! cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "$@" >"$log"; then
    cat "$log"
    exit 1
fi
grep 'Left out' "$log" || true
cmake --build "$build_dir" --parallel ${BUILD_TARGET:+--target "$BUILD_TARGET"}
