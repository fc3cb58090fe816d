#pragma once

// The screen's lock as the session tells it, heard for as long as a SessionLock lives: the
// lockers' own word (GetActive, then ActiveChanged) under each name a locker speaks under, and
// logind's LockedHint for this program's session, which a lock screen sets. Locked where any of
// them says so. Nothing is asked before one is made.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class SessionLock : public QObject
{
    Q_OBJECT

public:
    // `changed` is told, from the event loop, whenever the word of them all turns; the first
    // answers come the same way, so a screen locked already is told shortly after the start.
    explicit SessionLock(std::function<void(bool locked)> changed);
    ~SessionLock() override;
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

    // Whether any says the screen is locked now; false until one has answered.
    bool locked() const;

private slots:
    void sessionChanged(const QString& interface, const QVariantMap& changed,
                        const QStringList& invalidated);

private:
    class Locker;

    void watchSession();
    void askLockedHint();
    void said(const QByteArray& source, bool locked);

    std::function<void(bool)> m_changed;
    QDBusConnection m_session = QDBusConnection::sessionBus();
    QDBusConnection m_system = QDBusConnection::systemBus();
    std::vector<std::unique_ptr<Locker>> m_lockers;
    // logind's object for this session, once known: its changes come there, not on "auto".
    QString m_sessionPath;
    std::map<QByteArray, bool> m_said;
};
