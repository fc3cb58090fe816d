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
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <unistd.h>

// What the program asked of the system to stay awake, and through which service
// (QT_LOGGING_RULES="alarm.awake.debug=true").
Q_LOGGING_CATEGORY(lcAwake, "alarm.awake", QtInfoMsg)

namespace {
const QString kAppId = QStringLiteral("org.example.AlarmTimer");
// The holder as a person reads it where a service lists applications by name.
const QString kAppName = QStringLiteral("Будильник таймер");

// What a service says of a request it has answered: really held, or answered and holding
// nothing (a backend that refused behind the portal), or it cannot say.
enum class Confirmed { Held, NotHeld, CannotSay };
using Done = std::function<void(Confirmed)>;

// One way of asking: the call, and from its answer how to let go and how to learn whether the
// request is really held. Every service here ends the request by itself when the program's
// bus connection or descriptor goes, a crash included.
struct Route {
    const char* name;
    std::function<QDBusPendingCall()> call;
    std::function<std::function<void()>(const QDBusMessage& reply)> release;
    // Calls `done` once, from the event loop, unless `context` goes first.
    std::function<void(const QDBusMessage& reply, QObject* context, Done done)> confirm;
};

QDBusMessage method(const QString& service, const QString& path, const QString& interface,
                    const QString& name, const QVariantList& args)
{
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, name);
    m.setArguments(args);
    return m;
}

// Asks a service whether it holds a request (its answer a boolean), `retries` more times while
// it says no, waiting 0.5, 1, 2, 4 and 8 s: powerdevil applies a request only some seconds
// after taking it.
void confirmByQuery(QDBusMessage query, int retries, QObject* context, Done done, int attempt = 0)
{
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(query), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [=] {
                         watcher->deleteLater();
                         const QDBusMessage reply = watcher->reply();
                         if (reply.type() != QDBusMessage::ReplyMessage) {
                             done(Confirmed::CannotSay); // an older service without the query
                             return;
                         }
                         if (reply.arguments().value(0).toBool()) {
                             done(Confirmed::Held);
                             return;
                         }
                         if (attempt >= retries) {
                             done(Confirmed::NotHeld);
                             return;
                         }
                         QTimer::singleShot(500 << attempt, context, [=] {
                             confirmByQuery(query, retries, context, done, attempt + 1);
                         });
                     });
}

// The portal's answer to Inhibit on the request it hands out, listened for before the request
// is made: the backend's response may come at once after the reply. 0: the backend holds it.
class PortalResponse : public QObject
{
    Q_OBJECT

public:
    static inline const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");

    explicit PortalResponse(const QString& path) : m_path(path)
    {
        QDBusConnection::sessionBus().connect(kService, m_path,
                                              QStringLiteral("org.freedesktop.portal.Request"),
                                              QStringLiteral("Response"), this,
                                              SLOT(response(uint, QVariantMap)));
    }
    ~PortalResponse() override
    {
        QDBusConnection::sessionBus().disconnect(
            kService, m_path, QStringLiteral("org.freedesktop.portal.Request"),
            QStringLiteral("Response"), this, SLOT(response(uint, QVariantMap)));
    }
    void whenAnswered(Done done)
    {
        m_done = std::move(done);
        if (m_answer)
            finish();
        else // a portal that will not ask its backend (its permission store refused) never does
            QTimer::singleShot(15000, this, [this] {
                m_answer = Confirmed::NotHeld;
                finish();
            });
    }

private slots:
    void response(uint code, const QVariantMap&)
    {
        m_answer = code == 0 ? Confirmed::Held : Confirmed::NotHeld;
        finish();
    }

private:
    void finish()
    {
        if (m_answer && m_done)
            std::exchange(m_done, {})(*m_answer);
    }

    QString m_path;
    std::optional<Confirmed> m_answer;
    Done m_done;
};

// The desktop portal, which asks the desktop's own services through its backend. It answers
// before the backend has agreed: the request is held once the backend's response says so.
Route portal(uint flags, const QString& reason)
{
    struct Request {
        int count = 0;
        QString path;
        std::unique_ptr<PortalResponse> response;
    };
    auto request = std::make_shared<Request>();
    return {"the desktop portal",
            [=] {
                // Named by what it holds and its count, so that the program's two requests never
                // share a path.
                const QString token = QStringLiteral("alarm_timer_%1_%2").arg(flags).arg(++request->count);
                QString sender = QDBusConnection::sessionBus().baseService().mid(1);
                sender.replace(u'.', u'_');
                request->path =
                    QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
                request->response = std::make_unique<PortalResponse>(request->path);
                return QDBusConnection::sessionBus().asyncCall(method(
                    PortalResponse::kService, QStringLiteral("/org/freedesktop/portal/desktop"),
                    QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"),
                    {QString(), flags,
                     QVariantMap{{QStringLiteral("reason"), reason},
                                 {QStringLiteral("handle_token"), token}}}));
            },
            [](const QDBusMessage& reply) -> std::function<void()> {
                const QString handle =
                    qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
                return [handle] {
                    QDBusConnection::sessionBus().asyncCall(
                        method(PortalResponse::kService, handle,
                               QStringLiteral("org.freedesktop.portal.Request"),
                               QStringLiteral("Close"), {}));
                };
            },
            [request](const QDBusMessage& reply, QObject* context, Done done) {
                PortalResponse* response = request->response.release();
                response->setParent(context);
                // A portal older than request tokens hands out a path of its own, whose
                // response may have gone before the program could listen.
                if (qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path() != request->path) {
                    response->deleteLater();
                    done(Confirmed::CannotSay);
                    return;
                }
                response->whenAnswered([response, done = std::move(done)](Confirmed c) {
                    response->deleteLater();
                    done(c);
                });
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
            },
            [=](const QDBusMessage&, QObject* context, Done done) {
                // It holds a request as soon as it answers.
                confirmByQuery(method(service, path, service, QStringLiteral("IsInhibited"), {flags}),
                               0, context, std::move(done));
            }};
}

// A service that hands out a cookie: freedesktop's PowerManagement (KDE, XFCE) and ScreenSaver.
// `query`: the member that tells whether anything is held, empty where there is none.
Route cookie(const char* name, const QString& service, const QString& path,
             const QString& interface, const QString& release, const QString& query,
             const QString& reason)
{
    return {name,
            [=] {
                return QDBusConnection::sessionBus().asyncCall(
                    method(service, path, interface, QStringLiteral("Inhibit"), {kAppName, reason}));
            },
            [=](const QDBusMessage& reply) -> std::function<void()> {
                const uint cookie = reply.arguments().value(0).toUInt();
                return [=] {
                    QDBusConnection::sessionBus().asyncCall(
                        method(service, path, interface, release, {cookie}));
                };
            },
            [=](const QDBusMessage&, QObject* context, Done done) {
                if (query.isEmpty())
                    done(Confirmed::CannotSay);
                else
                    confirmByQuery(method(service, path, interface, query, {}), 5, context,
                                   std::move(done));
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
                           {QStringLiteral("idle"), kAppName, reason, QStringLiteral("block")}));
            },
            [](const QDBusMessage& reply) -> std::function<void()> {
                const int fd = ::dup(
                    qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().value(0)).fileDescriptor());
                return [fd] {
                    if (fd >= 0)
                        ::close(fd);
                };
            },
            [](const QDBusMessage& reply, QObject*, Done done) {
                // The descriptor is the inhibitor itself.
                const bool valid =
                    qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().value(0)).isValid();
                done(valid ? Confirmed::Held : Confirmed::NotHeld);
            }};
}

// One request held through the first route whose service really holds it, tried in order each
// time it is wanted again; let go as soon as it is no longer wanted, also when that comes before
// the answer or while it is being confirmed.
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
        if (m_calling)
            return; // the answer decides
        if (wanted) {
            tryRoute(0);
        } else {
            letGo();
        }
    }

private:
    void tryRoute(int i)
    {
        if (i >= m_routes.size()) {
            if (!m_toldNone)
                qCWarning(lcAwake, "%s: no service holds it", m_what);
            m_toldNone = true;
            return;
        }
        m_calling = true;
        auto* watcher = new QDBusPendingCallWatcher(m_routes[i].call(), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, i] {
            watcher->deleteLater();
            m_calling = false;
            const QDBusMessage reply = watcher->reply();
            if (reply.type() != QDBusMessage::ReplyMessage) {
                qCDebug(lcAwake, "%s: %s did not answer: %s", m_what, m_routes[i].name,
                        qPrintable(reply.errorMessage()));
                if (m_wanted)
                    tryRoute(i + 1);
                return;
            }
            m_release = m_routes[i].release(reply);
            if (!m_wanted) {
                letGo();
                return;
            }
            // The confirmation's calls and timers live in a context of their own, which letting
            // go ends.
            QObject* context = m_confirming = new QObject(this);
            m_routes[i].confirm(reply, context, [this, i, context](Confirmed c) {
                if (context != m_confirming)
                    return;
                m_confirming = nullptr;
                context->deleteLater(); // it may be what is calling
                const char* name = m_routes[i].name;
                if (c == Confirmed::NotHeld) {
                    qCDebug(lcAwake, "%s: %s answered but holds nothing", m_what, name);
                    letGo();
                    tryRoute(i + 1);
                    return;
                }
                m_held = true;
                qCInfo(lcAwake, "%s: held by %s%s", m_what, name,
                       c == Confirmed::CannotSay ? " (it cannot say what it holds)" : "");
            });
        });
    }
    void letGo()
    {
        if (QObject* context = std::exchange(m_confirming, nullptr))
            context->deleteLater();
        if (!m_release)
            return;
        if (std::exchange(m_held, false))
            qCInfo(lcAwake, "%s: let go", m_what);
        std::exchange(m_release, {})();
    }

    const char* m_what;
    QList<Route> m_routes;
    std::function<void()> m_release;
    QObject* m_confirming = nullptr;
    bool m_wanted = false;
    bool m_calling = false;
    bool m_held = false;
    bool m_toldNone = false;
};

// Inside a sandbox (Flatpak, Snap) the portal is the way out; elsewhere the program asks the
// desktop's own services, which can say what they hold, and the portal only where none is.
bool sandboxed()
{
    return QFileInfo::exists(QStringLiteral("/.flatpak-info")) || qEnvironmentVariableIsSet("SNAP");
}
QList<Route> inOrder(Route portalRoute, QList<Route> own)
{
    if (sandboxed())
        own.prepend(std::move(portalRoute));
    else
        own.append(std::move(portalRoute));
    return own;
}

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
    Inhibition suspend{
        "idle suspend",
        inOrder(portal(kPortalSuspend, kHoldReason),
                {sessionManager(kPortalSuspend, kHoldReason),
                 cookie("PowerManagement", QStringLiteral("org.freedesktop.PowerManagement"),
                        QStringLiteral("/org/freedesktop/PowerManagement/Inhibit"),
                        QStringLiteral("org.freedesktop.PowerManagement.Inhibit"),
                        QStringLiteral("UnInhibit"), QStringLiteral("HasInhibit"), kHoldReason),
                 logind(kHoldReason)})};
    Inhibition screen{
        "screen",
        inOrder(portal(kPortalIdle, kScreenReason),
                {sessionManager(kPortalIdle, kScreenReason),
                 cookie("ScreenSaver", QStringLiteral("org.freedesktop.ScreenSaver"),
                        QStringLiteral("/org/freedesktop/ScreenSaver"),
                        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("UnInhibit"),
                        {}, kScreenReason)})};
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

void SystemAwake::wakeComputerAt(qint64 dueBootMs)
{
    if (sameMoment(dueBootMs, d->wakeBootMs))
        return;
    d->wakeBootMs = dueBootMs;
    d->stopHelper();
    if (dueBootMs >= 0 && !d->cannotWake)
        d->startHelper(this);
}

void SystemAwake::keepScreenOn(bool on) { d->screen.set(on); }

#include "awake.moc"
