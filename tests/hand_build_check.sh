#!/usr/bin/env bash
# The README's lines for building by hand, run as written on a minimal Debian of this machine's
# release that has what a desktop machine has (dbus, at-spi2-core) and what those lines install:
# configure names every test it leaves out, the build has no warning, and every test it
# configured passes. Needs root (debootstrap, chroot); the minimal Debian is made once and kept in
# the build folder, beside the Debian package check's.
# Usage: hand_build_check.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND"' ERR
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
[ "$(id -u)" = 0 ] || { echo "SKIP: making and entering a minimal Debian needs root"; exit 77; }

# The lines: the shell block that follows the README's "By hand" paragraph.
lines=$(awk '/^By hand, with only the first two rows installed/ { found = 1 }
             found && /^```sh$/ { inside = 1; next }
             inside && /^```$/ { exit }
             inside { print }' "$src/README.md")
[ -n "$lines" ] || { echo "FAIL: the README has no lines for building by hand"; exit 1; }
# Run as root there: sudo is not on a minimal Debian.
script=$(sed 's/^sudo //; s/apt-get install /apt-get install -y -qq /' <<<"$lines")

source "$src/tests/minimal_debian.sh"
MINIMAL_WORK=$build/deb-check
root=$MINIMAL_WORK/hand-root
trap 'minimal_root_gone "$root"' EXIT
minimal_root "$root"
log=$MINIMAL_WORK/hand-build.log
in_root "$root" sh -c 'DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends dbus at-spi2-core' \
    >"$log" 2>&1 || { tail -n 15 "$log"; echo "FAIL: installing what a desktop machine has"; exit 1; }
# The source as a person has it: the tracked files, without this machine's build folders.
mkdir -p "$root/src"
git -C "$src" ls-files -z | (cd "$src" && xargs -0 cp --parents -t "$root/src")
printf '%s\n' "$script" >"$root/src/by-hand.sh"
if ! in_root "$root" env DEBIAN_FRONTEND=noninteractive sh -ec 'cd /src && . ./by-hand.sh' >>"$log" 2>&1; then
    tail -n 30 "$log"
    echo "FAIL: the README's lines for building by hand, run as written, failed"
    exit 1
fi
echo "ok - the README's lines build and test on a minimal Debian $MINIMAL_SUITE:"
sed 's/^/     /' <<<"$lines"
left=$(grep -c '^-- Left out:' "$log" || true)
grep '^-- Left out:' "$log" | sed 's/^-- /  # /'
if grep -E ' warning: ' "$log"; then echo "FAIL: the build warns"; exit 1; fi
summary=$(grep -E 'tests passed|No tests were found' "$log" | tail -n 1)
[[ $summary == "100% tests passed"* ]] || { echo "FAIL: ctest: ${summary:-said nothing}"; exit 1; }
echo "ok - $summary; $left left out at configure, each named"
echo "1 passed, 0 failed"
