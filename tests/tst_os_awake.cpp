// Keeping the computer awake on Linux, at the process boundary: the desktop's services on a
// private bus (fakes that answer as the real ones do, logind with a real descriptor), and the
// wake alarm's helper as the system sees it (/proc/PID/fdinfo).
#include "Fakes.h"
#include "os/Awake.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <sys/resource.h>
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

// The wake alarm helpers that `parent` (this process by default) has started.
QStringList wakeHelpers(qint64 parent = QCoreApplication::applicationPid())
{
    QStringList helpers;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + pid + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = stat.readAll().split(' ');
        if (fields.size() >= 4 && fields[3].toLongLong() == parent &&
            fields[1].contains("alarm_timer_wak"))
            helpers << pid;
    }
    return helpers;
}

// The timers the wake alarm helpers hold, as "clockid <id> <seconds left>".
QStringList wakeAlarms()
{
    QStringList alarms;
    for (const QString& pid : wakeHelpers()) {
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

// Makes a waiting helper's wait fail for real: allowed one descriptor, its poll of two is
// refused (EINVAL) when a stop and a continue have made it start the poll again. It is
// continued only once stopped: a continue sent before would take the stop back unseen.
bool failTheWait(pid_t pid)
{
    const rlimit one{1, 1};
    if (::prlimit(pid, RLIMIT_NOFILE, &one, nullptr) != 0 || ::kill(pid, SIGSTOP) != 0)
        return false;
    const auto stopped = [pid] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray fields = stat.readAll(); // pid (name) state ...
        return fields.mid(fields.lastIndexOf(')') + 2).startsWith('T');
    };
    QElapsedTimer waited;
    waited.start();
    while (!stopped() && waited.elapsed() < 5000)
        QTest::qWait(10);
    return stopped() && ::kill(pid, SIGCONT) == 0;
}

// A sanitized helper's leak check at its end needs descriptors that failTheWait() takes away:
// left out for the helpers started meanwhile.
struct LeakCheckOff {
    const QByteArray before = qgetenv("ASAN_OPTIONS");
    const bool on;
    explicit LeakCheckOff(bool on) : on(on)
    {
        if (on)
            qputenv("ASAN_OPTIONS", before + (before.isEmpty() ? "" : ":") + "detect_leaks=0");
    }
    ~LeakCheckOff()
    {
        if (on)
            qputenv("ASAN_OPTIONS", before);
    }
};

QStringList g_warnings;
void recordWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}
// What the program says of keeping awake, its debug words aside.
QStringList g_messages;
void recordMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtDebugMsg && qstrcmp(context.category, "alarm.awake") == 0)
        g_messages << text;
}
// Every helper the program starts, as its debug words say.
int g_helperStarts = 0;
void recordMessagesAndStarts(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtDebugMsg && text.startsWith("wake helper started for"))
        ++g_helperStarts;
    recordMessages(type, context, text);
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
    // `freshLog`: the calls logged so far are forgotten; else this copy's are added to them.
    // `answerAfterMs`: how late they answer each call.
    std::unique_ptr<Fakes> startServices(const QStringList& names, bool freshLog = true,
                                         int answerAfterMs = 0)
    {
        if (freshLog)
            QFile::remove(m_log);
        auto p = std::make_unique<Fakes>();
        p->start(FAKE_SERVICES, QStringList{m_log, QString::number(answerAfterMs)} + names);
        if (!p->waitForReadyRead(5000) || !p->readAll().contains("ready")) {
            qWarning() << "the fake services did not start:" << p->readAllStandardError();
            return nullptr;
        }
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

    // The members asked of a service, in order ("gnome Inhibit"...), and releases by a holder's end.
    QStringList asked() const
    {
        QStringList seen;
        for (const QString& line : logLines())
            seen << line.section(' ', 0, 0) + ' ' + line.section(' ', 2, 2);
        return seen;
    }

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

    // The first service that really holds the request keeps it until it is let go: the
    // desktop's session manager, PowerManagement, logind's idle inhibitor, and the portal last,
    // as it answers before its backend has agreed; inside a sandbox the portal first. A service
    // that answers but holds nothing (a session manager that says so, a portal whose backend
    // refused) is let go and the next is asked. The person's own suspend is never blocked: only
    // the idle suspend (flag 4) and, for a box after a waking, the screen's blanking (flag 8).
    void heldThroughTheFirstService_data()
    {
        QTest::addColumn<QStringList>("services");
        QTest::addColumn<bool>("sandbox");
        QTest::addColumn<bool>("screen"); // keepScreenOn rather than hold
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QString>("letGo");
        const QString reason = "Запущен будильник или таймер";
        const QString screen = "Сработал будильник или таймер";
        const QString gnome = "gnome org.gnome.SessionManager ";
        const QString pm = "powermanagement org.freedesktop.PowerManagement.Inhibit ";
        const QString portal = "portal org.freedesktop.portal.";
        const QString request = "/org/freedesktop/portal/desktop/request/SENDER/";
        const QStringList all{"portal", "gnome", "powermanagement", "login1"};
        QTest::newRow("session manager")
            << all << false << false
            << QStringList{gnome + "Inhibit org.example.AlarmTimer 0 " + reason + " 4",
                           gnome + "IsInhibited 4"}
            << gnome + "Uninhibit 7";
        QTest::newRow("PowerManagement")
            << QStringList{"portal", "powermanagement", "login1"} << false << false
            << QStringList{pm + "Inhibit Будильник таймер " + reason, pm + "HasInhibit"}
            << pm + "UnInhibit 7";
        QTest::newRow("logind")
            << QStringList{"portal", "login1"} << false << false
            << QStringList{"login1 org.freedesktop.login1.Manager Inhibit idle Будильник таймер " +
                           reason + " block"}
            << "login1 released: descriptor closed";
        QTest::newRow("the portal, last")
            << QStringList{"portal"} << false << false
            << QStringList{portal + "Inhibit Inhibit  4 {handle_token=alarm_timer_4_1,reason=" +
                           reason + "}"}
            << portal + "Request Close " + request + "alarm_timer_4_1";
        QTest::newRow("a session manager holding nothing")
            << QStringList{"gnome-holds-nothing", "powermanagement"} << false << false
            << QStringList{"gnome-holds-nothing org.gnome.SessionManager Inhibit "
                           "org.example.AlarmTimer 0 " + reason + " 4",
                           "gnome-holds-nothing org.gnome.SessionManager IsInhibited 4",
                           "gnome-holds-nothing org.gnome.SessionManager Uninhibit 7",
                           pm + "Inhibit Будильник таймер " + reason, pm + "HasInhibit"}
            << pm + "UnInhibit 7";
        QTest::newRow("in a sandbox, the portal")
            << all << true << false
            << QStringList{portal + "Inhibit Inhibit  4 {handle_token=alarm_timer_4_1,reason=" +
                           reason + "}"}
            << portal + "Request Close " + request + "alarm_timer_4_1";
        QTest::newRow("in a sandbox, a portal whose backend refused")
            << QStringList{"portal-refuses", "gnome"} << true << false
            << QStringList{"portal-refuses org.freedesktop.portal.Inhibit Inhibit  4 "
                           "{handle_token=alarm_timer_4_1,reason=" + reason + "}",
                           "portal-refuses org.freedesktop.portal.Request Close " + request +
                               "alarm_timer_4_1",
                           gnome + "Inhibit org.example.AlarmTimer 0 " + reason + " 4",
                           gnome + "IsInhibited 4"}
            << gnome + "Uninhibit 7";
        QTest::newRow("screen, session manager")
            << QStringList{"portal", "gnome", "screensaver"} << false << true
            << QStringList{gnome + "Inhibit org.example.AlarmTimer 0 " + screen + " 8",
                           gnome + "IsInhibited 8"}
            << gnome + "Uninhibit 7";
        QTest::newRow("screen, ScreenSaver")
            << QStringList{"portal", "screensaver"} << false << true
            << QStringList{"screensaver org.freedesktop.ScreenSaver Inhibit Будильник таймер " + screen}
            << "screensaver org.freedesktop.ScreenSaver UnInhibit 7";
        QTest::newRow("screen, the portal")
            << QStringList{"portal"} << false << true
            << QStringList{portal + "Inhibit Inhibit  8 {handle_token=alarm_timer_8_1,reason=" +
                           screen + "}"}
            << portal + "Request Close " + request + "alarm_timer_8_1";
    }
    void heldThroughTheFirstService()
    {
        QFETCH(QStringList, services);
        QFETCH(bool, sandbox);
        QFETCH(bool, screen);
        QFETCH(QStringList, held);
        QFETCH(QString, letGo);
        // The portal names a request by its holder's bus name.
        QString sender = QDBusConnection::sessionBus().baseService().mid(1).replace('.', '_');
        held.replaceInStrings("SENDER", sender);
        letGo.replace("SENDER", sender);
        auto fakes = startServices(services);
        QVERIFY(fakes);
        if (sandbox)
            qputenv("SNAP", "/snap/alarm-timer/1");
        auto awake = std::make_unique<SystemAwake>(m_dir.filePath("no-helper"));
        qunsetenv("SNAP");
        const auto set = [&](bool on) { screen ? awake->keepScreenOn(on) : awake->hold(on); };
        set(true);
        set(true); // asked once
        QTRY_COMPARE(logLines(), held);
        set(false);
        QTRY_COMPARE(logLines(), held + QStringList{letGo});
        awake.reset();
        QTest::qWait(200);
        QCOMPARE(logLines(), held + QStringList{letGo}); // nothing more
    }

    // What the log says is what is held, and by which service; a route that held nothing is
    // not reported as held.
    void theLogSaysWhatIsHeld_data()
    {
        QTest::addColumn<QStringList>("services");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("session manager")
            << QStringList{"gnome"}
            << QStringList{"idle suspend: held by the session manager", "idle suspend: let go"};
        QTest::newRow("held by none that answered")
            << QStringList{"gnome-holds-nothing", "portal-refuses"}
            << QStringList{"idle suspend: no service holds it"};
    }
    void theLogSaysWhatIsHeld()
    {
        QFETCH(QStringList, services);
        QFETCH(QStringList, said);
        auto fakes = startServices(services);
        QVERIFY(fakes);
        g_messages.clear();
        const auto previous = qInstallMessageHandler(recordMessages);
        {
            SystemAwake awake(m_dir.filePath("no-helper"));
            awake.hold(true);
            QTRY_VERIFY(!g_messages.isEmpty());
            awake.hold(false);
        }
        QTest::qWait(200);
        qInstallMessageHandler(previous);
        QCOMPARE(g_messages, said);
    }

    // Let go while the service is being asked: let go as soon as it answers; before a service
    // that is not there has said so, nothing further is asked.
    void letGoBeforeTheAnswer_data()
    {
        QTest::addColumn<QStringList>("services");
        QTest::addColumn<QStringList>("asked"); // the members called, in order
        QTest::newRow("answered") << QStringList{"gnome"} << QStringList{"Inhibit", "Uninhibit"};
        QTest::newRow("no session manager") << QStringList{"powermanagement"} << QStringList{};
    }
    void letGoBeforeTheAnswer()
    {
        QFETCH(QStringList, services);
        QFETCH(QStringList, asked);
        // Answered half a second late, so that the answer comes after the let-go.
        auto fakes = startServices(services, true, 500);
        QVERIFY(fakes);
        SystemAwake awake(m_dir.filePath("no-helper"));
        const auto members = [this] {
            QStringList seen;
            for (const QString& line : logLines())
                seen << line.section(' ', 2, 2);
            return seen;
        };
        awake.hold(true);
        if (!asked.isEmpty())
            QTRY_COMPARE(members(), asked.mid(0, 1)); // being asked
        awake.hold(false);
        if (!asked.isEmpty())
            QTRY_COMPARE(members(), asked);
        QTest::qWait(700);
        QCOMPARE(members(), asked);
    }

    // A service that applies a request only some time after taking it (powerdevil) is asked
    // again until it says it holds it; let go while that is being found out, it is let go at
    // once and asked nothing more.
    void heldOnceTheServiceSaysSo_data()
    {
        QTest::addColumn<bool>("letGoEarly");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("kept") << false
                              << QStringList{"idle suspend: held by PowerManagement",
                                             "idle suspend: let go"};
        QTest::newRow("let go before it said so") << true << QStringList{};
    }
    void heldOnceTheServiceSaysSo()
    {
        QFETCH(bool, letGoEarly);
        QFETCH(QStringList, said);
        auto fakes = startServices({"powermanagement-late"});
        QVERIFY(fakes);
        const QString pm = "powermanagement-late org.freedesktop.PowerManagement.Inhibit ";
        const auto members = [&] {
            QStringList seen;
            for (const QString& line : logLines())
                seen << line.section(' ', 2, 2);
            return seen;
        };
        g_messages.clear();
        const auto previous = qInstallMessageHandler(recordMessages);
        {
            SystemAwake awake(m_dir.filePath("no-helper"));
            awake.hold(true);
            QTRY_COMPARE(members().value(1), QString("HasInhibit")); // the first asking: not yet
            if (!letGoEarly)
                QTRY_VERIFY_WITH_TIMEOUT(!g_messages.isEmpty(), 10000);
            awake.hold(false);
            QTRY_COMPARE(members().last(), QString("UnInhibit"));
            QTest::qWait(letGoEarly ? 2500 : 200); // past the next asking, had it not stopped
        }
        qInstallMessageHandler(previous);
        QCOMPARE(members().last(), QString("UnInhibit"));
        QCOMPARE(members().count("HasInhibit") > 1, !letGoEarly);
        QCOMPARE(g_messages, said);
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
        QCOMPARE(g_warnings, QStringList{"idle suspend: no service holds it"});
    }

    // A program that ends without letting go, a crash among such ends, leaves nothing held:
    // each service lets go when the holder's connection or descriptor goes.
    void releasedWhenTheProcessIsKilled_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<int>("calls"); // what the holder asks of it: Inhibit, and a confirmation
        QTest::newRow("portal") << "portal" << 1;
        QTest::newRow("session manager") << "gnome" << 2;
        QTest::newRow("logind") << "login1" << 1;
    }
    void releasedWhenTheProcessIsKilled()
    {
        QFETCH(QString, service);
        QFETCH(int, calls);
        auto fakes = startServices({service});
        QVERIFY(fakes);
        QProcess holder;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("AWAKE_TEST_HOLD", "suspend");
        holder.setProcessEnvironment(env);
        holder.start(QCoreApplication::applicationFilePath());
        QTRY_COMPARE(logLines().size(), calls);
        QVERIFY(logLines().at(0).contains(" Inhibit "));
        ::kill(pid_t(holder.processId()), SIGKILL);
        holder.waitForFinished();
        QTRY_COMPARE(logLines().size(), calls + 1);
        QVERIFY2(logLines().last().startsWith(service + " released: "), qPrintable(logLines().last()));
    }

    // A service that holds the request and leaves the bus (a crash, a restart) took the request
    // with it: it is said once, the routes are asked again in order at once (a later one may hold
    // it meanwhile), and once the service is back it holds the request again, the later route
    // let go. So also for a service that leaves while it is still confirming the request.
    void heldAgainWhenItsServiceReturns_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("fallback"); // what else is on the bus, and holds it meanwhile
        QTest::addColumn<bool>("screen");
        QTest::addColumn<bool>("whileConfirming");
        QTest::addColumn<QString>("said");
        QTest::newRow("PowerManagement restarted") << "powermanagement" << "" << false << false
            << "idle suspend: PowerManagement left the bus, and what it held with it";
        QTest::newRow("the session manager restarted, logind meanwhile")
            << "gnome" << "login1" << false << false
            << "idle suspend: the session manager left the bus, and what it held with it";
        QTest::newRow("gone while it confirms") << "powermanagement-late" << "" << false << true
            << "idle suspend: PowerManagement left the bus, and what it held with it";
        QTest::newRow("screen, ScreenSaver restarted") << "screensaver" << "" << true << false
            << "screen: ScreenSaver left the bus, and what it held with it";
    }
    void heldAgainWhenItsServiceReturns()
    {
        QFETCH(QString, service);
        QFETCH(QString, fallback);
        QFETCH(bool, screen);
        QFETCH(bool, whileConfirming);
        QFETCH(QString, said);
        auto other = startServices(fallback.isEmpty() ? QStringList{} : QStringList{fallback});
        QVERIFY(other);
        auto fake = startServices({service}, false);
        QVERIFY(fake);
        g_messages.clear();
        const auto previous = qInstallMessageHandler(recordMessages);
        auto awake = std::make_unique<SystemAwake>(m_dir.filePath("no-helper"));
        const auto set = [&](bool on) { screen ? awake->keepScreenOn(on) : awake->hold(on); };
        const QString inhibit = service + " Inhibit";
        set(true);
        if (whileConfirming)
            QTRY_COMPARE(asked().value(1), service + " HasInhibit"); // asked, not yet held
        else
            QTRY_VERIFY(!g_messages.isEmpty()); // held
        fake.reset(); // killed: it holds nothing any more
        if (!fallback.isEmpty())
            QTRY_COMPARE(asked().count(fallback + " Inhibit"), 1);
        QTRY_VERIFY(g_messages.contains(said));
        fake = startServices({service}, false);
        QVERIFY(fake);
        QTRY_COMPARE_WITH_TIMEOUT(asked().count(inhibit), 2, 10000);
        if (!fallback.isEmpty())
            QTRY_VERIFY2(logLines().contains(fallback + " released: descriptor closed"),
                         qPrintable(logLines().join('\n') + "\n" + g_messages.join('\n')));
        const QString holder = service.startsWith("gnome") ? "the session manager"
                               : screen                    ? "ScreenSaver"
                                                           : "PowerManagement";
        const QString what = screen ? "screen" : "idle suspend";
        QTRY_COMPARE_WITH_TIMEOUT(g_messages.count(what + ": held by " + holder +
                                                   (screen ? " (it cannot say what it holds)" : "")),
                                  whileConfirming ? 1 : 2, 10000);
        set(false);
        QTRY_COMPARE(asked().last(),
                     service + (service.startsWith("gnome") ? " Uninhibit" : " UnInhibit"));
        awake.reset();
        qInstallMessageHandler(previous);
        QCOMPARE(g_messages.count(said), 1);
    }

    // A service that comes and goes many times a minute is asked again after pauses that grow,
    // not at each coming; once it stays, it holds the request.
    void aServiceComingAndGoingIsNotAskedInALoop()
    {
        auto fake = startServices({"powermanagement"});
        QVERIFY(fake);
        SystemAwake awake(m_dir.filePath("no-helper"));
        awake.hold(true);
        QTRY_COMPARE(asked().count("powermanagement HasInhibit"), 1);
        QElapsedTimer flapping;
        flapping.start();
        for (int i = 0; i < 10; ++i) {
            fake.reset();
            fake = startServices({"powermanagement"}, false);
            QVERIFY(fake);
        }
        const qint64 flappedMs = flapping.elapsed();
        // At once, then after 1, 2, 4 s...: in the time it took, at most as many askings.
        int most = 2;
        for (qint64 pause = 1000, at = 0; at + pause <= flappedMs; at += pause, pause *= 2)
            ++most;
        QVERIFY2(asked().count("powermanagement Inhibit") <= most,
                 qPrintable(QString("asked %1 times in %2 ms").arg(asked().count("powermanagement Inhibit")).arg(flappedMs)));
        // The copy that stayed holds it, as it says itself.
        const auto holds = [] {
            const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
                "org.freedesktop.PowerManagement", "/org/freedesktop/PowerManagement/Inhibit",
                "org.freedesktop.PowerManagement.Inhibit", "HasInhibit"));
            return reply.arguments().value(0).toBool();
        };
        QTRY_VERIFY_WITH_TIMEOUT(holds(), 20000);
    }

    // The helper sets a wake alarm on the boot clock's alarm twin for the moment asked, moves
    // it when asked anew, and ends when it is no longer wanted. Setting one takes
    // CAP_WAKE_ALARM, which root holds.
    void wakeAlarmSet()
    {
        if (!isRoot())
            QSKIP("setting a wake alarm takes CAP_WAKE_ALARM (run as root)");
        SystemAwake awake(WAKE_HELPER);
        awake.wakeComputerAt(bootMs() + 3600 * 1000);
        // CLOCK_BOOTTIME_ALARM is clock 9; an hour is left, less the moments since.
        QTRY_COMPARE(wakeAlarms(), QStringList{"clockid 9 3599"});
        awake.wakeComputerAt(bootMs() + 3600 * 1000 + 500); // the same moment, worked out anew
        awake.wakeComputerAt(bootMs() + 7200 * 1000);
        QTRY_COMPARE(wakeAlarms(), QStringList{"clockid 9 7199"});
        awake.wakeComputerAt(-1);
        QTRY_COMPARE(wakeAlarms(), QStringList{});
    }

    // A helper that ends unasked (killed, crashed) or whose wait failed is started again for the
    // same moment; one that can no longer be started (gone from disk) is said once and tried a
    // few times, then only after a long pause.
    void helperStartedAgain_data()
    {
        QTest::addColumn<int>("signal"); // 0: none, its wait is made to fail
        QTest::addColumn<bool>("goneFromDisk");
        QTest::addColumn<QStringList>("said"); // each line's beginning
        // No desktop's wake-up is on this bus: the helper sets it, and the log says so.
        const QString byHelper = "wake-up from sleep: set by the wake helper";
        const QString ended = "the wake alarm's helper ended unasked; starting it again";
        QTest::newRow("killed") << int(SIGKILL) << false << QStringList{byHelper, ended};
        QTest::newRow("crashed") << int(SIGSEGV) << false << QStringList{byHelper, ended};
        QTest::newRow("its wait failed")
            << 0 << false
            << QStringList{byHelper,
                           "the wake alarm's helper failed (the wait for the wake alarm: Invalid "
                           "argument); starting it again"};
        QTest::newRow("gone from disk")
            << int(SIGKILL) << true
            << QStringList{byHelper, ended, "cannot wake the computer from sleep: no helper at "};
    }
    void helperStartedAgain()
    {
        QFETCH(int, signal);
        QFETCH(bool, goneFromDisk);
        QFETCH(QStringList, said);
        if (!isRoot())
            QSKIP("setting a wake alarm takes CAP_WAKE_ALARM (run as root)");
        // A copy of its own, by its own name (which the system lists it by).
        QDir(m_dir.path()).mkpath("copy");
        const QString helper = m_dir.filePath("copy/alarm_timer_wake");
        QFile::remove(helper);
        QVERIFY(QFile::copy(WAKE_HELPER, helper));
        g_messages.clear();
        g_helperStarts = 0;
        const auto previous = qInstallMessageHandler(recordMessagesAndStarts);
        QLoggingCategory::setFilterRules("alarm.awake.debug=true");
        {
            const LeakCheckOff leakCheckOff(signal == 0);
            SystemAwake awake(helper);
            awake.wakeComputerAt(bootMs() + 3600 * 1000);
            QTRY_COMPARE(wakeAlarms(), QStringList{"clockid 9 3599"});
            if (goneFromDisk)
                QVERIFY(QFile::remove(helper));
            const QStringList first = wakeHelpers();
            QCOMPARE(first.size(), 1);
            if (signal == 0)
                QVERIFY(failTheWait(first[0].toInt()));
            else
                ::kill(first[0].toInt(), signal);
            if (goneFromDisk) {
                // Tried at once, after 1 s and after 5 s; the next after a minute.
                QTRY_COMPARE_WITH_TIMEOUT(g_helperStarts, 4, 10000);
                QTest::qWait(1500);
                QCOMPARE(g_helperStarts, 4);
                QCOMPARE(wakeHelpers(), QStringList{});
            } else {
                QTRY_VERIFY(!wakeHelpers().isEmpty() && wakeHelpers() != first);
                QTRY_VERIFY(wakeAlarms().value(0).startsWith("clockid 9 "));
                const int left = wakeAlarms().value(0).section(' ', 2).toInt();
                QVERIFY2(left > 3590 && left <= 3599, qPrintable(wakeAlarms().value(0)));
                QCOMPARE(g_helperStarts, 2);
            }
        }
        QLoggingCategory::setFilterRules({});
        qInstallMessageHandler(previous);
        QCOMPARE(g_messages.size(), said.size());
        for (int i = 0; i < said.size(); ++i)
            QVERIFY2(g_messages[i].startsWith(said[i]), qPrintable(g_messages[i]));
        QTRY_COMPARE(wakeHelpers(), QStringList{});
    }

    // A program killed with its wake alarm set leaves none behind: the helper's input closes
    // with the program, and it ends at once rather than waking the computer for nobody. Without
    // a session bus, where no desktop can offer a wake-up, the helper sets it all the same.
    void wakeAlarmGoneWhenTheProgramIsKilled_data()
    {
        QTest::addColumn<bool>("sessionBus");
        QTest::newRow("on the session bus") << true;
        QTest::newRow("without a session bus") << false;
    }
    void wakeAlarmGoneWhenTheProgramIsKilled()
    {
        QFETCH(bool, sessionBus);
        if (!isRoot())
            QSKIP("setting a wake alarm takes CAP_WAKE_ALARM (run as root)");
        QProcess holder;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("AWAKE_TEST_HOLD", "wake");
        if (!sessionBus)
            env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + m_dir.filePath("no-bus"));
        holder.setProcessEnvironment(env);
        holder.start(QCoreApplication::applicationFilePath());
        QVERIFY(holder.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(wakeHelpers(holder.processId()).size(), 1, 20000);
        const QString helper = wakeHelpers(holder.processId())[0];
        const auto running = [&helper] {
            QFile stat("/proc/" + helper + "/stat");
            // An orphan no init reaps stays a zombie: it has ended all the same.
            return stat.open(QIODevice::ReadOnly) && stat.readAll().split(' ').value(2) != "Z";
        };
        QVERIFY(running());
        // One that stays is not left to wake this computer when the test fails.
        const auto reap = qScopeGuard([&] {
            if (running())
                ::kill(helper.toInt(), SIGKILL);
        });
        ::kill(pid_t(holder.processId()), SIGKILL);
        QVERIFY(holder.waitForFinished());
        QTRY_VERIFY_WITH_TIMEOUT(!running(), 20000);
    }

    // The helper itself: it ends with its input, refuses what is not a moment within reach,
    // without the capability says why and ends with 3, and ends with 4 when its wait fails.
    void helperOnItsOwn_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("withCapability");
        QTest::addColumn<bool>("waitFails");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        const QString inAMinute = QString::number(bootMs() + 60000);
        QTest::newRow("its input closes") << QStringList{inAMinute} << true << false << 0 << "";
        QTest::newRow("not a number") << QStringList{"12ab"} << true << false << 2 << "usage";
        QTest::newRow("too far ahead")
            << QStringList{QString::number(bootMs() + 27LL * 3600 * 1000)} << true << false << 2
            << "usage";
        QTest::newRow("two moments")
            << QStringList{inAMinute, inAMinute} << true << false << 2 << "usage";
        QTest::newRow("without the capability")
            << QStringList{inAMinute} << false << false << 3 << "needs CAP_WAKE_ALARM";
        QTest::newRow("its wait fails")
            << QStringList{inAMinute} << true << true << 4
            << "the wait for the wake alarm: Invalid argument";
    }
    void helperOnItsOwn()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, withCapability);
        QFETCH(bool, waitFails);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        if (withCapability && !isRoot() && (exitCode == 0 || waitFails))
            QSKIP("setting a wake alarm takes CAP_WAKE_ALARM (run as root)");
        QProcess helper;
        const LeakCheckOff leakCheckOff(waitFails);
        if (!withCapability && isRoot())
            helper.start("setpriv", QStringList{"--bounding-set=-wake_alarm", "--inh-caps=-wake_alarm",
                                                WAKE_HELPER} + args);
        else
            helper.start(WAKE_HELPER, args);
        QVERIFY(helper.waitForStarted());
        if (waitFails) {
            QTRY_VERIFY(!wakeAlarms().isEmpty()); // waiting, its alarm set
            QVERIFY(failTheWait(pid_t(helper.processId())));
        }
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
        awake.wakeComputerAt(bootMs() + 60000);
        QTRY_VERIFY(!g_warnings.isEmpty());
        awake.wakeComputerAt(bootMs() + 120000);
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
    // The holder that the kill tests end: holds the idle suspend request, or a wake alarm an
    // hour ahead, then waits.
    const QByteArray hold = qgetenv("AWAKE_TEST_HOLD");
    if (!hold.isEmpty()) {
        QCoreApplication app(argc, argv);
        SystemAwake awake(QStringLiteral(WAKE_HELPER));
        if (hold == "wake")
            awake.wakeComputerAt(bootMs() + 3600 * 1000);
        else
            awake.hold(true);
        return app.exec();
    }
    QCoreApplication app(argc, argv);
    AwakeTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_os_awake.moc"
