#include "os/linux/wake_alarm.h"

#include "os/linux/awake_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <iterator>

namespace {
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

WakeAlarm::WakeAlarm(const QString& helper)
    : m_helperPath(helper.isEmpty() ? installedHelper() : helper)
{
    m_restart.setSingleShot(true);
    connect(&m_restart, &QTimer::timeout, this, [this] {
        if (m_wakeBootMs >= 0 && !m_helper)
            startHelper();
    });
}

WakeAlarm::~WakeAlarm()
{
    stopHelper();
    for (QProcess* p : findChildren<QProcess*>()) {
        p->disconnect();
        p->waitForFinished(1000);
    }
}

void WakeAlarm::setMoment(qint64 dueBootMs)
{
    m_wakeBootMs = dueBootMs;
    stopHelper();
    m_restarts = 0;
    if (dueBootMs >= 0 && !m_refused)
        startHelper();
}

void WakeAlarm::stopHelper()
{
    m_restart.stop();
    if (!m_helper)
        return;
    QProcess* p = std::exchange(m_helper, nullptr);
    p->disconnect();
    p->closeWriteChannel(); // the helper ends and its alarm with it
    connect(p, &QProcess::finished, p, &QObject::deleteLater);
    if (p->state() == QProcess::NotRunning)
        p->deleteLater();
}

void WakeAlarm::startHelper()
{
    m_helper = new QProcess(this);
    m_helper->setProcessChannelMode(QProcess::SeparateChannels);
    QProcess* p = m_helper;
    connect(p, &QProcess::errorOccurred, this, [this, p](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart || p != m_helper)
            return;
        m_helper = nullptr;
        p->deleteLater();
        if (!std::exchange(m_toldCannotStart, true))
            qCWarning(lcAwake, "cannot wake the computer from sleep: no helper at %s (%s)",
                      qPrintable(m_helperPath), qPrintable(p->errorString()));
        startAgain();
    });
    connect(p, &QProcess::finished, this, [this, p](int code, QProcess::ExitStatus status) {
        if (p != m_helper)
            return;
        m_helper = nullptr;
        p->deleteLater();
        // It ends by itself only when the moment came or its input closed (0), or it was
        // asked something it cannot take (2, 3). Its wait failing (4) loses the alarm as an end
        // from outside does (a signal, or a crash handler's own exit code): the moment is still
        // wanted.
        if (status == QProcess::NormalExit && code == 4) {
            if (m_restarts == 0)
                qCWarning(lcAwake, "the wake alarm's helper failed (%s); starting it again",
                          qPrintable(QString::fromLocal8Bit(p->readAllStandardError()).trimmed()));
            startAgain();
        } else if (status == QProcess::CrashExit || (code != 0 && code != 2 && code != 3)) {
            if (m_restarts == 0)
                qCWarning(lcAwake, "the wake alarm's helper ended unasked; starting it again");
            startAgain();
        } else if (code == 3) { // the system refused the wake alarm (no privilege, no clock)
            m_refused = true;
            qCWarning(lcAwake, "cannot wake the computer from sleep: %s",
                      qPrintable(QString::fromLocal8Bit(p->readAllStandardError()).trimmed()));
        }
    });
    qCDebug(lcAwake) << "wake helper started for" << m_wakeBootMs << "on the boot clock";
    p->start(m_helperPath, {QString::number(m_wakeBootMs)});
}

void WakeAlarm::startAgain()
{
    static constexpr int kPausesMs[] = {0, 1000, 5000, 60000};
    m_restart.start(kPausesMs[qMin(m_restarts++, int(std::size(kPausesMs)) - 1)]);
}
