#!/usr/bin/python3
# A screen reader's view of the program, over AT-SPI: it listens for state changes from its
# start, as a screen reader does, and answers from the library's cache, which only those
# changes keep current. Commands on stdin, one answer a line on stdout:
#   entries   the menu entries it knows, each as NAME=EC (E: 1 enabled, 0 not; C: 1 checked,
#             0 not), separated by "|", in a fixed order; "?" for an entry not met yet
#   timer     the timer page's lamp and time left: "lamp=S left=TEXT" (S: 1 showing, 0 not)
#   window    the windows it heard come up (activated) so far, and the last of them as a reader
#             announces it: "N ROLE NAME", and for an alert or a dialog ": " and its texts
#   focus     what has the focus as it last heard: "ROLE NAME in WINDOW-ROLE WINDOW-NAME"
#   words     every label's text and every button's name in the last window that came up,
#             separated by "|", as a reader walking through it hears them
# The window's menu bar is read when the program appears; the tray menu's entries are met
# the way a screen reader meets them: as each one takes the focus.
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

NAMES = ["Остановить таймер", "Остановить будильник", "Показать", "Свернуть",
         "Поверх окон", "Сворачивать в трей"]
known = {}  # name -> Accessible
timer = {}  # "lamp", "left" -> Accessible on the timer's page
walked = False  # the program's window read
windows = 0  # windows heard come up
last_window = ""
last_window_node = None
focus = ""
WINDOW_ROLES = (Atspi.Role.ALERT, Atspi.Role.DIALOG, Atspi.Role.FRAME, Atspi.Role.WINDOW)
# The roles whose name at-spi changed between versions, said in one wording whatever the
# version: the role itself is the same (at-spi 2.46 names it "push button", 2.56 "button").
ROLE_WORDS = {Atspi.Role.PUSH_BUTTON: "push button"}


def role_words(node):
    """A node's role as the reader's answers say it."""
    return ROLE_WORDS.get(node.get_role()) or node.get_role_name()


def say(line):
    print(line, flush=True)


def remember_menu(menu):
    for i in range(menu.get_child_count()):
        entry = menu.get_child_at_index(i)
        if entry is not None and entry.get_name() in NAMES:
            known[entry.get_name()] = entry
            entry.get_state_set()  # read once: from now on it is cached


def walk(node, depth=0):
    if depth > 8:
        return
    role = node.get_role()
    if role in (Atspi.Role.MENU, Atspi.Role.POPUP_MENU):
        remember_menu(node)
    if role == Atspi.Role.PANEL and node.get_name() == "Таймер":
        children = [node.get_child_at_index(i) for i in range(node.get_child_count())]
        for i, child in enumerate(children):
            if child.get_role() == Atspi.Role.FILLER and child.get_name() == "Запущен":
                timer["lamp"] = child
                child.get_state_set()
            if child.get_name() == "Осталось:" and i + 1 < len(children):
                timer["left"] = children[i + 1]
                children[i + 1].get_name()
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            walk(child, depth + 1)


def find_program():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == "alarm_timer":
            return app
    return None


def named(node, roles, deepest, depth=0):
    """The names of the objects of these roles inside a window, in order."""
    found = []
    for i in range(node.get_child_count() if depth < deepest else 0):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        if child.get_role() in roles and child.get_name():
            found.append(child.get_name())
        found += named(child, roles, deepest, depth + 1)
    return found


def texts(node):
    """The labels' texts inside a window, as a reader reads out a new dialog."""
    return named(node, (Atspi.Role.LABEL,), 4)


def words(node):
    """Labels' texts and buttons' names inside a window, as a reader walking through it hears."""
    return named(node, (Atspi.Role.LABEL, Atspi.Role.PUSH_BUTTON), 8)


def on_event(event):
    source = event.source
    global windows, last_window, last_window_node, focus
    try:
        if event.type == "window:activate":
            windows += 1
            last_window_node = source
            last_window = "%s %s" % (role_words(source), source.get_name())
            if source.get_role() in (Atspi.Role.ALERT, Atspi.Role.DIALOG):
                last_window += ": " + " ".join(texts(source))
        if event.type.startswith("object:state-changed:focused") and event.detail1 == 1:
            window = source.get_parent()
            while window is not None and window.get_role() not in WINDOW_ROLES:
                window = window.get_parent()
            focus = "%s %s in %s" % (role_words(source), source.get_name(),
                                     "?" if window is None else
                                     role_words(window) + " " + window.get_name())
            if source.get_role() == Atspi.Role.MENU_ITEM and source.get_parent() is not None:
                remember_menu(source.get_parent())
    except GLib.Error:
        pass


def entries():
    parts = []
    for name in NAMES:
        entry = known.get(name)
        if entry is None:
            parts.append(name + "=?")
            continue
        states = entry.get_state_set()
        parts.append("%s=%d%d" % (name, states.contains(Atspi.StateType.ENABLED),
                                  states.contains(Atspi.StateType.CHECKED)))
    return "|".join(parts)


def on_input(source, condition):
    line = sys.stdin.readline()
    if not line:
        Atspi.event_quit()
        return False
    command = line.strip()
    global walked
    if not walked:
        program = find_program()
        if program is not None:
            walk(program)
            walked = True
    if command == "entries":
        say("entries " + entries())
    elif command == "timer":
        if "lamp" not in timer or "left" not in timer:
            say("error the timer's page was not found")
        else:
            showing = timer["lamp"].get_state_set().contains(Atspi.StateType.SHOWING)
            say("timer lamp=%d left=%s" % (showing, timer["left"].get_name()))
    elif command == "focus":
        say("focus " + (focus or "none"))
    elif command == "window":
        say("window %d %s" % (windows, last_window))
    elif command == "words":
        try:
            say("words " + ("|".join(words(last_window_node)) if last_window_node else ""))
        except GLib.Error as error:
            say("words ?" + str(error))
    else:
        say("error unknown command " + command)
    return True


listener = Atspi.EventListener.new(on_event)
listener.register("object:state-changed")
listener.register("object:children-changed")
listener.register("object:property-change")
listener.register("window:activate")
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, on_input)
say("ready")
Atspi.event_main()
