#!/usr/bin/env bash
# Installs what is missing, builds the program (only it), and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_TARGET=alarm_timer scripts/build.sh -DALARM_BUILD_TESTS=OFF  # the tests are built by scripts/test.sh
exec build/alarm_timer
