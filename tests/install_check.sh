#!/usr/bin/env bash
# Installs into a temporary prefix, validates the desktop entry and metainfo,
# and starts the installed program on a private X server.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/alarm_timer share/applications/org.example.AlarmTimer.desktop \
         share/metainfo/org.example.AlarmTimer.metainfo.xml \
         share/icons/hicolor/64x64/apps/org.example.AlarmTimer.png; do
    [ -e "$prefix/$f" ] || { echo "FAIL: $f not installed"; exit 1; }
done
echo "ok - files installed"
desktop-file-validate "$prefix/share/applications/org.example.AlarmTimer.desktop"
echo "ok - desktop entry valid"
# Valid, but for the issues resources/linux/metainfo-allowed-issues allows by tag (made infos,
# which appstreamcli shows and passes); a tag this appstreamcli does not know, it cannot report.
metainfo=$prefix/share/metainfo/org.example.AlarmTimer.metainfo.xml
allowed=()
for tag in $(grep -v '^#' "$(dirname "$0")/../resources/linux/metainfo-allowed-issues"); do
    said=$(appstreamcli validate --no-net --override="$tag=info" "$metainfo" 2>&1 || true)
    [[ $said == *"'$tag' is not recognized"* ]] || allowed+=(--override="$tag=info")
done
said=$(appstreamcli validate --no-net ${allowed[@]+"${allowed[@]}"} "$metainfo" 2>&1) ||
    { echo "$said"; echo "FAIL: the metainfo is not valid to $(appstreamcli --version)"; exit 1; }
echo "ok - metainfo valid to $(appstreamcli --version)${allowed[*]:+, with ${allowed[*]}}"

# The installed program starts and shows its window; SIGTERM ends it with exit code 0.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    "$1" & app=$!
    for _ in $(seq 300); do
        xdotool search --onlyvisible --name "^БудильникТаймер$" >/dev/null 2>&1 && break
        sleep 0.1
    done
    xdotool search --onlyvisible --name "^БудильникТаймер$" >/dev/null || { kill $app; exit 1; }
    kill -TERM $app
    wait $app' _ "$prefix/bin/alarm_timer" || { echo "FAIL: installed program"; exit 1; }
echo "ok - installed program starts and ends cleanly"
echo "1 passed, 0 failed"
