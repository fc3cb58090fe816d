#include "os/FileDialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QWidget>
#include <QWindow>

#include <windows.h>

#include <shobjidl.h>

#include <algorithm>
#include <vector>

// QT_LOGGING_RULES="alarm.dialog.debug=true"
Q_LOGGING_CATEGORY(lcDialog, "alarm.dialog", QtInfoMsg)

// Not Qt's file dialog: Qt keeps a hidden modal window of its own while the system's dialog
// runs, and hands it the activation that the closing dialog gives back to its owner, so no window
// of the program had the keyboard afterwards.

namespace {

template <class Interface>
struct Com {
    Interface* p = nullptr;
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com()
    {
        if (p)
            p->Release();
    }
};

// The program's windows while the dialog is open. Its owner is the dialog's to disable and
// enable; every other window of the program is disabled here, as Windows programs do for a
// modal dialog, and enabled again afterwards. A box that opens and closes meanwhile (a clock came
// due) makes Qt block and then unblock every window, and the unblocking enables them under the
// open dialog: they are disabled again at once. (At the program's end Qt destroys the owner's
// window, and the dialog goes with it.)
class WhileOpen : public QObject
{
public:
    explicit WhileOpen(HWND owner) : m_owner(owner)
    {
        EnumThreadWindows(GetCurrentThreadId(), &WhileOpen::disable,
                          reinterpret_cast<LPARAM>(this));
        QCoreApplication::instance()->installEventFilter(this);
    }

    ~WhileOpen() override
    {
        for (HWND window : m_disabled)
            EnableWindow(window, TRUE);
    }

protected:
    // Qt's platform window has acted on the event before any filter sees it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowUnblocked)
            if (const HWND window = kept(watched))
                EnableWindow(window, FALSE);
        return false;
    }

private:
    static BOOL CALLBACK disable(HWND window, LPARAM self)
    {
        auto* whileOpen = reinterpret_cast<WhileOpen*>(self);
        if (window != whileOpen->m_owner && IsWindowVisible(window) && IsWindowEnabled(window)) {
            EnableWindow(window, FALSE);
            whileOpen->m_disabled.push_back(window);
        }
        return TRUE;
    }

    // The window's handle when it is one of those held disabled while the dialog is open.
    HWND kept(QObject* watched) const
    {
        const auto* window = qobject_cast<QWindow*>(watched);
        if (!window || !window->handle())
            return nullptr;
        const auto hwnd = reinterpret_cast<HWND>(window->winId());
        const bool held = hwnd == m_owner ||
                          std::find(m_disabled.begin(), m_disabled.end(), hwnd) != m_disabled.end();
        return held ? hwnd : nullptr;
    }

    const HWND m_owner;
    std::vector<HWND> m_disabled;
};

} // namespace

std::optional<QString> SystemFileDialog::run(QWidget* owner)
{
    Com<IFileOpenDialog> dialog;
    // COM is already set up on the GUI thread (Qt initialises OLE there).
    HRESULT result = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IFileOpenDialog, reinterpret_cast<void**>(&dialog.p));
    if (FAILED(result)) {
        qCWarning(lcDialog,
                  "the system's open-file dialog could not be made (0x%08lx); Qt's is shown",
                  static_cast<unsigned long>(result));
        return std::nullopt;
    }
    // The system's default options (one existing file), and only files that have a path.
    FILEOPENDIALOGOPTIONS options = 0;
    dialog.p->GetOptions(&options);
    dialog.p->SetOptions(options | FOS_FORCEFILESYSTEM);

    const HWND ownerWindow = owner ? reinterpret_cast<HWND>(owner->window()->winId()) : nullptr;
    {
        WhileOpen whileOpen(ownerWindow);
        result = dialog.p->Show(ownerWindow);
    }
    if (result == HRESULT_FROM_WIN32(ERROR_CANCELLED))
        return QString();
    Com<IShellItem> item;
    wchar_t* path = nullptr;
    if (FAILED(result) || FAILED(dialog.p->GetResult(&item.p)) ||
        FAILED(item.p->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
        qCWarning(lcDialog, "the open-file dialog failed (0x%08lx)",
                  static_cast<unsigned long>(result));
        return QString();
    }
    const QString file = QString::fromWCharArray(path);
    CoTaskMemFree(path);
    qCDebug(lcDialog).noquote() << "chosen" << file;
    return file;
}
