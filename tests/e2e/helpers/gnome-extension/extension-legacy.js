// GNOME Shell 43 and 44 load an extension as a script with the shell's modules in imports.
const {Gio, GLib} = imports.gi;
const Main = imports.ui.main;
const MessageTray = imports.ui.messageTray;

// @include tests.js

function init() {}

function enable() {
    enableTests();
}

function disable() {}
