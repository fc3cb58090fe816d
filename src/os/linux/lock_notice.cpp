// A box's notification on a locked screen, through the desktop's notification server
// (org.freedesktop.Notifications); the lock from the screen savers' and logind's own word.
#include "os/LockNotice.h"

#include "os/linux/dbus_interfaces.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QImage>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

// What the program hears of the screen's lock and what it notifies
// (QT_LOGGING_RULES="alarm.notice.debug=true").
Q_LOGGING_CATEGORY(lcNotice, "alarm.notice", QtInfoMsg)

namespace
{
const QString kServer = QStringLiteral("org.freedesktop.Notifications");
const QString kServerPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kAppName = QStringLiteral("Будильник таймер");
const QString kDesktopEntry = QStringLiteral("org.example.AlarmTimer");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString kLockedHint = QStringLiteral("LockedHint");

// Calls `answered` with the reply (an error reply included) from the event loop, unless
// `context` goes first.
void ask(const QDBusConnection& bus, const QDBusMessage& call, QObject* context,
         std::function<void(const QDBusMessage&)> answered)
{
    // The context is also the watcher's parent, so deleting it drops the pending reply. The call
    // itself has already been sent and still reaches the service.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, answered = std::move(answered)] {
                         // Deleted later because its own signal is still running. The reply can
                         // still be read on the next line, since deletion waits for the event
                         // loop.
                         watcher->deleteLater();
                         answered(watcher->reply());
                     });
}

// The notification's picture where the program's icon is not installed (run from its build
// tree): the image itself, as the "image-data" hint carries it (width, height, stride, alpha,
// bits, channels, pixels).
struct ImageData {
    QImage image;
};
// The fixed values (alpha, 8 bits, 4 channels) hold only for a four-byte RGBA image, which
// notify() makes sure of by converting first. A 64x64 picture goes out with a stride of 256 and
// 16384 bytes of pixels.
QDBusArgument& operator<<(QDBusArgument& arg, const ImageData& data)
{
    const QImage& i = data.image;
    arg.beginStructure();
    arg << i.width() << i.height() << int(i.bytesPerLine()) << true << 8 << 4
        << QByteArray(reinterpret_cast<const char*>(i.constBits()), int(i.sizeInBytes()));
    arg.endStructure();
    return arg;
}
// Registering a D-Bus type needs both directions. The program only sends pictures, so reading one
// leaves the image untouched.
const QDBusArgument& operator>>(const QDBusArgument& arg, ImageData&)
{
    return arg;
}
} // namespace

// This specialises a Qt template and has to stand at global scope, hence the namespace closed
// above and opened again below.
Q_DECLARE_METATYPE(ImageData)

namespace
{
// The screen savers that say whether the screen is locked (GetActive, ActiveChanged): KDE's,
// XFCE's and others' under freedesktop's name, GNOME Shell's under its own.
constexpr dbus::Interface kGnomeScreenSaver{"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver",
                                            "org.gnome.ScreenSaver"};
// Each one is both asked and listened to. One that is not on the bus answers with an error and
// simply has no say.
constexpr dbus::Interface kScreenSavers[] = {dbus::kScreenSaver, kGnomeScreenSaver};
const QString kActiveChanged = QStringLiteral("ActiveChanged");
} // namespace

// The open boxes and their notifications; while one is open, what it hears of the lock and
// of the notification server.
class Notices : public QObject
{
    Q_OBJECT

public:
    explicit Notices(std::function<void()> showAsked) : m_showAsked(std::move(showAsked)) {}
    ~Notices() override
    {
        // The program ends: what it still shows goes with it. Closes already sent are sent
        // again and waited for, briefly, so that none is lost as the process ends.
        for (const Open& b : m_boxes)
            if (b.notification)
                m_closing.push_back(b.notification);
        // Each close may block for up to 500 ms and they run one after another, so three closes to
        // a server that hangs delay the exit by about 1.5 s.
        for (uint id : m_closing)
            m_session.call(closeNotification(id), QDBus::Block, 500);
    }

    // Returns the number by which answered() finds the box, counted from 1. The first box starts
    // the watch, whose replies send the notification if the screen is locked. A later box has to
    // be sent here when the lock is already known, because setLocked() acts only on a change.
    int opened(const LockNotice::Box& box)
    {
        m_boxes.push_back({++m_lastBox, box});
        if (!m_watch)
            watch();
        else if (locked())
            send(m_lastBox);
        return m_lastBox;
    }

    void answered(int box)
    {
        // A number that is unknown or already answered is ignored.
        const auto it = find(box);
        if (it == m_boxes.end())
            return;
        if (it->notification)
            withdraw(it->notification);
        m_boxes.erase(it); // a notification still on its way is withdrawn when it comes
        if (m_boxes.empty())
            stopWatching();
    }

private slots:
    // ActiveChanged carries only the new state, not who sent it, so each screen saver has a slot
    // of its own. The service name used as key is the same one GetActive's reply is stored under,
    // so both update one entry.
    void freedesktopActive(bool active) { setLocked(dbus::kScreenSaver.service.data(), active); }
    void gnomeActive(bool active) { setLocked(kGnomeScreenSaver.service.data(), active); }
    void sessionChanged(const QString& interface, const QVariantMap& changed,
                        const QStringList& invalidated)
    {
        if (interface != kSessionInterface)
            return;
        // The signal brings either the new value or, under `invalidated`, only the name of the
        // property, and then the value has to be asked for.
        const auto hint = changed.find(kLockedHint);
        if (hint != changed.end())
            setLocked("logind", hint->toBool());
        else if (invalidated.contains(kLockedHint))
            askLockedHint();
    }
    // The server may tell of other programs' notifications too, so the id decides. Whatever the
    // action's key, the program is asked to show itself. The loop ends right after the callback,
    // which may lead to answered() and so change m_boxes under it.
    void actionInvoked(uint id, const QString& key)
    {
        for (const Open& b : m_boxes) {
            if (b.notification == id) {
                qCDebug(lcNotice, "notification %u: action %s", id, qPrintable(key));
                m_showAsked();
                return;
            }
        }
    }
    void notificationClosed(uint id, uint reason)
    {
        for (Open& b : m_boxes) {
            if (b.notification == id) {
                // Dismissed by the person, or gone with the server: a new lock sends it anew.
                qCDebug(lcNotice, "notification %u closed by the server (%u)", id, reason);
                b.notification = 0;
            }
        }
    }

private:
    struct Open {
        int box;
        LockNotice::Box what;
        // 0 while nothing is shown for the box; servers never hand out 0 as an id.
        uint notification = 0;
        // True from send() until Notify is answered or the capability query fails; it keeps a
        // second lock from sending the same box twice.
        bool sending = false;
    };

    // A call to the notification server.
    static QDBusMessage toServer(const QString& member, const QVariantList& args = {})
    {
        return dbus::call(kServer, kServerPath, kServer, member, args);
    }
    static QDBusMessage closeNotification(uint id)
    {
        return toServer(QStringLiteral("CloseNotification"), {id});
    }
    // Where a screen saver's ActiveChanged is told.
    static const char* activeSlot(const dbus::Interface& screenSaver)
    {
        // Used for connecting and disconnecting alike, as a disconnect works only with the very
        // slot that was connected.
        return screenSaver.service == kGnomeScreenSaver.service ? SLOT(gnomeActive(bool))
                                                                : SLOT(freedesktopActive(bool));
    }

    // Adding or erasing a box invalidates iterators, so replies carry the box's number and look it
    // up again here.
    std::vector<Open>::iterator find(int box)
    {
        return std::find_if(m_boxes.begin(), m_boxes.end(),
                            [box](const Open& b) { return b.box == box; });
    }
    // One source saying "locked" is enough. A source that has not answered has no entry, and with
    // no entries at all the screen counts as unlocked.
    bool locked() const
    {
        return std::any_of(m_locked.begin(), m_locked.end(),
                           [](const auto& s) { return s.second; });
    }

    // From the first box's opening: the lock's sources and the server's signals.
    void watch()
    {
        // Parent and context of everything that belongs to the watch: deleting it drops the
        // replies still pending and the service watcher in one go.
        m_watch = new QObject(this);
        for (const dbus::Interface& s : kScreenSavers) {
            // Connected before the state is asked, so that a change between the two is not missed.
            m_session.connect(s.service, s.path, s.name, kActiveChanged, this, activeSlot(s));
            const char* key = s.service.data();
            ask(m_session, s.call(QStringLiteral("GetActive")),
                m_watch, [this, key](const QDBusMessage& reply) {
                    if (reply.type() == QDBusMessage::ReplyMessage)
                        setLocked(key, reply.arguments().value(0).toBool());
                });
        }
        watchSession();
        m_session.connect(kServer, kServerPath, kServer, QStringLiteral("ActionInvoked"), this,
                          SLOT(actionInvoked(uint, QString)));
        m_session.connect(kServer, kServerPath, kServer, QStringLiteral("NotificationClosed"), this,
                          SLOT(notificationClosed(uint, uint)));
        auto* server = new QDBusServiceWatcher(kServer, m_session,
                                               QDBusServiceWatcher::WatchForOwnerChange, m_watch);
        connect(server, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString& before, const QString& after) {
                    // The next server may treat markup differently, so its capabilities are asked
                    // anew. Ids belong to the server that gave them and are forgotten with it; a
                    // server that appears while the screen is locked gets the open boxes again.
                    m_markup.reset();
                    if (!before.isEmpty()) {
                        qCInfo(lcNotice, "the notification service has gone");
                        for (Open& b : m_boxes)
                            b.notification = 0;
                    }
                    if (!after.isEmpty() && locked())
                        sendAll();
                });
    }

    // logind's word for this program's session, which a lock screen sets (LockedHint).
    void watchSession()
    {
        // Without a system bus the lock is known from the screen savers alone.
        if (!m_system.isConnected())
            return;
        // Three calls in a row, each needing the previous answer: the session's Id, its object
        // path, then the hint itself.
        ask(m_system,
            dbus::call(dbus::kLogind.service,
                       QStringLiteral("/org/freedesktop/login1/session/auto"), kProperties,
                       QStringLiteral("Get"), {kSessionInterface, QStringLiteral("Id")}),
            m_watch, [this](const QDBusMessage& reply) {
                if (reply.type() != QDBusMessage::ReplyMessage)
                    return; // no logind, or the program is in no session
                // Properties.Get wraps its value in a D-Bus variant, so it is unwrapped once more
                // than a plain reply.
                const QString id =
                    qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant().toString();
                // Its changes come on the session's own path, not on "auto".
                ask(m_system, dbus::kLogind.call(QStringLiteral("GetSession"), {id}),
                    m_watch, [this](const QDBusMessage& reply) {
                        if (reply.type() != QDBusMessage::ReplyMessage)
                            return;
                        // A path that is set also tells stopWatching() that there is a connection
                        // to undo.
                        m_sessionPath =
                            qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
                        m_system.connect(dbus::kLogind.service, m_sessionPath, kProperties,
                                         QStringLiteral("PropertiesChanged"), this,
                                         SLOT(sessionChanged(QString, QVariantMap, QStringList)));
                        askLockedHint();
                    });
            });
    }
    void askLockedHint()
    {
        if (!m_watch || m_sessionPath.isEmpty())
            return;
        ask(m_system,
            dbus::call(dbus::kLogind.service, m_sessionPath, kProperties, QStringLiteral("Get"),
                       {kSessionInterface, kLockedHint}),
            m_watch, [this](const QDBusMessage& reply) {
                if (reply.type() == QDBusMessage::ReplyMessage)
                    setLocked(
                        "logind",
                        qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant().toBool());
            });
    }

    // With the last answer nothing more is asked or heard.
    void stopWatching()
    {
        // The signals are connected to this object, not to m_watch, so deleting m_watch would
        // leave them in place. Each has to be disconnected with the same arguments it was
        // connected with.
        for (const dbus::Interface& s : kScreenSavers)
            m_session.disconnect(s.service, s.path, s.name, kActiveChanged, this, activeSlot(s));
        if (!m_sessionPath.isEmpty())
            m_system.disconnect(dbus::kLogind.service, m_sessionPath, kProperties,
                                QStringLiteral("PropertiesChanged"), this,
                                SLOT(sessionChanged(QString, QVariantMap, QStringList)));
        m_session.disconnect(kServer, kServerPath, kServer, QStringLiteral("ActionInvoked"), this,
                             SLOT(actionInvoked(uint, QString)));
        m_session.disconnect(kServer, kServerPath, kServer, QStringLiteral("NotificationClosed"),
                             this, SLOT(notificationClosed(uint, uint)));
        // Null from here on, which makes setLocked() and askLockedHint() do nothing and lets the
        // next opened() start a new watch.
        delete std::exchange(m_watch, nullptr);
        m_sessionPath.clear();
        // A "locked" left over from this watch would make the next one believe the screen is
        // locked before any source has answered.
        m_locked.clear();
    }

    // Records one source's word and acts only when the combined state turns. If the freedesktop
    // saver says locked, the boxes are sent; logind saying so too changes nothing. When the saver
    // then says unlocked, logind still holds the state, and only its own "unlocked" ends it.
    // Unlocking withdraws nothing: a notification stays until its box is answered.
    void setLocked(const char* source, bool on)
    {
        if (!m_watch)
            return;
        const bool before = locked();
        m_locked[source] = on;
        qCDebug(lcNotice, "%s says the screen is %s", source, on ? "locked" : "not locked");
        if (before == locked())
            return;
        // The combined state has just changed because of this source, so `on` equals the new
        // combined state.
        if (on)
            sendAll();
    }

    void sendAll()
    {
        // send() neither adds nor removes boxes and its replies come later from the event loop, so
        // the iteration stays valid.
        for (const Open& b : m_boxes)
            send(b.box);
    }

    // The server's word on markup first: a body is escaped only where markup is read.
    void send(int box)
    {
        const auto it = find(box);
        if (it == m_boxes.end() || it->notification || it->sending)
            return;
        // Set before any call goes out, so a further lock or server change meanwhile finds the box
        // taken.
        it->sending = true;
        if (m_markup) {
            notify(box);
            return;
        }
        // The first box to wait asks and the others join it: three boxes at one lock cost one
        // GetCapabilities and three Notify calls.
        m_waiting.push_back(box);
        if (m_waiting.size() > 1)
            return; // already asked
        // The context is this object, not m_watch: were the reply dropped with the watch,
        // m_waiting would never empty and no later box would ask again.
        ask(m_session, toServer(QStringLiteral("GetCapabilities")), this,
            [this](const QDBusMessage& reply) {
                const std::vector<int> waiting = std::exchange(m_waiting, {});
                if (reply.type() != QDBusMessage::ReplyMessage) {
                    noServer(reply);
                    // Freed again, so that the next lock makes a new attempt.
                    for (int b : waiting)
                        if (auto it = find(b); it != m_boxes.end())
                            it->sending = false;
                    return;
                }
                m_markup = reply.arguments().value(0).toStringList().contains(
                    QStringLiteral("body-markup"));
                // A box answered while waiting is no longer found and is skipped by notify().
                for (int b : waiting)
                    notify(b);
            });
    }

    // Needs m_markup to be set; both callers see to that.
    void notify(int box)
    {
        const auto it = find(box);
        if (it == m_boxes.end())
            return;
        // The urgency hint has to travel as a byte; a plain 2 would be sent as a 32-bit integer.
        QVariantMap hints{{QStringLiteral("urgency"), QVariant::fromValue(uchar(2))}, // critical
                          {QStringLiteral("desktop-entry"), kDesktopEntry}};
        QString icon;
        // The icon's name is sent only if the file is found in the data directories; otherwise the
        // name stays empty and the picture travels in the hints.
        if (!QStandardPaths::locate(
                 QStandardPaths::GenericDataLocation,
                 QStringLiteral("icons/hicolor/64x64/apps/%1.png").arg(kDesktopEntry))
                 .isEmpty()) {
            icon = kDesktopEntry;
        } else {
            // Registered once, at the first need, and before the call is marshalled, which could
            // not write the type otherwise.
            static const QMetaType registered = qDBusRegisterMetaType<ImageData>();
            Q_UNUSED(registered);
            hints.insert(
                QStringLiteral("image-data"),
                QVariant::fromValue(ImageData{QImage(QStringLiteral(":/icons/main.png"))
                                                  .convertToFormat(QImage::Format_RGBA8888)}));
        }
        // With markup "5 < 6" is sent as "5 &lt; 6" and shown as written; a server without markup
        // would show the escape itself. The summary is sent unescaped.
        const QString body = *m_markup ? it->what.text.toHtmlEscaped() : it->what.text;
        // Again this object is the context: the reply must arrive even after the last box was
        // answered and the watch ended, or the notification just made would stay on the screen
        // with nobody knowing its id.
        ask(m_session,
            toServer(QStringLiteral("Notify"),
                     {kAppName, uint(0), icon, it->what.summary, body,
                      QStringList{QStringLiteral("default"), QStringLiteral("Показать")}, hints,
                      0 /* until withdrawn */}),
            this, [this, box](const QDBusMessage& reply) {
                // Looked up anew, since boxes may have been opened or answered since the call.
                const auto it = find(box);
                if (it != m_boxes.end())
                    it->sending = false;
                if (reply.type() != QDBusMessage::ReplyMessage) {
                    noServer(reply);
                    return;
                }
                // The server works again, so its next failure is worth a warning.
                m_toldNoServer = false;
                const uint id = reply.arguments().value(0).toUInt();
                if (it == m_boxes.end()) { // answered meanwhile
                    withdraw(id);
                    return;
                }
                it->notification = id;
                qCDebug(lcNotice, "notification %u for box %d", id, box);
            });
    }

    void withdraw(uint id)
    {
        qCDebug(lcNotice, "notification %u withdrawn", id);
        // Kept until the server replies, with an error or not; what is still listed when the
        // program ends is closed once more by the destructor.
        m_closing.push_back(id);
        ask(m_session, closeNotification(id), this,
            [this, id](const QDBusMessage&) { std::erase(m_closing, id); });
    }

    void noServer(const QDBusMessage& reply)
    {
        // Warns once, then stays quiet until a Notify has succeeded, so that repeated locks do not
        // fill the log.
        if (std::exchange(m_toldNoServer, true))
            return;
        qCWarning(lcNotice, "no notification on a locked screen: %s",
                  qPrintable(reply.errorMessage()));
    }

    std::function<void()> m_showAsked;
    QDBusConnection m_session = QDBusConnection::sessionBus();
    QDBusConnection m_system = QDBusConnection::systemBus();
    std::vector<Open> m_boxes;
    // Numbers are not reused, so a late reply cannot be taken for a newer box's.
    int m_lastBox = 0;
    // While a box is open: the calls and watchers of the watch, which its end takes away.
    QObject* m_watch = nullptr;
    // The last word of each source, by service name or "logind".
    std::map<QByteArray, bool> m_locked;
    QString m_sessionPath;
    // Whether the server reads markup in a body; empty until it has been asked, and again after it
    // changes.
    std::optional<bool> m_markup;
    // Boxes held back until GetCapabilities is answered; not empty means the query is under way.
    std::vector<int> m_waiting;
    std::vector<uint> m_closing;
    bool m_toldNoServer = false;
};

struct SystemLockNotice::Platform {
    std::unique_ptr<Notices> notices;
};

SystemLockNotice::SystemLockNotice(QObject* parent) : QObject(parent), d(new Platform) {}

SystemLockNotice::~SystemLockNotice() = default;

int SystemLockNotice::opened(const Box& box)
{
    // Nothing of D-Bus is touched before the first box.
    if (!d->notices)
        d->notices = std::make_unique<Notices>([this] { showAsked(); });
    return d->notices->opened(box);
}

void SystemLockNotice::answered(int box)
{
    // Without a first box there is no Notices and nothing to withdraw.
    if (d->notices)
        d->notices->answered(box);
}

// Notifications go straight to the server over D-Bus here, so the tray icon is not used.
void SystemLockNotice::useTrayIcon(QSystemTrayIcon*) {}

#include "lock_notice.moc"
