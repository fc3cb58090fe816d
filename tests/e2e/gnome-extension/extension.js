// A desktop as a person finds it after logging in: windows take the focus, where GNOME Shell
// started headless stays in its overview, where no window has it.
const Main = imports.ui.main;

function init() {}

function enable() {
    if (Main.layoutManager._startingUp)
        Main.layoutManager.connect('startup-complete', () => Main.overview.hide());
    else
        Main.overview.hide();
}

function disable() {}
