#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh -DALARM_BUILD_TESTS=OFF  # the tests are built by scripts/test.sh
exec build/alarm_timer
