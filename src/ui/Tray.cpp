#include "ui/Tray.h"

#include "os/OsActions.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWindow>

// What the icon heard and when its menu opened and closed, for telling a click the program
// never got from one it answered (QT_LOGGING_RULES="alarm.tray.debug=true").
Q_LOGGING_CATEGORY(lcTray, "alarm.tray", QtInfoMsg)

Tray::Tray(const QIcon& icon, const QString& toolTip, QMenu* menu, const OsActions& os,
           QObject* parent)
    : QObject(parent), m_os(os), m_icon(new QSystemTrayIcon(icon, this))
{
    m_icon->setToolTip(toolTip);
    m_icon->setContextMenu(menu);
    m_icon->show();
    connect(menu, &QMenu::aboutToShow, this, [] { qCDebug(lcTray) << "menu shown"; });
    connect(menu, &QMenu::aboutToHide, this, [] { qCDebug(lcTray) << "menu hidden"; });
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                qCDebug(lcTray) << "activated" << reason;
                // A StatusNotifierItem host never reports a double click, only one activation;
                // asked each time, as a panel with such a host may come while the program runs.
                if (reason == QSystemTrayIcon::DoubleClick ||
                    (reason == QSystemTrayIcon::Trigger && m_os.trayActivatesOnce()))
                    emit showAsked();
            });
}

bool Tray::available() const { return m_icon && m_os.hasTray(); }

void Tray::remove()
{
    delete m_icon;
    m_icon = nullptr;
}

Tray::AnswersDuring::AnswersDuring(QWindow* box)
{
    if (!box)
        return;
    for (QWindow* window : QGuiApplication::allWindows()) {
        // The window Qt makes for an icon in an X notification area.
        if (window->objectName() == QLatin1String("QSystemTrayIconSysWindow")) {
            m_icon = window;
            m_before = window->transientParent();
            window->setTransientParent(box);
            return;
        }
    }
}

Tray::AnswersDuring::~AnswersDuring()
{
    if (m_icon)
        m_icon->setTransientParent(m_before);
}
