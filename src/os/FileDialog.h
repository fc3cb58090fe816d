#pragma once

// The system's own open-file dialog, where the program runs one itself (Windows).

#include <QString>

#include <optional>

class QWidget;

class FileDialog
{
public:
    virtual ~FileDialog() = default;
    // Runs the system's open-file dialog as the system's own programs run it: owned by `owner`'s
    // window, which the dialog disables while it is open and activates when it closes, so that
    // the keyboard comes back to that window. The program's other windows take no input
    // meanwhile, the one-second tick goes on, and the dialog goes with its owner when the program
    // ends. No title, no filter and no starting folder: the system's own. Returns the chosen file
    // in the system's form, empty when cancelled; nothing where the program uses Qt's dialog
    // instead (Linux, or a Windows that could not make its own).
    virtual std::optional<QString> run(QWidget* owner) = 0;
};

// The dialog of the platform this program was built for.
class SystemFileDialog : public FileDialog
{
public:
    std::optional<QString> run(QWidget* owner) override;
};
