#pragma once

class QWidget;

// Qt tells assistive technology when a widget is enabled or disabled, but not when a menu
// entry is, nor when an entry's check mark changes: a screen reader would go on announcing the
// state it first read. From this call on, every such change to an action of `window` (its
// menus' and the tray menu's entries) is sent as a state change of each menu entry showing it.
void announceActionStates(QWidget* window);
