#include "os/linux/inhibition.h"

#include "os/linux/awake_log.h"
#include "os/linux/dbus_interfaces.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <climits>
#include <functional>
#include <optional>
#include <fcntl.h>
#include <unistd.h>

namespace {
const QString kAppId = QStringLiteral("org.example.AlarmTimer");
// The holder as a person reads it where a service lists applications by name.
const QString kAppName = QStringLiteral("Будильник таймер");

// What a service says of a request it has answered: really held, or answered and holding
// nothing (a backend that refused behind the portal), or it cannot say.
// Gone: the service left the bus before it could say.
enum class Confirmed { Held, NotHeld, CannotSay, Gone };
using Done = std::function<void(Confirmed)>;

// One way of asking: the call, and from its answer how to let go and how to learn whether the
// request is really held. Every service here ends the request by itself when the program's
// bus connection or descriptor goes, a crash included. The call, letting go and confirming all
// speak to one instance, `owner` (the unique name that owned the service's name when it was
// asked), never to a new one that took its name since.
struct Route {
    const char* name;
    // The name it is asked by, watched while the request is wanted.
    QString service;
    bool systemBus = false;
    std::function<QDBusPendingCall(const QString& owner)> call;
    std::function<std::function<void()>(const QDBusMessage& reply, const QString& owner)> release;
    // Calls `done` once, from the event loop, unless `context` goes first.
    std::function<void(const QDBusMessage& reply, const QString& owner, QObject* context,
                       Done done)>
        confirm;

    QDBusConnection bus() const
    {
        return systemBus ? QDBusConnection::systemBus() : QDBusConnection::sessionBus();
    }
};

// The unique name that owns `service` on `bus`, which the bus starts first where it knows how
// (a service started on demand); `found` gets it, or an empty name and why there is none. Asked
// of the bus, as a reply's sender is not always given (Qt 6.8 leaves it empty).
void findOwner(const QDBusConnection& bus, const QString& service, QObject* context,
               std::function<void(const QString& owner, const QString& why)> found,
               bool started = false)
{
    auto* watcher = new QDBusPendingCallWatcher(
        bus.asyncCall(dbus::kBus.call(QStringLiteral("GetNameOwner"), {service})), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [=] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ReplyMessage) {
            found(reply.arguments().value(0).toString(), {});
            return;
        }
        if (started) {
            found({}, reply.errorMessage());
            return;
        }
        auto* start = new QDBusPendingCallWatcher(
            bus.asyncCall(dbus::kBus.call(QStringLiteral("StartServiceByName"), {service, 0u})),
            context);
        QObject::connect(start, &QDBusPendingCallWatcher::finished, context, [=] {
            start->deleteLater();
            if (start->isError())
                found({}, start->error().message());
            else
                findOwner(bus, service, context, found, true);
        });
    });
}

// Asks a service whether it holds a request (its answer a boolean), `retries` more times while
// it says no, waiting 0.5, 1, 2, 4 and 8 s: powerdevil applies a request only some seconds
// after taking it.
void confirmByQuery(QDBusMessage query, int retries, QObject* context, Done done, int attempt = 0)
{
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(query), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [=] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() != QDBusMessage::ReplyMessage) {
            const QString error = reply.errorName();
            const bool gone = error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
                              error == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
                              error == QLatin1String("org.freedesktop.DBus.Error.Disconnected");
            // Else an older service without the query.
            done(gone ? Confirmed::Gone : Confirmed::CannotSay);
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
        QTimer::singleShot(500 << attempt, context,
                           [=] { confirmByQuery(query, retries, context, done, attempt + 1); });
    });
}

// The portal's answer to Inhibit on the request it hands out, listened for before the request
// is made: the backend's response may come at once after the reply. 0: the backend holds it.
class PortalResponse : public QObject
{
    Q_OBJECT

public:
    static constexpr dbus::Interface kInhibit{"org.freedesktop.portal.Desktop",
                                              "/org/freedesktop/portal/desktop",
                                              "org.freedesktop.portal.Inhibit"};
    // The request it hands out, at a path of its own.
    static inline const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

    explicit PortalResponse(const QString& path) : m_path(path)
    {
        QDBusConnection::sessionBus().connect(kInhibit.service, m_path, kRequest, kResponse, this,
                                              SLOT(response(uint, QVariantMap)));
    }
    ~PortalResponse() override
    {
        QDBusConnection::sessionBus().disconnect(kInhibit.service, m_path, kRequest, kResponse,
                                                 this, SLOT(response(uint, QVariantMap)));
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
    static inline const QString kResponse = QStringLiteral("Response");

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
    return {
        "the desktop portal",
        PortalResponse::kInhibit.service,
        false,
        [=](const QString& owner) {
            // Named by what it holds and its count, so that the program's two requests never
            // share a path.
            const QString token =
                QStringLiteral("alarm_timer_%1_%2").arg(flags).arg(++request->count);
            QString sender = QDBusConnection::sessionBus().baseService().mid(1);
            sender.replace(u'.', u'_');
            request->path =
                QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
            request->response = std::make_unique<PortalResponse>(request->path);
            return QDBusConnection::sessionBus().asyncCall(PortalResponse::kInhibit.call(
                QStringLiteral("Inhibit"),
                {QString(), flags,
                 QVariantMap{{QStringLiteral("reason"), reason},
                             {QStringLiteral("handle_token"), token}}},
                owner));
        },
        [](const QDBusMessage& reply, const QString& owner) -> std::function<void()> {
            const QString handle =
                qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
            return [handle, owner] {
                QDBusConnection::sessionBus().asyncCall(
                    dbus::call(owner, handle, PortalResponse::kRequest, QStringLiteral("Close")));
            };
        },
        [request](const QDBusMessage& reply, const QString&, QObject* context, Done done) {
            PortalResponse* response = request->response.release();
            response->setParent(context);
            // A portal older than request tokens hands out a path of its own, whose
            // response may have gone before the program could listen.
            if (qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path() !=
                request->path) {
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

// Lets go of a request by the cookie it was answered with, at the instance that answered.
std::function<void()> releaseCookie(dbus::Interface at, const QString& member,
                                    const QDBusMessage& reply, const QString& owner)
{
    const uint cookie = reply.arguments().value(0).toUInt();
    return [=] { QDBusConnection::sessionBus().asyncCall(at.call(member, {cookie}, owner)); };
}

// The GNOME-style session manager (GNOME, Cinnamon, MATE's and others' compatible ones).
Route sessionManager(uint flags, const QString& reason)
{
    constexpr const dbus::Interface& manager = dbus::kGnomeSession;
    return {"the session manager",
            manager.service,
            false,
            [=](const QString& owner) {
                return QDBusConnection::sessionBus().asyncCall(manager.call(
                    QStringLiteral("Inhibit"), {kAppId, uint(0), reason, flags}, owner));
            },
            [](const QDBusMessage& reply, const QString& owner) {
                return releaseCookie(manager, QStringLiteral("Uninhibit"), reply, owner);
            },
            [=](const QDBusMessage&, const QString& owner, QObject* context, Done done) {
                // It holds a request as soon as it answers.
                confirmByQuery(manager.call(QStringLiteral("IsInhibited"), {flags}, owner), 0,
                               context, std::move(done));
            }};
}

// A service that hands out a cookie (Inhibit, UnInhibit): freedesktop's PowerManagement (KDE,
// XFCE) and ScreenSaver.
// `query`: the member that tells whether anything is held, empty where there is none.
Route cookie(const char* name, dbus::Interface at, const QString& query, const QString& reason)
{
    return {name,
            at.service,
            false,
            [=](const QString& owner) {
                return QDBusConnection::sessionBus().asyncCall(
                    at.call(QStringLiteral("Inhibit"), {kAppName, reason}, owner));
            },
            [=](const QDBusMessage& reply, const QString& owner) {
                return releaseCookie(at, QStringLiteral("UnInhibit"), reply, owner);
            },
            [=](const QDBusMessage&, const QString& owner, QObject* context, Done done) {
                if (query.isEmpty())
                    done(Confirmed::CannotSay);
                else
                    confirmByQuery(at.call(query, {}, owner), 5, context, std::move(done));
            }};
}

// logind's idle inhibitor: held as long as the descriptor it hands out is open.
Route logind(const QString& reason)
{
    return {
        "logind",
        dbus::kLogind.service,
        true,
        [=](const QString& owner) {
            return QDBusConnection::systemBus().asyncCall(dbus::kLogind.call(
                QStringLiteral("Inhibit"),
                {QStringLiteral("idle"), kAppName, reason, QStringLiteral("block")}, owner));
        },
        [](const QDBusMessage& reply, const QString&) -> std::function<void()> {
            // Not inherited by the programs the program starts (a launch list's, the wake
            // helper), which would hold the request after it was let go.
            const int fd = ::fcntl(
                qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().value(0)).fileDescriptor(),
                F_DUPFD_CLOEXEC, 0);
            return [fd] {
                if (fd >= 0)
                    ::close(fd);
            };
        },
        [](const QDBusMessage& reply, const QString&, QObject*, Done done) {
            // The descriptor is the inhibitor itself.
            const bool valid =
                qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().value(0)).isValid();
            done(valid ? Confirmed::Held : Confirmed::NotHeld);
        }};
}
} // namespace

// One request held through the first route whose service really holds it, tried in order each
// time it is wanted again; let go as soon as it is no longer wanted, also when that comes before
// the answer or while it is being confirmed. While wanted, the routes' services are watched: a
// holder that leaves the bus (a crash, a restart) has taken the request with it, so the routes
// are asked again in order; a route before the one holding it (or any, when none does) that
// comes back is asked again too. A service that comes and goes many times a minute is asked
// again after a pause that grows, not in a loop.
class Inhibition::Asking : public QObject
{
public:
    Asking(const char* what, QList<Route> routes) : m_what(what), m_routes(std::move(routes))
    {
        m_again.setSingleShot(true);
        connect(&m_again, &QTimer::timeout, this, &Asking::askAgain);
    }
    ~Asking() override { letGo(); }

    void set(bool wanted)
    {
        if (wanted == (m_state != State::Idle))
            return;
        watch(wanted);
        if (wanted) {
            ask(0);
        } else {
            m_again.stop();
            m_cameBack = kNone;
            letGo();
            m_state = State::Idle;
        }
    }

private:
    enum class State {
        Idle,       // not wanted: nothing held, nothing being asked
        Asking,     // m_route's service is being found on the bus, or asked
        Confirming, // m_route's service answered; whether it really holds it is being found out
        Held,       // m_route's service holds it
        Unheld,     // wanted, but held by none: none would, or its holder left the bus
    };
    static constexpr int kNone = INT_MAX;
    static constexpr int kSettledMs = 30000;
    static constexpr int kLongestPauseMs = 60000;

    // Asks route `i` and, should it not hold the request, the ones after it in turn.
    void ask(int i)
    {
        if (i >= m_routes.size()) {
            if (!m_saidNoneHolds)
                qCWarning(lcAwake, "%s: no service holds it", m_what);
            m_saidNoneHolds = true;
            m_state = State::Unheld;
            return;
        }
        m_state = State::Asking;
        m_route = i;
        // The instance asked is known before it is asked: it is the one to let go at.
        findOwner(m_routes[i].bus(), m_routes[i].service, this,
                  [this, i, attempt = m_attempt](const QString& owner, const QString& why) {
                      if (attempt != m_attempt)
                          return; // let go, or asked again, meanwhile
                      if (owner.isEmpty()) {
                          qCDebug(lcAwake, "%s: %s is not there: %s", m_what, m_routes[i].name,
                                  qPrintable(why));
                          ask(i + 1);
                          return;
                      }
                      call(i, owner);
                  });
    }
    void call(int i, const QString& owner)
    {
        auto* watcher = new QDBusPendingCallWatcher(m_routes[i].call(owner), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, watcher, i, owner, attempt = m_attempt] {
                    watcher->deleteLater();
                    const QDBusMessage reply = watcher->reply();
                    const bool answered = reply.type() == QDBusMessage::ReplyMessage;
                    if (attempt != m_attempt) {
                        // Let go, or asked again, before the answer: what it holds is let go.
                        if (answered)
                            m_routes[i].release(reply, owner)();
                        return;
                    }
                    if (!answered) {
                        qCDebug(lcAwake, "%s: %s did not answer: %s", m_what, m_routes[i].name,
                                qPrintable(reply.errorMessage()));
                        ask(i + 1);
                        return;
                    }
                    m_release = m_routes[i].release(reply, owner);
                    m_holder = owner;
                    confirm(i, reply, owner);
                });
    }
    void confirm(int i, const QDBusMessage& reply, const QString& owner)
    {
        m_state = State::Confirming;
        // The confirmation's calls and timers live in a context of their own, which letting go
        // ends.
        QObject* context = m_confirming = new QObject(this);
        m_routes[i].confirm(reply, owner, context, [this, i, context](Confirmed c) {
            if (context != m_confirming)
                return;
            m_confirming = nullptr;
            context->deleteLater(); // it may be what is calling
            const char* name = m_routes[i].name;
            switch (c) {
            case Confirmed::Gone:
                lost();
                return;
            case Confirmed::NotHeld:
                qCDebug(lcAwake, "%s: %s answered but holds nothing", m_what, name);
                letGo();
                ask(i + 1);
                return;
            case Confirmed::Held:
            case Confirmed::CannotSay:
                m_state = State::Held;
                m_saidNoneHolds = false;
                qCInfo(lcAwake, "%s: held by %s%s", m_what, name,
                       c == Confirmed::CannotSay ? " (it cannot say what it holds)" : "");
                return;
            }
        });
    }
    // Ends what is being asked or confirmed, and lets go of what was answered. The state is the
    // caller's to set.
    void letGo()
    {
        ++m_attempt;
        if (QObject* context = std::exchange(m_confirming, nullptr))
            context->deleteLater();
        m_holder.clear();
        if (!m_release)
            return;
        if (m_state == State::Held)
            qCInfo(lcAwake, "%s: let go", m_what);
        std::exchange(m_release, {})();
    }

    // The services of every route, watched only while the request is wanted.
    void watch(bool on)
    {
        for (bool system : {false, true}) {
            QStringList names;
            for (const Route& r : m_routes)
                if (on && r.systemBus == system && !names.contains(r.service))
                    names << r.service;
            std::unique_ptr<QDBusServiceWatcher>& w = system ? m_systemWatcher : m_sessionWatcher;
            if (names.isEmpty()) {
                if (w)
                    w->setWatchedServices({});
                continue;
            }
            if (!w) {
                w = std::make_unique<QDBusServiceWatcher>();
                w->setConnection(system ? QDBusConnection::systemBus()
                                        : QDBusConnection::sessionBus());
                w->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
                connect(w.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
                        &Asking::ownerChanged);
            }
            w->setWatchedServices(names);
        }
    }
    void ownerChanged(const QString& service, const QString& oldOwner, const QString& newOwner)
    {
        if (m_state == State::Idle)
            return;
        if (!oldOwner.isEmpty() && oldOwner == m_holder) {
            lost();
            return;
        }
        if (newOwner.isEmpty())
            return;
        int route = 0;
        while (route < m_routes.size() && m_routes[route].service != service)
            ++route;
        if (m_state == State::Unheld || route < m_route) {
            qCDebug(lcAwake, "%s: %s is on the bus", m_what, m_routes[route].name);
            m_cameBack = qMin(m_cameBack, route);
            askSoon();
        }
    }
    // The service that held it (or was confirming it) left the bus and took the request along.
    void lost()
    {
        qCWarning(lcAwake, "%s: %s left the bus, and what it held with it", m_what,
                  m_routes[m_route].name);
        m_state = State::Unheld; // said here, not as a let-go
        letGo();
        askSoon();
    }
    // Asks again: at once after a quiet while, else after a pause that doubles.
    void askSoon()
    {
        if (m_again.isActive())
            return;
        if (m_lastAsked.isValid() && m_lastAsked.elapsed() < kSettledMs)
            m_pauseMs = qBound(1000, m_pauseMs * 2, kLongestPauseMs);
        else
            m_pauseMs = 0;
        m_again.start(m_pauseMs);
    }
    void askAgain()
    {
        const int cameBack = std::exchange(m_cameBack, kNone);
        if (m_state == State::Idle)
            return;
        // Held, or being asked, meanwhile by a route no later than the one that came back: kept.
        if (m_state != State::Unheld && m_route <= cameBack)
            return;
        m_lastAsked.start();
        // A later route may hold it or still be asked (a service being started for the call
        // answers only when it has started): the first that can takes it over.
        letGo();
        ask(0);
    }

    const char* m_what;
    QList<Route> m_routes;
    State m_state = State::Idle;
    // The route being asked, confirmed or holding the request, in every state but Idle and
    // Unheld.
    int m_route = 0;
    // Counts the attempts: an answer to one let go since is let go in turn.
    int m_attempt = 0;
    std::function<void()> m_release;
    // The bus name of the instance that answered the request being confirmed or held.
    QString m_holder;
    QObject* m_confirming = nullptr;
    bool m_saidNoneHolds = false;
    std::unique_ptr<QDBusServiceWatcher> m_sessionWatcher;
    std::unique_ptr<QDBusServiceWatcher> m_systemWatcher;
    QTimer m_again;
    QElapsedTimer m_lastAsked;
    int m_pauseMs = 0;
    // The first route whose service came on the bus since it was last asked.
    int m_cameBack = kNone;
};

namespace {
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

QList<Route> routesFor(Inhibition::Of what)
{
    if (what == Inhibition::Of::IdleSuspend)
        return inOrder(
            portal(kPortalSuspend, kHoldReason),
            {sessionManager(kPortalSuspend, kHoldReason),
             cookie("PowerManagement",
                    {"org.freedesktop.PowerManagement", "/org/freedesktop/PowerManagement/Inhibit",
                     "org.freedesktop.PowerManagement.Inhibit"},
                    QStringLiteral("HasInhibit"), kHoldReason),
             logind(kHoldReason)});
    return inOrder(portal(kPortalIdle, kScreenReason),
                   {sessionManager(kPortalIdle, kScreenReason),
                    cookie("ScreenSaver", dbus::kScreenSaver, {}, kScreenReason)});
}
} // namespace

Inhibition::Inhibition(Of what)
    : d(new Asking(what == Of::IdleSuspend ? "idle suspend" : "screen", routesFor(what)))
{
}

Inhibition::~Inhibition() = default;

void Inhibition::set(bool wanted) { d->set(wanted); }

#include "inhibition.moc"
