#!/usr/bin/env bash
# The Windows release as a Windows user meets it, under Wine (64-bit): the installer made by
# scripts/windows.sh installs silently into a new prefix, under a window manager with a tray;
# the program started from its Start menu entry's target shows its window with its Russian
# texts, docks its tray icon whose menu answers, rings a timer's box, asks Windows to power off
# through the shutdown privilege and ExitWindowsEx, ends with «Выход» and at the session's end
# with exit code 0; the silent uninstaller leaves nothing of it. Also as Windows users expect
# it: fixed frames, Return on the focused button, the system's own open-file dialog (its title,
# the keyboard back in the window after it, and while it is open a box that rings and the
# program's end), the launch list's paths in Windows' own form; and, read from Wine's relay
# trace, what keeps the computer awake and wakes it, and the box's sound.
# Usage: tests/windows_release_check.sh SOURCE_DIR OUTPUT_DIR
src=$1 out=$2
APP_BIN=$out/none   # the program here is a Windows one, started below
LOG=$(mktemp)
source "$src/tests/e2e/lib/desktop.sh"

mkdir -p "$out"
installer=$("$src/scripts/windows.sh" "$out" 2>"$out/windows.log" | tail -n 1) ||
    { tail -n 20 "$out/windows.log"; fail "scripts/windows.sh failed"; }
[ -f "$installer" ] || fail "scripts/windows.sh named no installer: $installer"
echo "ok - scripts/windows.sh made $(basename "$installer") ($(du -k "$installer" | cut -f1) KB)"

prefix=$(mktemp -d)
# No Mono or Gecko prompts, and no desktop entries made on this machine for the Start menu.
export WINEPREFIX=$prefix WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" WINEDEBUG=-all
# Wine speaks its locale's language: Russian, as the program's users' Windows does, so that the
# system's own texts (the open-file dialog's title) are those of a Russian Windows.
ru=$(mktemp -d)
localedef -i ru_RU -f UTF-8 "$ru/ru_RU.UTF-8" >/dev/null 2>&1 ||
    fail "no Russian locale could be made (localedef; Debian: locales)"
trap 'wineserver -k 2>/dev/null; cleanup; rm -rf "$prefix" "$ru"' EXIT
start_desktop tray
wineboot -i >/dev/null 2>&1
wineserver -w

# ---- Installed silently ----
wine "$installer" /S >/dev/null 2>&1 || fail "the installer failed (exit $?)"
wineserver -w
c=$prefix/drive_c
dir="$c/Program Files/AlarmTimer"
lnk="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Будильник таймер.lnk"
# One program file, its licence and the licences of what is linked into it, beside the
# uninstaller; small.
installed=$(cd "$dir" && find . -type f | sed 's|^\./||' | sort)
[ "$(grep -ic '\.\(exe\|dll\)$' <<<"$installed")" = 2 ] && grep -qx alarm_timer.exe <<<"$installed" &&
    grep -qx uninstall.exe <<<"$installed" || fail "installed other than one program and its uninstaller: $installed"
for f in LICENSE.txt licenses/README.txt licenses/Qt-LGPL-3.txt licenses/GPL-3.txt licenses/MinGW-w64.txt \
         licenses/GCC-runtime.txt licenses/qt-third-party/{zlib,libpng,harfbuzz-ng,pcre2,doubleconversion,tinycbor}.txt; do
    grep -qxF "$f" <<<"$installed" || fail "not installed: Program Files/AlarmTimer/$f"
done
grep -q 'public domain' "$dir/LICENSE.txt" && grep -q 'GNU LESSER GENERAL PUBLIC LICENSE' "$dir/licenses/Qt-LGPL-3.txt" &&
    grep -q 'winpthreads' "$dir/licenses/MinGW-w64.txt" && grep -q 'Runtime Library Exception' "$dir/licenses/GCC-runtime.txt" ||
    fail "a licence text is not what its name says"
# Which Qt, from which source, and how to run the program with another.
qt_version=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")/\1/p' "$("$src/scripts/windows.sh" --cached-qt)/lib/cmake/Qt6/Qt6ConfigVersionImpl.cmake")
for said in "Qt $qt_version" "qt6-base=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)" "scripts/windows/qt.sh" "qt-cmake -S ."; do
    grep -qF "$said" "$dir/licenses/README.txt" || fail "licenses/README.txt does not say «$said»"
done
installer_bytes=$(stat -c %s "$installer")
installed_bytes=$(du -sb --exclude=uninstall.exe "$dir" | cut -f1)
[ "$installer_bytes" -le 4000000 ] || fail "the installer weighs $installer_bytes bytes, over 4 MB"
[ "$installed_bytes" -le $((11 * 1024 * 1024)) ] || fail "the program installs $installed_bytes bytes, over 11 MiB"
echo "ok - installed: one program file with its licences ($((installed_bytes / 1024)) KiB), from an installer of $((installer_bytes / 1000)) kB"
[ -f "$lnk" ] || fail "no Start menu entry «Будильник таймер»: $(ls "$c/ProgramData/Microsoft/Windows/Start Menu/Programs")"
# The shortcut's target, as the shell link's local path holds it.
target=$(strings "$lnk" | grep -i '^C:\\.*\\alarm_timer\.exe$' | head -1)
[[ $target == *'\Program Files\AlarmTimer\alarm_timer.exe' ]] || fail "the Start menu entry starts «$target»"
# The entry in "Apps & features".
uninstall_key() {  # the key's values; nothing when there is no such key
    wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\AlarmTimer' 2>/dev/null |
        tr -d '\r' | grep -v '^reg: Unable to find'
}
key=$(uninstall_key)
for value in DisplayName DisplayVersion Publisher DisplayIcon UninstallString QuietUninstallString EstimatedSize; do
    grep -q "^ *$value " <<<"$key" || fail "Apps & features: no $value in $key"
done
grep -q 'QuietUninstallString.*uninstall.exe" /S' <<<"$key" || fail "no silent uninstall: $key"
echo "ok - installed silently under Program Files, with a Start menu entry and an Apps & features entry"
# The box's sound event, in the Sounds tab of the person who installed it.
# Exported, as reg query writes the console's code page: the values in UTF-8, one a line.
sound_keys() {
    local key
    for key in 'HKCU\AppEvents\EventLabels\AlarmTimerElapsed' \
               'HKCU\AppEvents\Schemes\Apps\alarm_timer\AlarmTimerElapsed\.Current'; do
        rm -f "$prefix/drive_c/key.reg"
        wine reg export "$key" 'C:\key.reg' /y >/dev/null 2>&1 || continue
        iconv -f UTF-16 -t UTF-8 "$prefix/drive_c/key.reg" | tr -d '\r' | grep '^@='
    done
}
keys=$(sound_keys)
sound_file=$(wine reg query 'HKCU\AppEvents\Schemes\Apps\alarm_timer\AlarmTimerElapsed\.Current' 2>/dev/null | tr -d '\r')
grep -qx '@="Сработал будильник или таймер"' <<<"$keys" && grep -q '^@=hex(2):' <<<"$keys" &&
    grep -qF 'REG_EXPAND_SZ    %SystemRoot%\Media\Alarm01.wav' <<<"$sound_file" ||
    fail "the sound event's keys: $keys $sound_file"
echo "ok - the box's sound event is registered for the Sounds tab"
# Installed again over the installed one, as an update is: into the same folder, one entry.
wine "$installer" /S >/dev/null 2>&1 || fail "installing over the installed program failed (exit $?)"
wineserver -w
[ -f "$dir/alarm_timer.exe" ] && [ "$(uninstall_key | grep -c DisplayName)" = 1 ] ||
    fail "installed over itself: $(ls "$dir"); $(uninstall_key)"
echo "ok - installs over the installed program"

# ---- The program, from the Start menu entry's target ----
# The icon Wine docks in the tray host: the window that speaks XEmbed.
wine_tray_icon() {
    local w
    for w in $(xwininfo -root -tree | grep -o '^ *0x[0-9a-f]*'); do
        xprop -id "$w" _XEMBED_INFO 2>/dev/null | grep -q '=' && { echo $((w)); return 0; }
    done
    return 1
}
# The main window is active and has the keyboard.
in_front() { active_is "$WIN" && [ "$(xdotool getwindowfocus)" = "$WIN" ]; }
start_wine_app() {  # start_wine_app [WINEDEBUG]: sets APP, WIN and ICON
    LOCPATH=$ru LC_ALL=ru_RU.UTF-8 WINEDEBUG=${1:--all} wine "${EXE:-$target}" >"$LOG" 2>&1 & APP=$!
    pids+=("$APP")
    wait_for 60 shown || fail "no main window «БудильникТаймер»"
    WIN=$(xdo_search --onlyvisible --name '^БудильникТаймер$' | head -1)
    x11probe settle "$WIN" || fail "the window never settled"
    # The window manager activates the new window some time after it is up, and Qt closes a menu
    # open by then: the person sees the window come to the front first.
    wait_for "$T" in_front || fail "the new window never came to the front"
    wait_for "$T" wine_tray_icon || fail "no tray icon docked in the tray host"
    ICON=$(wine_tray_icon)
}
start_wine_app
echo "ok - the window «БудильникТаймер» is on screen"

# A single-line border: the window manager is told the one size (no sizing frame), and a drag
# of the frame's corner leaves the window as it was.
fixed_size() {  # fixed_size WINDOW: its minimum and maximum size hints are one size
    local hints min max
    hints=$(xprop -id "$1" WM_NORMAL_HINTS 2>/dev/null)
    min=$(sed -n 's/.*minimum size: \([0-9]* by [0-9]*\).*/\1/p' <<<"$hints")
    max=$(sed -n 's/.*maximum size: \([0-9]* by [0-9]*\).*/\1/p' <<<"$hints")
    [ -n "$min" ] && [ "$min" = "$max" ]
}
fixed_size "$WIN" || fail "the main window can be resized: $(xprop -id "$WIN" WM_NORMAL_HINTS)"
size() { xdotool getwindowgeometry "$1" | awk '/Geometry/ {print $2}'; }
before=$(size "$WIN")
eval "$(xdotool getwindowgeometry --shell "$WIN")"
step "drag the bottom right corner"
xdotool mousemove $((X + WIDTH + 2)) $((Y + HEIGHT + 2)) mousedown 1 mousemove $((X + WIDTH + 100)) $((Y + HEIGHT + 100)) mouseup 1
x11probe settle "$WIN" || fail "the window never settled after the drag"
[ "$(size "$WIN")" = "$before" ] || fail "a drag of the corner resized the window from $before to $(size "$WIN")"
echo "ok - the main window has a fixed frame: a drag of its corner leaves it $before"
focus_window "$WIN"   # the drag ended away from it
wait_for "$T" eval 'active_is "$WIN"' || fail "the window did not come back to the front after the drag"

echo "ok - the tray icon docks in the tray host"

# The program's pop-up menu on screen with the keyboard's focus: Wine maps a menu as a window
# the window manager does not manage, and gives it the focus once it is up.
menu_up() {
    local f; f=$(xdotool getwindowfocus 2>/dev/null) || return 1
    xwininfo -id "$f" 2>/dev/null | grep -q 'Override Redirect State: yes' && viewable "$f" &&
        xprop -id "$f" WM_CLASS 2>/dev/null | grep -q alarm_timer.exe
}
menu_gone() { ! menu_up; }
# wine_tray_choose "KEYS" CHECK...: a right click on the icon opens its menu, the keys choose,
# one at a time as Wine takes them (none: the menu stays open).
wine_tray_choose() {
    local keys=$1 attempt; shift
    wait_for "$T" menu_gone || fail "a menu is still up before the tray icon is clicked"
    # A window just brought back is activated by the window manager some time later, which
    # closes a menu opened meanwhile: the person clicks once it is in front.
    if shown; then
        WIN=$(xdo_search --onlyvisible --name '^БудильникТаймер$' | head -1)
        wait_for "$T" eval 'active_is "${IN_FRONT:-$WIN}"' ||
            fail "the window is not in front before the tray icon is clicked"
    fi
    # Wine's notification area (explorer.exe) takes a click after another window had the focus
    # for itself, and passes the program nothing; Windows passes every click. The person
    # clicks again.
    for attempt in 1 2 3; do
        step "right click on the tray icon $ICON (attempt $attempt)"
        xdotool mousemove --window "$ICON" 8 8 click 3
        wait_for 3 menu_up && break
        echo "# Wine's tray took the right click; again" >&2
    done
    menu_up || fail "a right click on the tray icon opened no menu that took the keyboard" \
        "(focus: $(xdotool getwindowfocus 2>&1), $(xwininfo -id "$(xdotool getwindowfocus)" 2>&1 | grep -E 'Map State|Override|xwininfo: Window id' | tr -s ' \n' ' '))"
    step "keys $keys"
    # shellcheck disable=SC2086
    [ -z "$keys" ] || xdotool key --delay 150 $keys
    wait_for "$T" "$@" || fail "the tray menu did not do: $* (keys: $keys)"
}
# A double click on the icon brings the window back.
icon_double_click() {
    step "double click on the tray icon"
    xdotool mousemove --window "$ICON" 8 8 click --repeat 2 --delay 80 1
    wait_for "$T" shown || fail "a double click on the tray icon did not bring the window back"
}
# answer_box STEP: the timer's box comes with the focus, and Return closes it.
answer_box() {
    wait_for "$T" box_shown || fail "$1: the timer rang no box"
    BOX=$(box)
    close_box "$1"
}

# The Windows style walks the disabled entries too: «Свернуть» is the fourth.
wine_tray_choose "Down Down Down Down Return" hidden
# With no window of the program's on screen, Wine gives its menu no keyboard (Windows does): the
# window comes back with a double click on the icon, as Windows users mostly do.
icon_double_click
echo "ok - the tray menu's «Свернуть» hides the window, a double click on the icon brings it back"

# Closed as the title bar's close button does: into the tray; the double click brings it back.
x11probe close "$WIN"
wait_for "$T" hidden || fail "closing the window did not put it in the tray"
icon_double_click
echo "ok - closing the window puts it in the tray"

# «Поверх окон» (the window menu's first entry) keeps the window above the others; off again.
above() { xprop -id "$WIN" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_ABOVE; }
WIN=$(xdo_search --onlyvisible --name '^БудильникТаймер$' | head -1)
x11probe settle "$WIN" || fail "the window never settled"
wait_for "$T" eval 'active_is "$WIN"' || fail "the window is not in front"
# A pop-up of the program's on screen (Wine maps one as a window the window manager does not
# manage); the window's own menus leave the keyboard with the window, which passes it on.
popup_up() {
    local w info
    for w in $(xdotool search --classname '^alarm_timer\.exe$' 2>/dev/null); do
        info=$(xwininfo -id "$w" 2>/dev/null) || continue
        grep -q 'Override Redirect State: yes' <<<"$info" && grep -q 'Map State: IsViewable' <<<"$info" &&
            [ "$(awk '/Width:/ {print $2}' <<<"$info")" -gt 8 ] && return 0
    done
    return 1
}
# wine_window_menu "KEYS": the menu «Основа» opened with a click, the keys pressed once it is up.
wine_window_menu() {
    wait_for "$T" eval '! popup_up' || fail "a menu is still up before «Основа» is clicked"
    click_on "menu:Основа"
    wait_for "$T" popup_up || fail "«Основа» opened no menu"
    step "keys $1"
    # shellcheck disable=SC2086
    xdotool key --delay 150 $1
    wait_for "$T" eval '! popup_up' || fail "the menu «Основа» did not close on: $1"
}
wine_window_menu "Down Return"
wait_for "$T" above || fail "«Поверх окон» did not keep the window above: $(xprop -id "$WIN" _NET_WM_STATE)"
wine_window_menu "Down Return"
wait_for "$T" eval '! above' || fail "«Поверх окон» off left the window above"
echo "ok - «Поверх окон» keeps the window above the others, and lets it go"

# The thanks window, from the menu bar's «О программе».
thanks() { xdo_search --onlyvisible --name '^"Сказать спасибо"$' | head -1; }
click_on "menu:О программе"
wait_for "$T" eval '[ -n "$(thanks)" ]' || fail "«О программе» showed no thanks window"
fixed_size "$(thanks)" || fail "the thanks window can be resized: $(xprop -id "$(thanks)" WM_NORMAL_HINTS)"
x11probe close "$(thanks)"
wait_for "$T" eval '[ -z "$(thanks)" ]' || fail "the thanks window did not close"
echo "ok - «О программе» shows the thanks window, with a fixed frame"

# Return presses the button that has the focus: «О программе» focused (pressed, and released
# away from it, which clicks nothing), then Return.
control Button3
focus_window "$WIN"
xdotool mousemove --window "$WIN" "${AT[0]}" "${AT[1]}" mousedown 1 mousemove --window "$WIN" 5 5 mouseup 1
[ -z "$(thanks)" ] || fail "a press released away from «О программе» clicked it"
xdotool key Return
wait_for "$T" eval '[ -n "$(thanks)" ]' || fail "Return on the focused «О программе» did nothing"
x11probe close "$(thanks)"
wait_for "$T" eval '[ -z "$(thanks)" ]' || fail "the thanks window did not close"
echo "ok - Return presses the focused button"

# The open-file dialog of «+»: the system's own, titled as the system titles it; once it has
# closed, with Open or with Cancel, the keyboard is back in the window (Return on the focused «+»
# opens it again). The path as Windows writes it; the same file again is found in the list.
mkdir -p "$c/users/Public"
echo note >"$c/users/Public/note.txt"
WIN=$(xdo_search --onlyvisible --name '^БудильникТаймер$' | head -1)
focus_window "$WIN"
show_tab Таймер
keyboard_back() {  # keyboard_back STEP
    wait_for "$T" in_front || fail "$1: no window of the program has the keyboard" \
        "(focus: $(xdotool getwindowfocus 2>&1), active: $(xdotool getactivewindow 2>&1), window: $WIN)"
}
add_file() {  # add_file PATH-AS-TYPED
    open_file_dialog
    DIALOG_TITLE=$(xdotool getwindowname "$MENU")
    choose_file "$1"
}
add_file 'C:\users\Public\note.txt'
keyboard_back "after Open in the open-file dialog"
[ "$DIALOG_TITLE" = Открыть ] || fail "the open-file dialog is titled «$DIALOG_TITLE», not «Открыть»"
step "Return on the focused «+»"
before=$(app_windows)
xdotool key Return
wait_for "$T" new_window "$before" || fail "Return on the focused «+» opened no dialog: the keys went elsewhere"
wait_for "$T" active_is "$MENU" || fail "the open-file dialog does not have the focus"
x11probe settle "$MENU" || fail "the open-file dialog never settled"
xdotool key Escape
wait_for "$T" eval '! viewable '"$MENU" || fail "Escape did not cancel the open-file dialog"
keyboard_back "after Cancel in the open-file dialog"
echo "ok - after the open-file dialog closes, with Open or with Cancel, the keyboard is back in the window"
# The list's text, copied as a person copies it.
click_on ComboBox2
xdotool key ctrl+a ctrl+c
wait_for "$T" eval '[ "$(x11probe clipboard)" = "C:\\users\\Public\\note.txt" ]' ||
    fail "the launch list shows «$(x11probe clipboard)»"
echo "ok - the open-file dialog is titled «$DIALOG_TITLE», and the list shows C:\users\Public\note.txt"
add_file 'C:\users\Public\note.txt'
wait_for "$T" box_shown || fail "the same file again was not found in the list"
BOX=$(box)
close_box "the duplicate's message"
keyboard_back "after the duplicate's message"
click_on ComboBox2
xdotool key ctrl+a ctrl+c
[ "$(x11probe clipboard)" = 'C:\users\Public\note.txt' ] || fail "after the duplicate the list shows «$(x11probe clipboard)»"
echo "ok - the same file again is found in the list"


# A timer of two seconds rings its box, as a person sets it.
WIN=$(xdo_search --onlyvisible --name '^БудильникТаймер$' | head -1)
x11probe settle "$WIN" || fail "the window never settled"
timer_message_on
arm_timer 2
wait_for "$T" box_shown || fail "the timer rang no box"
fixed_size "$(box)" || fail "the box can be resized: $(xprop -id "$(box)" WM_NORMAL_HINTS)"
answer_box "a timer of two seconds"
echo "ok - a timer of two seconds rings its box, with a fixed frame, and Return closes it"

wine_tray_choose "Up Return" app_gone     # «Выход», the last entry
wait_app_exit
[ "$RC" = 0 ] || fail "Выход: exit code $RC"
echo "ok - «Выход» ends the program with exit code 0"

# ---- The power action, through the shutdown privilege and ExitWindowsEx ----
# Wine's relay trace shows those Windows calls with their arguments, and no others.
wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ /f \
    /d 'advapi32.OpenProcessToken;advapi32.LookupPrivilegeValueW;advapi32.AdjustTokenPrivileges;user32.ExitWindowsEx;SetThreadExecutionState;SetWaitableTimer;CancelWaitableTimer;PlaySoundW' >/dev/null 2>&1
cxx=$(command -v x86_64-w64-mingw32-g++-posix || command -v x86_64-w64-mingw32-g++)
device_change=$prefix/device_change.exe
"$cxx" -O1 -municode -static "$src/tests/wine/device_change.cpp" -luser32 -o "$device_change" ||
    fail "tests/wine/device_change.cpp did not build"
start_wine_app +relay
timer_message_on
# Asleep in the tray: with the window hidden the tick sleeps on a waitable timer until the timer
# is due, and the box still comes. (Last before the power action in this start: under Wine the
# tray menu then got no keyboard in 2 of 5 runs; whether Windows does the same is not known here.)
arm_timer 10
wine_tray_choose "Down Down Down Down Return" hidden
no_box || fail "the box came before the window was in the tray: a longer timer is needed here"
# A device comes or goes while the box rings (headphones plugged in): the loop is started again,
# on the default device of now.
wait_for "$T" box_shown || fail "hidden in the tray: the timer rang no box"
alias_plays() { grep -acE 'Call [A-Za-z0-9_]+\.PlaySoundW\([0-9a-f]*[1-9a-f][0-9a-f]*,00000000,0001008b\)' "$LOG"; }
wait_for "$T" eval '[ "$(alias_plays)" -ge 1 ]' || fail "the box's sound was not started"
WINEDEBUG=-all wine "$device_change" || fail "the device change could not be told"
wait_for "$T" eval '[ "$(alias_plays)" = 2 ]' ||
    fail "a device change while the box rings played its sound $(alias_plays) times, not once again"
answer_box "hidden in the tray"
[ "$(alias_plays)" = 2 ] || fail "one device change played the box's sound $(alias_plays) times, not once again"
icon_double_click
echo "ok - hidden in the tray, a timer of ten seconds still rings its box; a device change while it rings starts its sound again"

# Awake for the timer, woken for it, and heard: what Wine cannot show (a sleep, a wake-up, a
# sound) is read from the calls the program made, in order. The sound is named by its alias
# (SND_ALIAS | SND_APPLICATION, looping, asynchronous, no default beep: 0x1008b); the trace
# shows the name's address only.
awake_calls() {
    grep -aE 'Call [A-Za-z0-9_]+\.(SetThreadExecutionState|SetWaitableTimer|CancelWaitableTimer|PlaySoundW)\(' "$LOG" |
        sed -E 's/^[0-9a-f]+://; s/ ret=.*//; s/^Call [A-Za-z0-9_]+\.//'
}
seen=$(awake_calls | sed -E 's/^(SetWaitableTimer)\([0-9a-f]+,[0-9a-f]+,([0-9a-f]+),([0-9a-f]+),([0-9a-f]+),[0-9a-f]*([0-9a-f]{8})\)/\1 period \2 routine \3 \4 resume \5/; s/^(CancelWaitableTimer)\(.*/\1/; s/^PlaySoundW\(0*[1-9a-f][0-9a-f]*,([0-9a-f]+),([0-9a-f]+)\)/PlaySoundW name \1 \2/' | uniq)
expected='SetThreadExecutionState(80000001)
SetWaitableTimer period 00000000 routine 00000000 00000000 resume 00000001
CancelWaitableTimer
PlaySoundW name 00000000 0001008b'
[ "$(head -n 4 <<<"$seen")" = "$expected" ] || fail "arming, the wake timer and the box's sound made:
$seen
expected first:
$expected"
tail -n 2 <<<"$seen" | grep -qx 'PlaySoundW(00000000,00000000,00000000)' &&
    [ "$(tail -n 1 <<<"$seen")" = "SetThreadExecutionState(80000000)" ] ||
    fail "the answer and the end of the completion made: $(tail -n 3 <<<"$seen")"
# (The moment the timer holds is checked by windows_under_wine, through NtQueryTimer.)
echo "ok - kept awake from the Start (ES_CONTINUOUS | ES_SYSTEM_REQUIRED), a wake timer with resume, cancelled at the completion, the box's sound by its alias, looping, stopped at the answer, and let go (ES_CONTINUOUS)"

WIN=$(xdo_search --onlyvisible --name '^БудильникТаймер$' | head -1)
x11probe settle "$WIN" || fail "the window never settled"
# The timer's action list: its fourth item is «выключить компьютер» (its option ticks itself).
focus_window "$WIN"
# (The native style draws its check marks elsewhere than the tests' reading of a mark looks:
# the power action's calls below show that both were taken.)
show_tab Таймер
click_on ComboBox1
xdotool key --delay 150 Down Down Down Down
click_on CheckBox1   # the message option off: the action comes at once
arm_timer 3   # long enough for its lamp to be seen lit before the session ends
# The power action opens the process's token for TOKEN_ADJUST_PRIVILEGES (0x20) alone; other
# openings only read it (Qt's file engine does, to learn the user, at a moment of its own).
calls() { grep -aE 'Call (advapi32|user32)\.(OpenProcessToken\([0-9a-f]+,00000020,|LookupPrivilegeValueW|AdjustTokenPrivileges|ExitWindowsEx)' "$LOG" |
          sed -E 's/^[0-9a-f]+://; s/ ret=.*//'; }
wait_for "$T" eval 'calls | grep -q ExitWindowsEx' || fail "no ExitWindowsEx: $(calls)"
order=$(calls | sed -E 's/^Call [a-z0-9]+\.([A-Za-z]+)\(.*/\1/' | tr '\n' ' ')
[ "$order" = "OpenProcessToken LookupPrivilegeValueW AdjustTokenPrivileges ExitWindowsEx " ] ||
    fail "the power action's calls: $order"
calls | grep -q 'LookupPrivilegeValueW(00000000,[0-9a-f]* L"SeShutdownPrivilege"' ||
    fail "not the shutdown privilege: $(calls | grep LookupPrivilege)"
# EWX_POWEROFF (8), never EWX_FORCE.
calls | grep -q 'ExitWindowsEx(00000008,00000000)' || fail "ExitWindowsEx flags: $(calls | grep ExitWindowsEx)"
echo "ok - «выключить компьютер»: the shutdown privilege, then ExitWindowsEx(EWX_POWEROFF, 0)"
# Wine then ends its session as Windows would before powering off: the program is asked, agrees,
# and is ended once it has answered (Wine kills what is left, as Windows does).
wait_app_exit
echo "ok - the session ended by the power action ends the program (exit code $RC)"
wineserver -w

# ---- While the open-file dialog is open ----
# A clock comes due: its box rings over the dialog and is answered; the window the dialog belongs
# to still takes nothing (with the dialog moved off it, a click on «+» opens no second dialog),
# the dialog answers again, and once it is cancelled the keyboard is back in the window. Then the
# program's end from the tray takes an open dialog with it, and the program ends.
start_wine_app
timer_message_on
arm_timer 5
open_file_dialog
DIALOG=$MENU
wait_for "$T" box_shown || fail "the timer rang no box while the open-file dialog was open"
answer_box "the box over the open-file dialog"
viewable "$DIALOG" || fail "answering the box closed the open-file dialog"
step "move the open-file dialog off the window"
eval "$(xdotool getwindowgeometry --shell "$WIN")"
xdotool windowmove "$DIALOG" $((X + WIDTH + 20)) "$Y"
x11probe settle "$DIALOG" || fail "the open-file dialog never settled after the move"
[ "$(xdotool getwindowgeometry --shell "$DIALOG" | sed -n 's/^X=//p')" -gt $((X + WIDTH)) ] ||
    fail "the open-file dialog could not be moved off the window: $(xdotool getwindowgeometry "$DIALOG")"
before=$(app_windows)
click_over_box Button6
! wait_for 3 new_window "$before" || fail "with the open-file dialog open, «+» opened another one after the box"
wait_for "$T" active_is "$DIALOG" || fail "the open-file dialog did not get the focus back after the box"
xdotool key Escape
wait_for "$T" eval '! viewable '"$DIALOG" || fail "Escape did not cancel the open-file dialog"
keyboard_back "after the box and then Cancel in the open-file dialog"
echo "ok - a box that rings while the open-file dialog is open leaves the window blocked under it, and the keyboard comes back after it"
open_file_dialog
IN_FRONT=$MENU wine_tray_choose "Up Return" app_gone     # «Выход»
wait_app_exit
[ "$RC" = 0 ] || fail "Выход with the open-file dialog open: exit code $RC"
echo "ok - «Выход» from the tray with the open-file dialog open ends the program with exit code 0"
wineserver -w

# ---- The session's end, with a completion's box open ----
start_wine_app
timer_message_on
arm_timer 1
wait_for "$T" box_shown || fail "the timer rang no box"
step "the session ends"
WINEDEBUG=-all wineboot --end-session >/dev/null 2>&1 || fail "the program kept the session from ending"
wait_app_exit
echo "ok - the session's end with a box open: the program agrees and ends (exit code $RC)"
wineserver -w

# ---- At each display scale ----
# Windows' 100 to 200 % (LogPixels 96 to 192): the window's words as OCR reads them back (at
# six zooms, a word read right at any one counts), and at 150 %, the most common on laptops,
# the thanks window's, a box's and the tray menu's too. ZOOM scales where the clicks aim.
set_scale() {  # set_scale PER-CENT
    local dpi=$(($1 * 96 / 100)) key
    for key in 'HKCU\Control Panel\Desktop' 'HKCU\Software\Wine\Fonts'; do
        wine reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 ||
            fail "LogPixels $dpi could not be set"
    done
    wineserver -w
    ZOOM=$1
}
ocr_words() {  # ocr_words WINDOW: the words OCR reads in the window's picture, one a line
    local z method
    for z in 250 300 350 400 500 600; do
        x11probe shot "$1" "$out/ocr.png" $((z * 100 / ZOOM)) || return 1
        # Otsu's threshold over the whole picture, and Leptonica's by tiles for a window of
        # several background colours (the thanks window's).
        for method in 0 1; do
            # One thread: tesseract's OpenMP threads spin, and on a busy machine ran for minutes.
            OMP_THREAD_LIMIT=1 tesseract "$out/ocr.png" - -l rus --psm 11 -c thresholding_method=$method 2>/dev/null
        done
    done | tr -s ' \t' '\n\n' | sort -u
}
expect_words() {  # expect_words WHAT WINDOW WORD...: OCR reads every WORD in the window
    local what=$1 win=$2 words w missing=(); shift 2
    x11probe settle "$win" || fail "at $ZOOM %, $what never settled"
    words=$(ocr_words "$win")
    for w in "$@"; do grep -qxF -- "$w" <<<"$words" || missing+=("$w"); done
    [ ${#missing[@]} = 0 ] || { x11probe shot "$win" "$out/scale-$ZOOM.png";
        fail "at $ZOOM %, OCR did not read in $what: ${missing[*]} (it read: $(tr '\n' ' ' <<<"$words"); the picture: $out/scale-$ZOOM.png)"; }
}
main_words=(Основа программе Будильник Таймер Часы: Минуты: Секунды: Установлен Осталось: Запустить
            Остановить Вывести сообщение Готово! Открыть файлы запустить программы нехорошее действия)
# Even letters: in a caption, the blank columns between letters (tests/e2e/helpers/glyph_gaps.cpp)
# differ by no more than at 100 % scaled, in whole pixels (one pixel there: one up to 150 %, two
# from 175 %). Placed apart from the advances of the glyphs drawn, letters crowded or fell apart
# («Ус та новлен», «Запус тить»). A caption's word space and the gap before its colon are the
# font's own, and left out. Each row: CONTROL, its words, whether it ends in a colon.
gap_captions=("Label10 2 colon" "Label14 1 colon" "Label2 1 colon" "Button1 1 -" "Button5 1 -")
declare -A spread_at_100=()
letter_gaps() {  # letter_gaps PICTURE CONTROL WORDS COLON: the gaps between the caption's letters
    local rect gaps i j widest
    control "$2"
    if [[ $2 == Button* ]]; then   # inside the button's frame and focus rectangle
        rect="$((AT[2] + 8 * ZOOM / 100)) $((AT[3] + 5 * ZOOM / 100)) $((AT[4] - 16 * ZOOM / 100)) $((AT[5] - 10 * ZOOM / 100))"
    else                           # the label, grown with its text
        rect="${AT[2]} ${AT[3]} $((AT[4] + 4 * ZOOM / 100)) ${AT[5]}"
    fi
    # shellcheck disable=SC2086
    read -r -a gaps <<<"$("$GLYPH_GAPS" "$1" $rect)"
    gaps=("${gaps[@]:1}")
    [ "$4" = colon ] && unset 'gaps[-1]'
    for ((i = 1; i < $3; ++i)); do   # the word spaces: the widest gaps
        widest=0
        for j in "${!gaps[@]}"; do [ "${gaps[j]}" -gt "${gaps[widest]}" ] && widest=$j; done
        unset "gaps[widest]"; gaps=("${gaps[@]}")
    done
    echo "${gaps[*]}"
}
even_letters() {  # even_letters WINDOW: fails where a caption's letters sit unevenly
    local row name words colon gaps min max allowed
    x11probe shot "$1" "$out/gaps-$ZOOM.png" || fail "at $ZOOM %, no picture of the window"
    for row in "${gap_captions[@]}"; do
        read -r name words colon <<<"$row"
        gaps=$(letter_gaps "$out/gaps-$ZOOM.png" "$name" "$words" "$colon")
        [ "$(wc -w <<<"$gaps")" -ge 3 ] || fail "at $ZOOM %, $name: no letters measured (gaps: $gaps)"
        min=$(tr ' ' '\n' <<<"$gaps" | sort -n | head -1)
        max=$(tr ' ' '\n' <<<"$gaps" | sort -n | tail -1)
        [ "$ZOOM" = 100 ] && spread_at_100[$name]=$((max - min))
        allowed=$(((${spread_at_100[$name]:-1} * ZOOM + 25) / 100))
        [ "$allowed" -ge 1 ] || allowed=1
        [ $((max - min)) -le "$allowed" ] || fail "at $ZOOM %, the letters of $name sit unevenly: gaps $gaps" \
            "(${min} to ${max} pixels; at 100 % they differ by ${spread_at_100[$name]:-?}; the picture: $out/gaps-$ZOOM.png)"
        echo "# at $ZOOM %, $name: letter gaps $gaps" >&2
    done
}
for scale in 100 125 150 175 200; do
    set_scale "$scale"
    start_wine_app
    expect_words "the main window" "$WIN" "${main_words[@]}"
    even_letters "$WIN"
    if [ "$scale" = 150 ]; then
        click_on "menu:О программе"
        wait_for "$T" eval '[ -n "$(thanks)" ]' || fail "at 150 %, «О программе» showed no thanks window"
        expect_words "the thanks window" "$(thanks)" вам помогла помочь разработке новых, помогите Автор счета для программы
        x11probe close "$(thanks)"
        wait_for "$T" eval '[ -z "$(thanks)" ]' || fail "the thanks window did not close"
        focus_window "$WIN"
        wine_tray_choose "" menu_up
        expect_words "the tray menu" "$(xdotool getwindowfocus)" Остановить таймер будильник Показать Свернуть программе Выход
        xdotool key Escape
        wait_for "$T" menu_gone || fail "Escape did not close the tray menu"
        timer_message_on
        arm_timer 1
        wait_for "$T" box_shown || fail "at 150 %, the timer rang no box"
        expect_words "the timer's box" "$(box)" Готово!
        answer_box "the box at 150 %"
    fi
    wine_tray_choose "Up Return" app_gone
    wait_app_exit
    [ "$RC" = 0 ] || fail "Выход at $scale %: exit code $RC"
    wineserver -w
    also=""; [ "$scale" = 150 ] && also=", and the thanks window's, the tray menu's and a box's"
    echo "ok - at $scale %, OCR reads the window's words right$also, and the letters of its captions sit evenly"
done
set_scale 100

# ---- The portable zip: the same program and licences, run from a folder of the person's ----
zip_file=$(ls "$out"/alarm-timer-*-windows-x64.zip)
[ "$(unzip -Z1 "$zip_file" | grep -v '/$' | sed 's|^AlarmTimer/||' | sort)" = "$(grep -vx uninstall.exe <<<"$installed")" ] ||
    fail "the portable zip holds other files than the installed ones: $(unzip -Z1 "$zip_file")"
mkdir -p "$c/users/Public/Portable"
unzip -q "$zip_file" -d "$c/users/Public/Portable"
EXE='C:\users\Public\Portable\AlarmTimer\alarm_timer.exe' start_wine_app
wine_tray_choose "Up Return" app_gone
wait_app_exit
[ "$RC" = 0 ] || fail "the portable program's «Выход»: exit code $RC"
wineserver -w
rm -rf "$c/users/Public/Portable"
echo "ok - the portable zip holds the installed files but the uninstaller, and runs from any folder"

# ---- Uninstalled silently: nothing of the program is left ----
WINEDEBUG=-all wine "C:\\Program Files\\AlarmTimer\\uninstall.exe" /S >/dev/null 2>&1 || fail "the uninstaller failed"
wineserver -w
[ ! -e "$dir" ] || fail "left after uninstalling: $(find "$dir")"
[ ! -e "$lnk" ] || fail "the Start menu entry is left after uninstalling"
[ -z "$(uninstall_key)" ] || fail "the Apps & features entry is left after uninstalling"
[ -z "$(sound_keys)" ] || fail "the sound event's keys are left after uninstalling: $(sound_keys)"
echo "ok - the silent uninstaller leaves nothing of the program"
echo "1 passed, 0 failed"
