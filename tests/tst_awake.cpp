// Keeping the computer awake on Linux, at the process boundary: the desktop's services on a
// private bus (fakes that answer as the real ones do, logind with a real descriptor), and the
// wake alarm's helper as the system sees it (/proc/PID/fdinfo).
#include "Fakes.h"
#include "os/Awake.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <time.h>
#include <unistd.h>

#if !defined(FAKE_SERVICES) || !defined(WAKE_HELPER)
#error FAKE_SERVICES and WAKE_HELPER must name the helper programs
#endif

namespace {
qint64 bootMs()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The wake alarm helpers this process has started, and the timers they hold as
// "clockid <id> <seconds left>".
QStringList wakeAlarms()
{
    QStringList alarms;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + pid + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = stat.readAll().split(' ');
        if (fields.size() < 4 || fields[3].toLongLong() != QCoreApplication::applicationPid() ||
            !fields[1].contains("alarm_timer_wak"))
            continue;
        const QDir fds("/proc/" + pid + "/fd");
        for (const QFileInfo& fd : fds.entryInfoList(QDir::System)) {
            if (!fd.symLinkTarget().contains("timerfd"))
                continue;
            QFile info("/proc/" + pid + "/fdinfo/" + fd.fileName());
            if (!info.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromLatin1(info.readAll());
            const auto clock = QRegularExpression("clockid: (\\d+)").match(text);
            const auto value = QRegularExpression("it_value: \\((\\d+),").match(text);
            alarms << QStringLiteral("clockid %1 %2").arg(clock.captured(1), value.captured(1));
        }
    }
    return alarms;
}

QStringList g_warnings;
void recordWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}
} // namespace

class AwakeTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_log;

    // The fake services, ended with the test that started them.
    struct Fakes : QProcess {
        ~Fakes() override
        {
            kill();
            waitForFinished();
        }
    };
    std::unique_ptr<Fakes> startServices(const QStringList& names)
    {
        QFile::remove(m_log);
        auto p = std::make_unique<Fakes>();
        p->start(FAKE_SERVICES, QStringList{m_log, "0"} + names);
        if (!p->waitForReadyRead(5000) || !p->readAll().contains("ready"))
            return nullptr;
        return p;
    }

    QStringList logLines() const
    {
        QFile file(m_log);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    static bool isRoot() { return ::geteuid() == 0; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_log = m_dir.filePath("calls.log");
        QVERIFY2(usePrivateBuses(m_daemon), "no private bus");
    }

    void cleanupTestCase()
    {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    // The first service there is holds the request, until it is let go: the portal, the
    // session manager, PowerManagement, logind's idle inhibitor last. The person's own
    // suspend is never blocked: only the idle suspend (the portal's and session manager's
    // flag 4) and, for a box after a waking, the screen's blanking (flag 8).
    void heldThroughTheFirstService_data()
    {
        QTest::addColumn<QStringList>("services");
        QTest::addColumn<bool>("screen"); // keepScreenOn rather than hold
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QString>("letGo");
        const QString reason = "Запущен будильник или таймер";
        const QString request = "/org/freedesktop/portal/desktop/request/1/t";
        QTest::newRow("portal")
            << QStringList{"portal", "gnome", "powermanagement", "login1"} << false
            << QStringList{"portal org.freedesktop.portal.Inhibit Inhibit  4 {reason=" + reason + "}"}
            << "portal org.freedesktop.portal.Request Close " + request;
        QTest::newRow("session manager")
            << QStringList{"gnome", "powermanagement", "login1"} << false
            << QStringList{"gnome org.gnome.SessionManager Inhibit org.example.AlarmTimer 0 " +
                           reason + " 4"}
            << "gnome org.gnome.SessionManager Uninhibit 7";
        QTest::newRow("PowerManagement")
            << QStringList{"powermanagement", "login1"} << false
            << QStringList{"powermanagement org.freedesktop.PowerManagement.Inhibit Inhibit "
                           "tst_awake " + reason}
            << "powermanagement org.freedesktop.PowerManagement.Inhibit UnInhibit 7";
        QTest::newRow("logind")
            << QStringList{"login1"} << false
            << QStringList{"login1 org.freedesktop.login1.Manager Inhibit idle tst_awake " + reason +
                           " block"}
            << "login1 released: descriptor closed";
        QTest::newRow("screen, portal")
            << QStringList{"portal", "screensaver"} << true
            << QStringList{"portal org.freedesktop.portal.Inhibit Inhibit  8 "
                           "{reason=Сработал будильник или таймер}"}
            << "portal org.freedesktop.portal.Request Close " + request;
        QTest::newRow("screen, ScreenSaver")
            << QStringList{"screensaver"} << true
            << QStringList{"screensaver org.freedesktop.ScreenSaver Inhibit tst_awake Сработал "
                           "будильник или таймер"}
            << "screensaver org.freedesktop.ScreenSaver UnInhibit 7";
    }
    void heldThroughTheFirstService()
    {
        QFETCH(QStringList, services);
        QFETCH(bool, screen);
        QFETCH(QStringList, held);
        QFETCH(QString, letGo);
        auto fakes = startServices(services);
        QVERIFY(fakes);
        {
            SystemAwake awake(m_dir.filePath("no-helper"));
            const auto set = [&](bool on) { screen ? awake.keepScreenOn(on) : awake.hold(on); };
            set(true);
            set(true); // asked once
            QTRY_COMPARE(logLines(), held);
            set(false);
            QTRY_COMPARE(logLines(), held + QStringList{letGo});
        }
        QTest::qWait(200);
        QCOMPARE(logLines(), held + QStringList{letGo}); // nothing more
    }

    // Let go before the service has answered: let go as soon as it answers; before a service
    // that is not there has said so, nothing further is asked.
    void letGoBeforeTheAnswer_data()
    {
        QTest::addColumn<QStringList>("services");
        QTest::addColumn<QStringList>("asked"); // the members called, in order
        QTest::newRow("answered") << QStringList{"portal"} << QStringList{"Inhibit", "Close"};
        QTest::newRow("no portal") << QStringList{"gnome"} << QStringList{};
    }
    void letGoBeforeTheAnswer()
    {
        QFETCH(QStringList, services);
        QFETCH(QStringList, asked);
        auto fakes = startServices(services);
        QVERIFY(fakes);
        SystemAwake awake(m_dir.filePath("no-helper"));
        awake.hold(true);
        awake.hold(false);
        QTest::qWait(300);
        QStringList seen;
        for (const QString& line : logLines())
            seen << line.section(' ', 2, 2);
        QCOMPARE(seen, asked);
    }

    // No service at all: nothing is held, the program goes on, and the log says so once.
    void noServiceSaysSoOnce()
    {
        auto fakes = startServices({});
        QVERIFY(fakes);
        g_warnings.clear();
        const auto previous = qInstallMessageHandler(recordWarnings);
        SystemAwake awake(m_dir.filePath("no-helper"));
        for (int i = 0; i < 2; ++i) {
            awake.hold(true);
            QTRY_VERIFY(!g_warnings.isEmpty());
            awake.hold(false);
        }
        QTest::qWait(200);
        qInstallMessageHandler(previous);
        QCOMPARE(g_warnings, QStringList{"idle suspend: no service to ask"});
    }

    // A program that ends without letting go, a crash among such ends, leaves nothing held:
    // each service lets go when the holder's connection or descriptor goes.
    void releasedWhenTheProcessIsKilled_data()
    {
        QTest::addColumn<QString>("service");
        QTest::newRow("portal") << "portal";
        QTest::newRow("session manager") << "gnome";
        QTest::newRow("logind") << "login1";
    }
    void releasedWhenTheProcessIsKilled()
    {
        QFETCH(QString, service);
        auto fakes = startServices({service});
        QVERIFY(fakes);
        QProcess holder;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("AWAKE_TEST_HOLD", "1");
        holder.setProcessEnvironment(env);
        holder.start(QCoreApplication::applicationFilePath());
        QTRY_COMPARE(logLines().size(), 1);
        QVERIFY(logLines().at(0).contains(" Inhibit "));
        ::kill(pid_t(holder.processId()), SIGKILL);
        holder.waitForFinished();
        QTRY_COMPARE(logLines().size(), 2);
        QVERIFY2(logLines().at(1).startsWith(service + " released: "), qPrintable(logLines().at(1)));
    }

    // The helper sets a wake alarm on the boot clock's alarm twin for the moment asked, moves
    // it when asked anew, and ends when it is no longer wanted. Setting one takes
    // CAP_WAKE_ALARM, which root holds.
    void wakeAlarmSet()
    {
        if (!isRoot())
            QSKIP("setting a wake alarm takes CAP_WAKE_ALARM (run as root)");
        SystemAwake awake(WAKE_HELPER);
        awake.wakeAt(bootMs() + 3600 * 1000);
        // CLOCK_BOOTTIME_ALARM is clock 9; an hour is left, less the moments since.
        QTRY_COMPARE(wakeAlarms(), QStringList{"clockid 9 3599"});
        awake.wakeAt(bootMs() + 3600 * 1000 + 500); // the same moment, worked out anew
        awake.wakeAt(bootMs() + 7200 * 1000);
        QTRY_COMPARE(wakeAlarms(), QStringList{"clockid 9 7199"});
        awake.wakeAt(-1);
        QTRY_COMPARE(wakeAlarms(), QStringList{});
    }

    // The helper itself: it ends with its input, refuses what is not a moment within reach,
    // and without the capability says why and ends with 3.
    void helperOnItsOwn_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("withCapability");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        const QString inAMinute = QString::number(bootMs() + 60000);
        QTest::newRow("its input closes") << QStringList{inAMinute} << true << 0 << "";
        QTest::newRow("not a number") << QStringList{"12ab"} << true << 2 << "usage";
        QTest::newRow("too far ahead")
            << QStringList{QString::number(bootMs() + 27LL * 3600 * 1000)} << true << 2 << "usage";
        QTest::newRow("two moments") << QStringList{inAMinute, inAMinute} << true << 2 << "usage";
        QTest::newRow("without the capability")
            << QStringList{inAMinute} << false << 3 << "needs CAP_WAKE_ALARM";
    }
    void helperOnItsOwn()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, withCapability);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        if (withCapability && !isRoot() && exitCode == 0)
            QSKIP("setting a wake alarm takes CAP_WAKE_ALARM (run as root)");
        QProcess helper;
        if (!withCapability && isRoot())
            helper.start("setpriv", QStringList{"--bounding-set=-wake_alarm", "--inh-caps=-wake_alarm",
                                                WAKE_HELPER} + args);
        else
            helper.start(WAKE_HELPER, args);
        QVERIFY(helper.waitForStarted());
        helper.closeWriteChannel();
        QVERIFY(helper.waitForFinished(5000));
        QCOMPARE(helper.exitCode(), exitCode);
        QVERIFY2(QString::fromLocal8Bit(helper.readAllStandardError()).contains(says),
                 qPrintable(says));
    }

    // Without the capability the program works on and says once why it cannot wake the
    // computer; it starts the helper no more.
    void withoutTheCapabilitySaysSoOnce()
    {
        const QString wrapper = m_dir.filePath("helper-without");
        QFile script(wrapper);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QByteArray("#!/bin/sh\n") +
                     (isRoot() ? "exec setpriv --bounding-set=-wake_alarm --inh-caps=-wake_alarm "
                               : "exec ") +
                     WAKE_HELPER + " \"$@\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        g_warnings.clear();
        const auto previous = qInstallMessageHandler(recordWarnings);
        SystemAwake awake(wrapper);
        awake.wakeAt(bootMs() + 60000);
        QTRY_VERIFY(!g_warnings.isEmpty());
        awake.wakeAt(bootMs() + 120000);
        QTest::qWait(300);
        qInstallMessageHandler(previous);
        QCOMPARE(g_warnings.size(), 1);
        QVERIFY2(g_warnings[0].startsWith("cannot wake the computer from sleep: ") &&
                     g_warnings[0].contains("CAP_WAKE_ALARM"),
                 qPrintable(g_warnings[0]));
        QCOMPARE(wakeAlarms(), QStringList{});
    }
};

int main(int argc, char** argv)
{
    // The holder that the kill test ends: holds the idle suspend request, then waits.
    if (qEnvironmentVariableIsSet("AWAKE_TEST_HOLD")) {
        QCoreApplication app(argc, argv);
        SystemAwake awake(QStringLiteral("/nonexistent"));
        awake.hold(true);
        return app.exec();
    }
    QCoreApplication app(argc, argv);
    AwakeTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_awake.moc"
