// GNOME Shell 45 on loads an extension as an ES module whose default export is its class.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import * as MessageTray from 'resource:///org/gnome/shell/ui/messageTray.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

// @include tests.js

export default class AlarmTimerTests extends Extension {
    enable() {
        enableTests();
    }

    disable() {}
}
