#include "os/Awake.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>

#include <functional>
#include <unistd.h>

// What the program asked of the system to stay awake, and through which service
// (QT_LOGGING_RULES="alarm.awake.debug=true").
Q_LOGGING_CATEGORY(lcAwake, "alarm.awake", QtInfoMsg)

namespace {
const QString kAppId = QStringLiteral("org.example.AlarmTimer");

// One way of asking: the call, and from its answer how to let go. Every service here ends the
// request by itself when the program's bus connection or descriptor goes, a crash included.
struct Route {
    const char* name;
    std::function<QDBusPendingCall()> call;
    std::function<std::function<void()>(const QDBusMessage& reply)> held;
};

QDBusMessage method(const QString& service, const QString& path, const QString& interface,
                    const QString& name, const QVariantList& args)
{
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, name);
    m.setArguments(args);
    return m;
}

// The desktop portal, which asks the desktop's own session manager.
Route portal(uint flags, const QString& reason)
{
    return {"the desktop portal",
            [=] {
                return QDBusConnection::sessionBus().asyncCall(method(
                    QStringLiteral("org.freedesktop.portal.Desktop"),
                    QStringLiteral("/org/freedesktop/portal/desktop"),
                    QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"),
                    {QString(), flags, QVariantMap{{QStringLiteral("reason"), reason}}}));
            },
            [](const QDBusMessage& reply) -> std::function<void()> {
                const QString handle =
                    qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
                return [handle] {
                    QDBusConnection::sessionBus().asyncCall(
                        method(QStringLiteral("org.freedesktop.portal.Desktop"), handle,
                               QStringLiteral("org.freedesktop.portal.Request"),
                               QStringLiteral("Close"), {}));
                };
            }};
}

// The GNOME-style session manager (GNOME, Cinnamon, MATE's and others' compatible ones).
Route sessionManager(uint flags, const QString& reason)
{
    const QString service = QStringLiteral("org.gnome.SessionManager");
    const QString path = QStringLiteral("/org/gnome/SessionManager");
    return {"the session manager",
            [=] {
                return QDBusConnection::sessionBus().asyncCall(
                    method(service, path, service, QStringLiteral("Inhibit"),
                           {kAppId, uint(0), reason, flags}));
            },
            [=](const QDBusMessage& reply) -> std::function<void()> {
                const uint cookie = reply.arguments().value(0).toUInt();
                return [=] {
                    QDBusConnection::sessionBus().asyncCall(
                        method(service, path, service, QStringLiteral("Uninhibit"), {cookie}));
                };
            }};
}

// A service that hands out a cookie: freedesktop's PowerManagement (KDE, XFCE) and ScreenSaver.
Route cookie(const char* name, const QString& service, const QString& path,
             const QString& interface, const QString& release, const QString& reason)
{
    return {name,
            [=] {
                return QDBusConnection::sessionBus().asyncCall(method(
                    service, path, interface, QStringLiteral("Inhibit"),
                    {QCoreApplication::applicationName(), reason}));
            },
            [=](const QDBusMessage& reply) -> std::function<void()> {
                const uint cookie = reply.arguments().value(0).toUInt();
                return [=] {
                    QDBusConnection::sessionBus().asyncCall(
                        method(service, path, interface, release, {cookie}));
                };
            }};
}

// logind's idle inhibitor: held as long as the descriptor it hands out is open.
Route logind(const QString& reason)
{
    return {"logind",
            [=] {
                return QDBusConnection::systemBus().asyncCall(
                    method(QStringLiteral("org.freedesktop.login1"),
                           QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"),
                           QStringLiteral("Inhibit"),
                           {QStringLiteral("idle"), QCoreApplication::applicationName(), reason,
                            QStringLiteral("block")}));
            },
            [](const QDBusMessage& reply) -> std::function<void()> {
                const int fd = ::dup(
                    qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().value(0)).fileDescriptor());
                return [fd] {
                    if (fd >= 0)
                        ::close(fd);
                };
            }};
}

// One request held through the first route that answers, tried in order each time it is
// wanted again; let go as soon as it is no longer wanted, also when that comes before the answer.
class Inhibition : public QObject
{
public:
    Inhibition(const char* what, QList<Route> routes)
        : m_what(what), m_routes(std::move(routes))
    {
    }
    ~Inhibition() override { letGo(); }

    void set(bool wanted)
    {
        if (wanted == m_wanted)
            return;
        m_wanted = wanted;
        if (m_pending)
            return; // the answer decides
        if (wanted)
            tryRoute(0);
        else
            letGo();
    }

private:
    void tryRoute(int i)
    {
        if (i >= m_routes.size()) {
            if (!m_toldNone)
                qCWarning(lcAwake, "%s: no service to ask", m_what);
            m_toldNone = true;
            return;
        }
        m_pending = true;
        auto* watcher = new QDBusPendingCallWatcher(m_routes[i].call(), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, i] {
            watcher->deleteLater();
            m_pending = false;
            const QDBusMessage reply = watcher->reply();
            if (reply.type() != QDBusMessage::ReplyMessage) {
                qCDebug(lcAwake, "%s: %s did not answer: %s", m_what, m_routes[i].name,
                        qPrintable(reply.errorMessage()));
                if (m_wanted)
                    tryRoute(i + 1);
                return;
            }
            m_release = m_routes[i].held(reply);
            qCInfo(lcAwake, "%s: held through %s", m_what, m_routes[i].name);
            if (!m_wanted)
                letGo();
        });
    }
    void letGo()
    {
        if (!m_release)
            return;
        qCInfo(lcAwake, "%s: let go", m_what);
        std::exchange(m_release, {})();
    }

    const char* m_what;
    QList<Route> m_routes;
    std::function<void()> m_release;
    bool m_wanted = false;
    bool m_pending = false;
    bool m_toldNone = false;
};

constexpr uint kPortalSuspend = 4;
constexpr uint kPortalIdle = 8;
const QString kHoldReason = QStringLiteral("Запущен будильник или таймер");
const QString kScreenReason = QStringLiteral("Сработал будильник или таймер");

QString installedHelper()
{
    // Beside the program in a build tree, else where the package puts it.
    const QString dir = QCoreApplication::applicationDirPath();
    const QString beside = dir + QStringLiteral("/alarm_timer_wake");
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QDir::cleanPath(dir + QStringLiteral("/" ALARM_WAKE_HELPER_FROM_BIN));
}
} // namespace

struct SystemAwake::Platform {
    QString helperPath;
    // The system's own request not to suspend an idle computer. The screen may still blank.
    Inhibition suspend{"idle suspend",
                       {portal(kPortalSuspend, kHoldReason), sessionManager(kPortalSuspend, kHoldReason),
                        cookie("PowerManagement", QStringLiteral("org.freedesktop.PowerManagement"),
                               QStringLiteral("/org/freedesktop/PowerManagement/Inhibit"),
                               QStringLiteral("org.freedesktop.PowerManagement.Inhibit"),
                               QStringLiteral("UnInhibit"), kHoldReason),
                        logind(kHoldReason)}};
    Inhibition screen{"screen",
                      {portal(kPortalIdle, kScreenReason), sessionManager(kPortalIdle, kScreenReason),
                       cookie("ScreenSaver", QStringLiteral("org.freedesktop.ScreenSaver"),
                              QStringLiteral("/org/freedesktop/ScreenSaver"),
                              QStringLiteral("org.freedesktop.ScreenSaver"),
                              QStringLiteral("UnInhibit"), kScreenReason)}};
    // The wake alarm: a helper that holds it until the moment comes or its input closes.
    QProcess* helper = nullptr;
    qint64 wakeBootMs = -1;
    bool cannotWake = false;

    void stopHelper()
    {
        if (!helper)
            return;
        QProcess* p = std::exchange(helper, nullptr);
        p->disconnect();
        p->closeWriteChannel(); // the helper ends and its alarm with it
        QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
        if (p->state() == QProcess::NotRunning)
            p->deleteLater();
    }
    void startHelper(SystemAwake* owner)
    {
        helper = new QProcess(owner);
        helper->setProcessChannelMode(QProcess::SeparateChannels);
        QProcess* p = helper;
        QObject::connect(p, &QProcess::errorOccurred, owner, [this, p](QProcess::ProcessError e) {
            if (e != QProcess::FailedToStart || p != helper)
                return;
            cannotWakeAny(QStringLiteral("no helper at %1").arg(helperPath));
        });
        QObject::connect(p, &QProcess::finished, owner, [this, p](int code) {
            if (p != helper)
                return;
            helper = nullptr;
            p->deleteLater();
            // 3: the system refused the wake alarm (no privilege, no clock for it).
            if (code == 3)
                cannotWakeAny(QString::fromLocal8Bit(p->readAllStandardError()).trimmed());
        });
        qCDebug(lcAwake) << "wake helper started for" << wakeBootMs << "on the boot clock";
        p->start(helperPath, {QString::number(wakeBootMs)});
    }
    void cannotWakeAny(const QString& why)
    {
        if (cannotWake)
            return;
        cannotWake = true;
        helper = nullptr;
        qCWarning(lcAwake, "cannot wake the computer from sleep: %s", qPrintable(why));
    }
};

SystemAwake::SystemAwake(const QString& wakeHelper, QObject* parent)
    : QObject(parent), d(new Platform)
{
    d->helperPath = wakeHelper.isEmpty() ? installedHelper() : wakeHelper;
}

SystemAwake::~SystemAwake()
{
    d->stopHelper();
    // Helpers still ending are waited for: their input has closed, so they end at once.
    for (QProcess* p : findChildren<QProcess*>()) {
        p->disconnect();
        p->waitForFinished(1000);
    }
}

void SystemAwake::hold(bool held) { d->suspend.set(held); }

void SystemAwake::wakeAt(qint64 dueBootMs)
{
    if (sameMoment(dueBootMs, d->wakeBootMs))
        return;
    d->wakeBootMs = dueBootMs;
    d->stopHelper();
    if (dueBootMs >= 0 && !d->cannotWake)
        d->startHelper(this);
}

void SystemAwake::keepScreenOn(bool on) { d->screen.set(on); }
