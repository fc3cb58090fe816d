#!/usr/bin/env bash
# What a blind person hears of the window with the real screen reader: Orca on the test's own
# accessibility bus, its braille off, writing each thing it would speak to its debug file. The
# window is walked with the keyboard alone, and after each step Orca must have said the step's
# words: the time fields' values after Up, Down and typing (what the guards leave), the lists'
# names and the action list's items after Down and Up, and the page's name after the keys that
# switch pages, from the pages, the tab row and the buttons beside them.
APP_BIN=$1
LOG=$(mktemp)
source "$(dirname "$0")/lib/desktop.sh"

start_desktop
"${A11Y_BUS_LAUNCHER:-/usr/libexec/at-spi-bus-launcher}" >/dev/null 2>&1 & pids+=($!)
a11y_bus() { dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
             org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus | grep -q 'boolean true'; }
wait_for "$T" a11y_bus || fail "no accessibility bus"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"

# Orca's words differ between its versions: every step below gives Orca 43's words, then those
# of a later version where they are not the same; say picks the words of the Orca that runs.
orca_version=$(orca --version 2>/dev/null | grep -oE '[0-9]+' | head -n 1)
[ -n "$orca_version" ] || fail "orca --version said no version: $(orca --version 2>&1 | head -n 1)"
[ "$orca_version" -ge 43 ] || fail "no words are known for Orca $orca_version"
say() {  # say WORDS-43 [WORDS-48]: the words of the Orca that runs (Orca 48's and later's where given)
    if [ "$orca_version" -ge 48 ] && [ -n "${2:-}" ]; then echo "$2"; else echo "$1"; fi
}

# Orca with settings of its own (none saved: a new person's defaults), started before the
# program as on a desktop where it runs at login: it turns the desktop's accessibility on, and
# the program's Qt follows that, told nothing. Orca writes its debug file a block at a time,
# but a terminal a line at a time: the file is the terminal of script(1), which keeps all
# that comes through it. Its speech stays on: with speech off Orca still writes what it says of
# the object with the focus, but leaves out everything it says as a message (a list's new item
# among them), and a test would hear less than a person does. With no speech server to be had it
# only writes. Orca refuses to start beside another of the same user's.
orca_home=$(mktemp -d)
SPOKEN=$orca_home/orca-debug.txt
touch "$SPOKEN"
keep_log orca "$SPOKEN"
other_orca() { pgrep -u "$(id -u)" -x orca; }
# Another's on the same machine (a second test tree, a fresh Debian in a chroot: the user's
# processes are seen across them) is waited out: its test ends within minutes.
wait_for 300 eval '! other_orca' || fail "another Orca runs for this user: $(other_orca)"
# Only Orca is ended at the end: script(1) then reaps it and ends, and no ended Orca is left
# over for the next one to see.
HOME=$orca_home XDG_CONFIG_HOME=$orca_home/config XDG_DATA_HOME=$orca_home/data GSETTINGS_BACKEND=memory \
    script -qfec "echo \$\$ >'$orca_home/pid'; exec orca --disable braille --debug-file /dev/tty" \
    "$SPOKEN" </dev/null >/dev/null 2>&1 &
wait_for "$T" test -s "$orca_home/pid" || fail "Orca was not started"
pids+=("$(cat "$orca_home/pid")")
started=$(say "ORCA: Starting registry" "ORCA: Starting Atspi main event loop")
wait_for "$T" grep -q "$started" "$SPOKEN" || fail "Orca did not start: $(tail -n 5 "$SPOKEN")"

# What Orca said, one utterance a line, without its closing full stop.
utterances() { grep -a -o "SPEECH OUTPUT: '[^']*'" "$SPOKEN" | sed "s/^SPEECH OUTPUT: '//; s/'\$//; s/[. ]*\$//"; }
said_since() { utterances | tail -n +$(($1 + 1)); }
# heard_since N WORDS: since utterance N Orca said WORDS, whole; WORDS of several utterances
# ("~" between them) were said in their order.
heard_since() {
    local part line rest parts
    rest=$(said_since "$1")
    IFS='~' read -ra parts <<<"$2"
    for part in "${parts[@]}"; do
        line=$(grep -nxF -- "$part" <<<"$rest" | head -n 1 | cut -d: -f1) || true
        [ -n "$line" ] || return 1
        rest=$(tail -n +"$((line + 1))" <<<"$rest")
    done
}

start_app
# A window manager may leave a new window behind on a busy machine (xfwm4 once did, beside
# Orca, for the whole wait); a person then clicks it to the front, as the test does here.
if ! wait_for 10 eval 'active_is "$WIN"'; then
    step "the new window left behind: activated"
    xdotool windowactivate "$WIN" 2>/dev/null || true
fi
wait_for "$T" eval 'active_is "$WIN"' || fail "the window never came to the front"
first=$(say "Запустить push button" "Запустить button")
wait_for "$T" heard_since 0 "$first" ||
    fail "Orca did not announce the window and its first control: $(said_since 0 | tr '\n' '|')"

# hear KEYS WORDS: KEYS pressed in the window, and Orca says WORDS (whole utterances) after.
# Orca 48 keeps what it generated for an object for up to 2 s (it logs each clearing), and a
# value changed within that is said as it was before: each key waits for a clearing first.
cleared_since() { tail -n +"$1" "$SPOKEN" | grep -aq "GENERATOR: Clearing cache"; }
press() {
    local key mark
    if [ "$orca_version" -lt 48 ]; then
        # shellcheck disable=SC2086
        xdotool key --delay 100 $1
        return
    fi
    for key in $1; do
        mark=$(wc -l <"$SPOKEN")
        wait_for "$T" cleared_since "$mark" || fail "Orca did not clear what it generated before: $key"
        xdotool key "$key"
    done
}
hear() {
    local before
    before=$(utterances | wc -l)
    wait_for "$T" can_take_input "$WIN" || fail "the window cannot take keys for: $1"
    step "keys $1 (expecting «$2»)"
    press "$1"
    wait_for "$T" heard_since "$before" "$2" ||
        fail "after $1 Orca said «$(said_since "$before" | tr '\n' '|')», not «$2»"
    echo "ok - $1: Orca says «$2»"
}

# One table of steps per page: the keys, and what Orca must say after them (Orca 43's words,
# then Orca 48's where they differ: it names a button "button" and a tab without its list, and
# says a spin button's or a list's value after its role, an empty one as nothing; "~" between
# utterances said one after the other). The window's tab order: from «Запустить» the tab row, then the page's fields; on the alarm page the message,
# its option and the action list come next, then «-», «+» and the launch list; on the timer
# page the message's option, the message, the launch option, «-», the action option, the
# action list, then the launch list; «О программе» last, before «Запустить» again.
beside_pages() {  # the page keys from «Запустить», which has the focus, «О программе» and the tab row
    cat <<'EOF'
ctrl+Tab|Таймер page tab list|Таймер page tab
shift+Tab|Запустить push button|Запустить button
ctrl+Prior|Будильник page tab list|Будильник page tab
shift+Tab shift+Tab|О программе push button|О программе button
ctrl+Next|Таймер page tab list|Таймер page tab
ctrl+shift+Tab|Будильник page tab
shift+Tab|Запустить push button|Запустить button
EOF
}
fields() {  # the three fields' steps, from the hours field that has the focus
    cat <<'EOF'
Up|1
Up|2
Down|1
2 5|24
Tab|Минуты: 0 spin button|Минуты: spin button 0
Up|1
Down|0
6 0|59
Tab|Секунды: 0 spin button|Секунды: spin button 0
Up|1
Up|2
Up|3
5 9|59
EOF
}
# The action list as it takes the focus, with the item it shows: Orca 43 says the item after
# the list, Orca 48 with it.
action_list="Сотворить нехорошее с компом) editable combo box~нет действия|Сотворить нехорошее с компом) editable combo box нет действия"
actions() {  # through the action list's items, from its «нет действия», and one back
    cat <<'EOF'
Down|я передумал не надо!
Down|выход из системы
Down|перезагрузить компьютер
Down|выключить компьютер
Up|перезагрузить компьютер
EOF
}
alarm_page() {
    echo "Tab Tab|Часы: 0 spin button|Часы: spin button 0"
    fields
    echo "Tab Tab Tab|$action_list"
    actions
    cat <<'EOF'
Tab Tab Tab|Открыть файлы или запустить программы editable combo box
ctrl+Tab|Таймер panel
EOF
}
timer_page() {
    fields
    echo "Tab Tab Tab Tab Tab Tab|$action_list"
    actions
    cat <<'EOF'
Tab|Открыть файлы или запустить программы editable combo box
ctrl+Tab|Будильник panel
ctrl+shift+Tab|Таймер panel
ctrl+Next|Будильник panel
ctrl+Prior|Таймер panel
EOF
}
while IFS='|' read -r keys words43 words48; do
    hear "$keys" "$(say "$words43" "$words48")"
done < <(beside_pages; alarm_page; timer_page)
# Back on the alarm page its fields hold what was typed there, as Orca reads them.
hear "ctrl+Tab" "$(say "Часы: 24 spin button" "Часы: spin button 24")"

kill "$APP"
expect_clean_exit "SIGTERM"
echo "1 passed, 0 failed"
