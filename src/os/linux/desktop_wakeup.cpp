#include "os/linux/desktop_wakeup.h"

#include "os/Clock.h"
#include "os/linux/awake_log.h"
#include "os/linux/dbus_ask.h"
#include "os/linux/dbus_interfaces.h"

#include <QDateTime>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>

namespace {
// Plasma's power manager (powerdevil). Its wake-up is a moment on the wall clock, in whole
// seconds; when it comes it calls back at the path given, where nothing need answer: the
// program's own watch is what wakes the program.
constexpr dbus::Interface kPowerManagement{"org.kde.Solid.PowerManagement",
                                           "/org/kde/Solid/PowerManagement",
                                           "org.kde.Solid.PowerManagement"};
const QString kCallbackPath = QStringLiteral("/org/example/AlarmTimer/Wakeup");

QDBusConnection bus() { return QDBusConnection::sessionBus(); }
} // namespace

DesktopWakeup::DesktopWakeup(std::function<void()> offeredChanged)
    : m_offeredChanged(std::move(offeredChanged))
{
}

DesktopWakeup::~DesktopWakeup() { clear(); }

void DesktopWakeup::lookFor()
{
    if (m_known || m_watcher)
        return;
    if (!bus().isConnected()) { // no session bus: nothing offers it, and no call is answered
        ownerIs({});
        return;
    }
    m_watcher = new QDBusServiceWatcher(kPowerManagement.service, bus(),
                                        QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) { ownerIs(newOwner); });
    // Asked of the bus, never by a call to the service, which could start one outside Plasma.
    // The bus answers and tells of changes in the order they happened.
    dbus::ask(bus(), dbus::kBus.call(QStringLiteral("GetNameOwner"), {kPowerManagement.service}),
              this, [this](const QDBusMessage& reply) {
                  ownerIs(reply.type() == QDBusMessage::ReplyMessage
                              ? reply.arguments().value(0).toString()
                              : QString());
              });
}

void DesktopWakeup::ownerIs(const QString& owner)
{
    const bool wasKnown = std::exchange(m_known, true);
    const bool was = offered();
    if (owner != m_owner) {
        // The wake-up went with the instance that took it; a new one is asked anew, and its
        // cookies are others' wake-ups.
        m_owner = owner;
        m_refused = false;
        m_cookie.reset();
        m_askedWall = -1;
        ++m_asked;
        if (was && !offered())
            qCWarning(lcAwake, "wake-up from sleep: the desktop's power manager left the bus");
    }
    if (!wasKnown || was != offered())
        m_offeredChanged();
}

void DesktopWakeup::setMoment(qint64 dueBootMs)
{
    qint64 wall = -1;
    if (dueBootMs >= 0) {
        const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
        // Rounded down: woken up to a second early rather than late. One due now needs none.
        wall = (nowMs + dueBootMs - SystemClock().bootMs()) / 1000;
        if (wall * 1000 <= nowMs)
            wall = -1;
    }
    // The same moment worked out anew moves by some milliseconds, and may cross a second.
    if (wall >= 0 && m_askedWall >= 0 && qAbs(wall - m_askedWall) <= 1)
        return;
    clear();
    if (wall < 0 || !offered())
        return;
    m_askedWall = wall;
    const int asked = ++m_asked;
    const QString owner = m_owner;
    dbus::ask(
        bus(),
        kPowerManagement.call(QStringLiteral("scheduleWakeup"),
                              {bus().baseService(),
                               QVariant::fromValue(QDBusObjectPath(kCallbackPath)), quint64(wall)},
                              owner),
        this, [this, asked, owner](const QDBusMessage& reply) {
            if (owner != m_owner)
                return; // that instance is gone, and its wake-ups with it
            if (reply.type() != QDBusMessage::ReplyMessage) {
                if (asked != m_asked)
                    return;
                qCWarning(lcAwake, "wake-up from sleep: the desktop's power manager refused it: %s",
                          qPrintable(reply.errorMessage()));
                m_askedWall = -1;
                m_refused = true;
                m_offeredChanged();
                return;
            }
            const uint cookie = reply.arguments().value(0).toUInt();
            if (asked != m_asked) { // cleared, or asked anew, before the answer
                bus().asyncCall(
                    kPowerManagement.call(QStringLiteral("clearWakeup"), {int(cookie)}, owner));
                return;
            }
            m_cookie = cookie;
            qCDebug(lcAwake, "wake-up from sleep: the desktop's power manager holds %u for %s",
                    cookie,
                    qPrintable(QDateTime::fromSecsSinceEpoch(m_askedWall).toString(Qt::ISODate)));
        });
}

void DesktopWakeup::clear()
{
    ++m_asked; // an answer still to come is cleared when it comes
    m_askedWall = -1;
    if (const std::optional<uint> cookie = std::exchange(m_cookie, std::nullopt))
        bus().asyncCall(
            kPowerManagement.call(QStringLiteral("clearWakeup"), {int(*cookie)}, m_owner));
}
