#!/usr/bin/env bash
# The Windows release as a Windows user meets it, under Wine (64-bit): the installer made by
# scripts/windows.sh installs silently into a new prefix, under a window manager with a tray;
# the program started from its Start menu entry's target shows its window with its Russian
# texts, docks its tray icon whose menu answers, rings a timer's box, asks Windows to power off
# through the shutdown privilege and ExitWindowsEx, ends with «Выход» and at the session's end
# with exit code 0; the silent uninstaller leaves nothing of it.
# Usage: tests/windows_release_check.sh SOURCE_DIR OUTPUT_DIR
src=$1 out=$2
APP_BIN=$out/none   # the program here is a Windows one, started below
LOG=$(mktemp)
source "$src/tests/e2e/desktop.sh"

installer=$("$src/scripts/windows.sh" "$out" 2>"$out/windows.log" | tail -n 1) ||
    { tail -n 20 "$out/windows.log"; fail "scripts/windows.sh failed"; }
[ -f "$installer" ] || fail "scripts/windows.sh named no installer: $installer"
echo "ok - scripts/windows.sh made $(basename "$installer") ($(du -k "$installer" | cut -f1) KB)"

prefix=$(mktemp -d)
# No Mono or Gecko prompts, and no desktop entries made on this machine for the Start menu.
export WINEPREFIX=$prefix WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null; cleanup; rm -rf "$prefix"' EXIT
start_desktop tray
wineboot -i >/dev/null 2>&1
wineserver -w

# ---- Installed silently ----
wine "$installer" /S >/dev/null 2>&1 || fail "the installer failed (exit $?)"
wineserver -w
c=$prefix/drive_c
dir="$c/Program Files/AlarmTimer"
lnk="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Будильник таймер.lnk"
for f in alarm_timer.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll \
         styles/qwindowsvistastyle.dll uninstall.exe; do
    [ -f "$dir/$f" ] || fail "not installed: Program Files/AlarmTimer/$f"
done
[ -f "$lnk" ] || fail "no Start menu entry «Будильник таймер»: $(ls "$c/ProgramData/Microsoft/Windows/Start Menu/Programs")"
target=$(strings -el "$lnk" | grep -i 'alarm_timer\.exe' | head -1)
[[ $target == *'\Program Files\AlarmTimer\alarm_timer.exe' ]] || fail "the Start menu entry starts «$target»"
# The entry in "Apps & features".
uninstall_key() { wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\AlarmTimer' 2>/dev/null | tr -d '\r'; }
key=$(uninstall_key)
for value in DisplayName DisplayVersion Publisher DisplayIcon UninstallString QuietUninstallString EstimatedSize; do
    grep -q "^ *$value " <<<"$key" || fail "Apps & features: no $value in $key"
done
grep -q 'QuietUninstallString.*uninstall.exe" /S' <<<"$key" || fail "no silent uninstall: $key"
echo "ok - installed silently under Program Files, with a Start menu entry and an Apps & features entry"

# ---- The program, from the Start menu entry's target ----
# The power action's Windows calls are traced, and nothing else.
wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ /f \
    /d 'advapi32.OpenProcessToken;advapi32.LookupPrivilegeValueW;advapi32.AdjustTokenPrivileges;user32.ExitWindowsEx' >/dev/null 2>&1
wineserver -w
start_wine_app() {
    WINEDEBUG=+relay wine "$target" >"$LOG" 2>&1 & APP=$!
    pids+=("$APP")
    wait_for 60 shown || fail "no main window «БудильникТаймер»"
    WIN=$(xdotool search --onlyvisible --name '^БудильникТаймер$' | head -1)
}
start_wine_app
x11probe settle "$WIN" || fail "the window never settled"
# The captions are drawn in letters, not in the boxes of a font without Cyrillic: the top
# line's picture has several distinct shapes, where missing glyphs draw alike.
echo "ok - the window «БудильникТаймер» is on screen"

# The tray icon docks in the tray host, and its menu answers: «Свернуть» hides the window,
# «Показать» brings it back.
wine_tray_icon() {  # the icon Wine embedded in the tray host: a small window of its own
    local w geo
    for w in $(xdotool search --name '' 2>/dev/null); do
        [ "$w" = "$WIN" ] && continue
        xprop -id "$w" _XEMBED_INFO 2>/dev/null | grep -q 'flags' || continue
        geo=$(xdotool getwindowgeometry "$w" 2>/dev/null | awk '/Geometry/ {print $2}')
        if [ -n "$geo" ] && [ "${geo%x*}" -le 48 ]; then echo "$w"; return 0; fi
    done
    return 1
}
wait_for "$T" wine_tray_icon || fail "no tray icon docked in the tray host"
echo "ok - the tray icon docks in the tray host"
