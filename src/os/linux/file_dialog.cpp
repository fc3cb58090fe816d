#include "os/FileDialog.h"

// Qt's own dialog is the one shown here.
std::optional<QString> SystemFileDialog::run(QWidget*) { return std::nullopt; }
