#!/usr/bin/env bash
# The Debian package as a person installs it: lintian finds nothing to report; on a minimal
# Debian of the release it was built on (its dependencies are that release's libraries: a
# package built on Debian 13 needs libc6 2.38 and Qt's t64 libraries, which Debian 12 lacks),
# made by debootstrap, `apt-get install ./alarm-timer_*.deb` pulls its dependencies,
# the installed program shows its window, the desktop entry validates and names the installed
# program, and `apt-get remove` leaves no file of it behind. Needs root (debootstrap, chroot);
# the minimal Debian is made once and kept in the build folder.
set -euo pipefail
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND"' ERR
build=$(cd "$1" && pwd)
[ "$(id -u)" = 0 ] || { echo "SKIP: making and entering a minimal Debian needs root"; exit 77; }

cd "$build"
rm -f alarm-timer_*.deb
cpack -G DEB >/dev/null
deb=$(ls alarm-timer_*.deb)
# The packaged metainfo, validated as lintian does (appstreamcli validate-tree on the package's
# files), but for the issues resources/linux/metainfo-allowed-issues allows by tag, where this
# appstreamcli knows the tag. Lintian knows no such allowance: where appstream fails the
# metainfo for those alone (1.0 for its missing homepage), lintian's one line saying so, which
# names no issue, is what this validation has just explained, and is not its report. (The
# package carries no lintian override for it: Debian 12's lintian does not know the tag and
# calls the override an error, alien-tag.)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT  # and in cleanup, below
dpkg-deb -x "$deb" "$tree"
allowed=()
for tag in $(grep -v '^#' "$(dirname "$0")/../resources/linux/metainfo-allowed-issues"); do
    said=$(appstreamcli validate-tree --no-net --override="$tag=info" "$tree" 2>&1 || true)
    [[ $said == *"'$tag' is not recognized"* ]] || allowed+=(--override="$tag=info")
done
said=$(appstreamcli validate-tree --no-net ${allowed[@]+"${allowed[@]}"} "$tree" 2>&1) ||
    { echo "$said"; echo "FAIL: the packaged metainfo is not valid to $(appstreamcli --version)"; exit 1; }
echo "ok - the packaged metainfo is valid to $(appstreamcli --version)${allowed[*]:+, with ${allowed[*]}}"
explained='W: alarm-timer: appstream-metadata-validation-failed Problems reported by "appstreamcli validate-tree".'
# Lintian refuses to run as root without saying so; what else it reports fails the step.
report=$(lintian "$deb" 2>&1 | grep -v 'running with root privileges' | grep -vxF "$explained" || true)
[ -z "$report" ] || { echo "FAIL: lintian $(lintian --version): $report"; exit 1; }
echo "ok - $(lintian --version) reports nothing on $deb${allowed[*]:+, but for the metainfo issues allowed}"

# A minimal Debian of the release this machine runs, and so the package was built on.
source "$(dirname "$0")/minimal_debian.sh"
MINIMAL_WORK=$build/deb-check
work=$MINIMAL_WORK
root=$work/root
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    minimal_root_gone "$root"
    rm -rf "$tree"
}
trap cleanup EXIT
minimal_root "$root"
suite=$MINIMAL_SUITE
cp "$deb" "$root/tmp/"

in_root "$root" sh -c 'DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "/tmp/$1"' _ "$deb" \
    >"$work/install.log" 2>&1 || { tail -n 15 "$work/install.log"; echo "FAIL: apt-get install ./$deb"; exit 1; }
echo "ok - apt-get install ./$deb pulls what it needs on a minimal Debian $suite"

# The wake alarm's helper, and it alone, holds the capability to wake the computer.
helper=/usr/libexec/alarm-timer/alarm_timer_wake
caps=$(in_root "$root" getcap "$helper")
[[ "$caps" == *"cap_wake_alarm=ep"* ]] || { echo "FAIL: $helper has '$caps', not cap_wake_alarm=ep"; exit 1; }
[ -z "$(in_root "$root" getcap /usr/bin/alarm_timer)" ] || { echo "FAIL: the program holds capabilities"; exit 1; }
echo "ok - $helper holds cap_wake_alarm, the program none"

# The entry validates and starts the program the package installed.
entry=$root/usr/share/applications/org.example.AlarmTimer.desktop
desktop-file-validate "$entry"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[ "$(in_root "$root" sh -c "command -v '$exec_name'")" = /usr/bin/alarm_timer ] ||
    { echo "FAIL: the desktop entry starts '$exec_name', not the installed program"; exit 1; }
echo "ok - the desktop entry validates and names the installed program"

# The installed program on a private X server (the minimal Debian shares this machine's
# abstract X sockets): its window shows, and SIGTERM ends it with exit code 0.
dfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dfile" >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 300); do grep -q . "$dfile" && break; sleep 0.1; done
display=:$(head -n1 "$dfile"); rm -f "$dfile"
[ "$display" != : ] || { echo "FAIL: Xvfb did not start"; exit 1; }
# Started directly (chroot and env exec it): the process waited for is the program itself.
chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$display" \
    /usr/bin/alarm_timer >"$work/run.log" 2>&1 & app=$!
shown() { DISPLAY=$display xdotool search --onlyvisible --name '^БудильникТаймер$' >/dev/null 2>&1; }
for _ in $(seq 300); do shown && break; sleep 0.1; done
shown || { kill "$app"; cat "$work/run.log"; echo "FAIL: the installed program showed no window"; exit 1; }
kill -TERM "$app"
rc=0; wait "$app" || rc=$?
[ "$rc" = 0 ] || { cat "$work/run.log"; echo "FAIL: the installed program ended with $rc"; exit 1; }
echo "ok - the installed program shows its window and ends cleanly"

# Removed, it leaves nothing of its own behind.
files=$(in_root "$root" dpkg -L alarm-timer)
in_root "$root" sh -c 'DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq alarm-timer' >>"$work/install.log" 2>&1
left=""
while read -r f; do
    [ -n "$f" ] && [ -e "$root$f" ] && [ ! -d "$root$f" ] && left+=" $f"
done <<<"$files"
[ ! -e "$root/usr/share/doc/alarm-timer" ] || left+=" /usr/share/doc/alarm-timer"
[ -z "$left" ] || { echo "FAIL: apt-get remove left:$left"; exit 1; }
echo "ok - apt-get remove leaves no file of it behind"
echo "1 passed, 0 failed"
