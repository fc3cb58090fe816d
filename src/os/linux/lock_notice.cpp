// A box's notification on a locked screen, through the desktop's notification server
// (org.freedesktop.Notifications); the lock as SessionLock hears it.
#include "os/LockNotice.h"

#include "os/linux/dbus_ask.h"
#include "os/linux/dbus_interfaces.h"
#include "os/linux/session_lock.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>
#include <QImage>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

// What the program hears of the screen's lock and what it notifies
// (QT_LOGGING_RULES="alarm.notice.debug=true").
Q_LOGGING_CATEGORY(lcNotice, "alarm.notice", QtInfoMsg)

namespace {
const QString kServer = QStringLiteral("org.freedesktop.Notifications");
const QString kServerPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kAppName = QStringLiteral("Будильник таймер");
const QString kDesktopEntry = QStringLiteral("org.example.AlarmTimer");
// The bus itself, and how long it may take to answer at the end (it answers at once).
constexpr dbus::Interface kBus{"org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus"};
constexpr int kBusMs = 250;

// The notification's picture where the program's icon is not installed (run from its build
// tree): the image itself, as the "image-data" hint carries it (width, height, stride, alpha,
// bits, channels, pixels).
struct ImageData {
    QImage image;
};
QDBusArgument& operator<<(QDBusArgument& arg, const ImageData& data)
{
    const QImage& i = data.image;
    arg.beginStructure();
    arg << i.width() << i.height() << int(i.bytesPerLine()) << true << 8 << 4
        << QByteArray(reinterpret_cast<const char*>(i.constBits()), int(i.sizeInBytes()));
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, ImageData&) { return arg; }
} // namespace

// This specialises a Qt template and has to stand at global scope, hence the namespace closed
// above and opened again below.
Q_DECLARE_METATYPE(ImageData)

// The open boxes and their notifications; while one is open, what it hears of the lock and
// of the notification server.
class Notices : public QObject
{
    Q_OBJECT

public:
    explicit Notices(std::function<void()> showAsked) : m_showAsked(std::move(showAsked)) {}
    ~Notices() override
    {
        // The program ends: what it still shows goes with it. The server, which may be slow or
        // stuck, is not waited for; the bus is, as a process that ends at once may not have
        // written what it sent last (Qt 6.8 did not, a few times in 200): the bus answers a
        // question of its own only once it has taken all sent before, and hands that on to the
        // server also after the program has gone.
        bool withdrawn = false;
        for (const Open& b : m_boxes) {
            if (b.notification) {
                withdraw(b.notification);
                withdrawn = true;
            }
        }
        if (withdrawn)
            m_session.call(kBus.call(QStringLiteral("GetId")), QDBus::Block, kBusMs);
    }

    int opened(const LockNotice::Box& box)
    {
        m_boxes.push_back({++m_lastBox, box});
        if (!m_lock)
            watch();
        else if (locked())
            send(m_lastBox);
        return m_lastBox;
    }

    void answered(int box)
    {
        const auto it = find(box);
        if (it == m_boxes.end())
            return;
        if (it->notification)
            withdraw(it->notification);
        m_boxes.erase(it); // a notification still on its way is withdrawn when it comes
        // One left behind by a server that has gone is closed when the next one comes.
        if (m_boxes.empty() && m_leftBehind.empty())
            stopWatching();
    }

private slots:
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
    // The server's signals, heard while a box is open.
    void serverSignals(bool heard)
    {
        const auto hear = [this, heard](const QString& member, const char* slot) {
            if (heard)
                m_session.connect(kServer, kServerPath, kServer, member, this, slot);
            else
                m_session.disconnect(kServer, kServerPath, kServer, member, this, slot);
        };
        hear(QStringLiteral("ActionInvoked"), SLOT(actionInvoked(uint, QString)));
        hear(QStringLiteral("NotificationClosed"), SLOT(notificationClosed(uint, uint)));
    }

    std::vector<Open>::iterator find(int box)
    {
        return std::find_if(m_boxes.begin(), m_boxes.end(),
                            [box](const Open& b) { return b.box == box; });
    }
    bool locked() const { return m_lock && m_lock->locked(); }

    // From the first box's opening: the lock, and the server's signals and comings and goings.
    void watch()
    {
        m_lock = std::make_unique<SessionLock>([this](bool locked) {
            if (locked)
                sendAll();
        });
        serverSignals(true);
        m_server = new QDBusServiceWatcher(kServer, m_session,
                                           QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(m_server, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString& before, const QString& after) {
                    m_markup.reset();
                    if (!before.isEmpty()) {
                        qCInfo(lcNotice, "the notification service has gone");
                        for (Open& b : m_boxes) {
                            if (b.notification)
                                m_leftBehind.push_back(std::exchange(b.notification, 0));
                        }
                    }
                    if (after.isEmpty())
                        return;
                    // Most servers lose what they showed when they end; GNOME Shell 48 keeps
                    // it, in the shell, whose service that owns the server's name passes each
                    // call on: there it is closed by its id before it is sent anew, or it would
                    // be shown twice. A server started afresh has nothing under that id yet:
                    // this is the first it hears.
                    for (uint id : std::exchange(m_leftBehind, {}))
                        withdraw(id);
                    if (m_boxes.empty()) { // all answered while the server was away
                        QMetaObject::invokeMethod(
                            this,
                            [this] {
                                if (m_boxes.empty() && m_leftBehind.empty() && m_server)
                                    stopWatching();
                            },
                            Qt::QueuedConnection);
                    } else if (locked())
                        sendAll();
                });
    }

    // With the last answer nothing more is asked or heard.
    void stopWatching()
    {
        m_lock.reset();
        serverSignals(false);
        delete std::exchange(m_server, nullptr);
    }

    void sendAll()
    {
        for (const Open& b : m_boxes)
            send(b.box);
    }
    // The server's word on markup first: a body is escaped only where markup is read.
    void send(int box)
    {
        const auto it = find(box);
        if (it == m_boxes.end() || it->notification || it->sending)
            return;
        it->sending = true;
        if (m_markup) {
            notify(box);
            return;
        }
        m_waiting.push_back(box);
        if (m_waiting.size() > 1)
            return; // already asked
        dbus::ask(m_session, toServer(QStringLiteral("GetCapabilities")), this,
                  [this](const QDBusMessage& reply) {
                      const std::vector<int> waiting = std::exchange(m_waiting, {});
                      if (reply.type() != QDBusMessage::ReplyMessage) {
                          noServer(reply);
                          for (int b : waiting)
                              if (auto it = find(b); it != m_boxes.end())
                                  it->sending = false;
                          return;
                      }
                      m_markup = reply.arguments().value(0).toStringList().contains(
                          QStringLiteral("body-markup"));
                      for (int b : waiting)
                          notify(b);
                  });
    }

    void notify(int box)
    {
        const auto it = find(box);
        if (it == m_boxes.end())
            return;
        QVariantMap hints{{QStringLiteral("urgency"), QVariant::fromValue(uchar(2))}, // critical
                          {QStringLiteral("desktop-entry"), kDesktopEntry}};
        QString icon;
        if (!QStandardPaths::locate(
                 QStandardPaths::GenericDataLocation,
                 QStringLiteral("icons/hicolor/64x64/apps/%1.png").arg(kDesktopEntry))
                 .isEmpty()) {
            icon = kDesktopEntry;
        } else {
            static const QMetaType registered = qDBusRegisterMetaType<ImageData>();
            Q_UNUSED(registered);
            hints.insert(
                QStringLiteral("image-data"),
                QVariant::fromValue(ImageData{QImage(QStringLiteral(":/icons/main.png"))
                                                  .convertToFormat(QImage::Format_RGBA8888)}));
        }
        const QString body = *m_markup ? it->what.text.toHtmlEscaped() : it->what.text;
        dbus::ask(m_session,
                  toServer(QStringLiteral("Notify"),
                           {kAppName, uint(0), icon, it->what.summary, body,
                            QStringList{QStringLiteral("default"), QStringLiteral("Показать")},
                            hints, 0 /* until withdrawn */}),
                  this, [this, box](const QDBusMessage& reply) {
                      const auto it = find(box);
                      if (it != m_boxes.end())
                          it->sending = false;
                      if (reply.type() != QDBusMessage::ReplyMessage) {
                          noServer(reply);
                          return;
                      }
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

    // No answer is awaited: there is nothing to do with it.
    void withdraw(uint id)
    {
        qCDebug(lcNotice, "notification %u withdrawn", id);
        m_session.send(toServer(QStringLiteral("CloseNotification"), {id}));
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
    std::vector<Open> m_boxes;
    int m_lastBox = 0;
    // While a box is open.
    std::unique_ptr<SessionLock> m_lock;
    QDBusServiceWatcher* m_server = nullptr;
    std::optional<bool> m_markup;
    std::vector<int> m_waiting;
    // The notifications shown by a server that has gone, for the one that comes next.
    std::vector<uint> m_leftBehind;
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
