#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QProcess;

// The computer's wake alarm, set by the wake helper (alarm_timer_wake), a program of its own
// as setting it takes a privilege the desktop program must not hold. The helper holds the alarm
// until the moment comes or its input closes. One that ends otherwise (killed, crashed, its
// wait failed) or cannot be started is started again for the same moment: at once, then after
// pauses that grow, so that one that keeps failing is not spun.
class WakeAlarm : public QObject
{
public:
    // `helper`: the wake helper's path; empty for the one installed with the program.
    explicit WakeAlarm(const QString& helper);
    // Helpers still ending are waited for: their input has closed, so they end at once.
    ~WakeAlarm() override;

    // The boot-clock moment asked for; negative for none.
    qint64 moment() const { return m_wakeBootMs; }
    // The computer is woken at this boot-clock moment; none when negative.
    void setMoment(qint64 dueBootMs);

private:
    void stopHelper();
    void startHelper();
    void startAgain();

    QString m_helperPath;
    QProcess* m_helper = nullptr;
    qint64 m_wakeBootMs = -1;
    // The system refused the wake alarm: no helper can set it.
    bool m_refused = false;
    bool m_toldCannotStart = false;
    int m_restarts = 0;
    QTimer m_restart;
};
