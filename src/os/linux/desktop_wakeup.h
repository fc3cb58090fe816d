#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QDBusServiceWatcher;

// The desktop's own wake-up from sleep: Plasma's power manager sets the computer's wake alarm for
// any program of the session, holding the privilege itself, so that no helper of ours need hold
// it. It is looked for only once a wake-up is first wanted: nothing is asked of the bus at
// start-up. A wake-up belongs to the instance that took it: one that leaves the bus takes its
// wake-ups along, and a new one is asked anew.
class DesktopWakeup : public QObject
{
public:
    // `offeredChanged`: it became known whether it is offered, or that changed (its power
    // manager came, went or refused a wake-up).
    explicit DesktopWakeup(std::function<void()> offeredChanged);
    // Lets go of the wake-up it holds, without waiting for an answer.
    ~DesktopWakeup() override;

    // Starts looking for it, once; offeredChanged says when the answer is in.
    void lookFor();
    bool known() const { return m_known; }
    bool offered() const { return !m_owner.isEmpty() && !m_refused; }
    // Wakes the computer at this boot-clock moment, none when negative; only while offered.
    // Asked on the wall clock, so asked anew when the wall clock is set under it.
    void setMoment(qint64 dueBootMs);

private:
    void ownerIs(const QString& owner);
    void clear();

    std::function<void()> m_offeredChanged;
    QDBusServiceWatcher* m_watcher = nullptr;
    bool m_known = false;
    // The unique name of the power manager's instance; empty while there is none.
    QString m_owner;
    // That instance answered a wake-up with an error: it is not asked again.
    bool m_refused = false;
    // The wall-clock second asked for (seconds since the epoch), -1 for none; and the cookie
    // that instance answered it with, once answered.
    qint64 m_askedWall = -1;
    std::optional<uint> m_cookie;
    // Counts the requests: an answer to one cleared since is cleared in turn.
    int m_asked = 0;
};
