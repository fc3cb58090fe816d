#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, then
# (unless SKIP_SANITIZERS=1) the suite again under ASan and UBSan, all but the runs on the
# desktops people use (label "desktop"), which test the desktops' window managers and panels
# more than the program's memory and take most of their time starting the desktop.
# --no-desktops leaves those runs out altogether, and with them about 1 GB of desktop packages.
# Usage: scripts/test.sh [--no-desktops]
set -euo pipefail
cd "$(dirname "$0")/.."
setup=(--tests)
plain_exclude=()
case "${1:-}" in
    --no-desktops) setup+=(--no-desktops); plain_exclude=(--label-exclude desktop) ;;
    "") ;;
    *) echo "usage: scripts/test.sh [--no-desktops]" >&2; exit 2 ;;
esac
scripts/setup.sh "${setup[@]}"
scripts/build.sh -DALARM_BUILD_TESTS=ON
(cd build && ctest --output-on-failure --timeout 300 "${plain_exclude[@]}")
if [ "${SKIP_SANITIZERS:-0}" != 1 ]; then
  BUILD_DIR=build-asan BUILD_TYPE=Debug scripts/build.sh -DALARM_SANITIZE=ON
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     LSAN_OPTIONS=suppressions=$PWD/../tests/lsan.supp \
     ctest --output-on-failure --timeout 600 --label-exclude desktop)
fi
