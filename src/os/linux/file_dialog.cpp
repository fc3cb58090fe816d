#include "os/FileDialog.h"

// Qt's own dialog is the one shown here.
std::optional<QString> FileDialog::runSystemDialog(QWidget*)
{
    return std::nullopt;
}
