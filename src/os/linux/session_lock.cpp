/*
 * Reduces what several D-Bus sources say about the screen's lock to one yes or no. A Locker for
 * each entry of kLockers reports over the session bus, while a chain of three calls over the
 * system bus finds logind's object for this session and then its LockedHint. Both routes end in
 * said(), which keeps the last word of each source in m_said and calls m_changed only when the
 * combined answer turns. A source that has not answered has no entry there and so counts as not
 * locked.
 */
#include "os/linux/session_lock.h"

#include "os/linux/dbus_ask.h"
#include "os/linux/dbus_interfaces.h"

#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QLoggingCategory>

#include <algorithm>

// What the program hears of the lock goes with what it notifies of it (lock_notice.cpp).
Q_DECLARE_LOGGING_CATEGORY(lcNotice)

namespace {
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString kLockedHint = QStringLiteral("LockedHint");
const QString kActiveChanged = QStringLiteral("ActiveChanged");
const QByteArray kLogind = QByteArrayLiteral("logind");

// The names the lockers speak under, each with GetActive and ActiveChanged: freedesktop's (KDE's,
// light-locker, and others'), GNOME Shell's own, and XFCE's own locker's (xfce4-screensaver).
constexpr dbus::Interface kLockers[] = {
    dbus::kScreenSaver,
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"},
    {"org.xfce.ScreenSaver", "/org/xfce/ScreenSaver", "org.xfce.ScreenSaver"},
};

// Properties.Get wraps its value in a D-Bus variant, which has to be opened before the value can
// be read. A reply without one gives an invalid QVariant, which reads as false or as an empty
// string, so callers check the reply's type first.
QVariant variantOf(const QDBusMessage& reply)
{
    return qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant();
}
} // namespace

// One name a locker speaks under: its signal heard, and its state asked once, for as long as
// this lives.
class SessionLock::Locker : public QObject
{
    Q_OBJECT

public:
    Locker(const dbus::Interface& name, QDBusConnection bus, std::function<void(bool)> said)
        : m_name(name), m_bus(std::move(bus)), m_said(std::move(said))
    {
        // Listened for before it is asked: a change between the two is not lost.
        m_bus.connect(m_name.service, m_name.path, m_name.name, kActiveChanged, this,
                      SLOT(activeChanged(bool)));
        dbus::ask(m_bus, m_name.call(QStringLiteral("GetActive")), this,
                  [this](const QDBusMessage& reply) {
                      // An error, such as nobody owning the name, is not a "not locked": it leaves
                      // m_said without an entry for this source.
                      if (reply.type() == QDBusMessage::ReplyMessage)
                          m_said(reply.arguments().value(0).toBool());
                  });
    }
    ~Locker() override
    {
        m_bus.disconnect(m_name.service, m_name.path, m_name.name, kActiveChanged, this,
                         SLOT(activeChanged(bool)));
    }

private slots:
    void activeChanged(bool active) { m_said(active); }

private:
    // Held by reference, so it must outlive the Locker: the elements of kLockers do, a temporary
    // would not.
    const dbus::Interface& m_name;
    QDBusConnection m_bus;
    std::function<void(bool)> m_said;
};

SessionLock::SessionLock(std::function<void(bool locked)> changed) : m_changed(std::move(changed))
{
    for (const dbus::Interface& name : kLockers) {
        // The service name is the key in m_said, so one locker's "not locked" cannot overwrite
        // another's "locked".
        const QByteArray source(name.service.data(), name.service.size());
        m_lockers.push_back(std::make_unique<Locker>(
            name, m_session, [this, source](bool locked) { said(source, locked); }));
    }
    watchSession();
}

SessionLock::~SessionLock()
{
    // The path stays empty until GetSession has answered, and until then there is no subscription
    // to undo. The lockers drop theirs in their own destructors.
    if (!m_sessionPath.isEmpty())
        m_system.disconnect(dbus::kLogind.service, m_sessionPath, kProperties,
                            QStringLiteral("PropertiesChanged"), this,
                            SLOT(sessionChanged(QString, QVariantMap, QStringList)));
}

bool SessionLock::locked() const
{
    return std::any_of(m_said.begin(), m_said.end(), [](const auto& s) { return s.second; });
}

// logind's word for this program's session: its id from "auto", the session's own path from the
// id, then LockedHint there.
void SessionLock::watchSession()
{
    // Without a system bus the lockers' word alone decides.
    if (!m_system.isConnected())
        return;
    dbus::ask(
        m_system,
        dbus::call(dbus::kLogind.service, QStringLiteral("/org/freedesktop/login1/session/auto"),
                   kProperties, QStringLiteral("Get"), {kSessionInterface, QStringLiteral("Id")}),
        this, [this](const QDBusMessage& reply) {
            if (reply.type() != QDBusMessage::ReplyMessage)
                return; // no logind, or the program is in no session
            dbus::ask(m_system,
                      dbus::kLogind.call(QStringLiteral("GetSession"), {variantOf(reply)}), this,
                      [this](const QDBusMessage& reply) {
                          if (reply.type() != QDBusMessage::ReplyMessage)
                              return;
                          m_sessionPath =
                              qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
                          m_system.connect(dbus::kLogind.service, m_sessionPath, kProperties,
                                           QStringLiteral("PropertiesChanged"), this,
                                           SLOT(sessionChanged(QString, QVariantMap, QStringList)));
                          // PropertiesChanged tells only of later changes, so a hint set already
                          // has to be asked for, and after connecting, so that no change falls
                          // between the two.
                          askLockedHint();
                      });
        });
}

void SessionLock::askLockedHint()
{
    dbus::ask(m_system,
              dbus::call(dbus::kLogind.service, m_sessionPath, kProperties, QStringLiteral("Get"),
                         {kSessionInterface, kLockedHint}),
              this, [this](const QDBusMessage& reply) {
                  if (reply.type() == QDBusMessage::ReplyMessage)
                      said(kLogind, variantOf(reply).toBool());
              });
}

void SessionLock::sessionChanged(const QString& interface, const QVariantMap& changed,
                                 const QStringList& invalidated)
{
    // The signal is shared by all interfaces of the object, and the hint belongs to this one
    // alone.
    if (interface != kSessionInterface)
        return;
    const auto hint = changed.find(kLockedHint);
    // A change comes either with its new value or merely as a name among the invalidated, in which
    // case the value has to be fetched.
    if (hint != changed.end())
        said(kLogind, hint->toBool());
    else if (invalidated.contains(kLockedHint))
        askLockedHint();
}

void SessionLock::said(const QByteArray& source, bool locked)
{
    // Taken before the map is written, or there would be nothing to compare with. Say logind
    // reports locked, then a locker does too: m_changed(true) is called once, at the first. When
    // logind takes its word back the locker's still stands, so nothing is called; m_changed(false)
    // follows when the locker reports unlocked as well.
    const bool before = this->locked();
    m_said[source] = locked;
    qCDebug(lcNotice, "%s says the screen is %s", source.constData(),
            locked ? "locked" : "not locked");
    if (before != this->locked())
        m_changed(!before);
}

#include "session_lock.moc"
