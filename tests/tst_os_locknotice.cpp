// A completion's box pointed at where it cannot be seen (a locked screen): what the window tells
// the facility, against a fake; then the Linux facility at the process boundary, on a private bus
// with stand-ins for the screen savers, logind's session and a notification server
// (fake_session_services), as no lock screen runs here.
#include "Fakes.h"
#include "os/LockNotice.h"

#include <QDBusConnectionInterface>
#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

class LockNoticeTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PrivateBuses> m_buses;
    QString m_log;
    std::unique_ptr<FakeSessionServices> m_fakes;

    // Stand-ins with these names, in place of any before; their log starts empty.
    bool standIn(const QStringList& names)
    {
        m_fakes.reset();
        QFile::remove(m_log);
        m_fakes = std::make_unique<FakeSessionServices>(FAKE_SERVICES, m_log, names);
        return m_fakes->ready();
    }
    QStringList logLines() const { return m_fakes ? m_fakes->heard() : QStringList(); }
    QStringList notificationCalls() const
    {
        return logLines().filter(
            QRegularExpression("^notifications .* (Notify|CloseNotification) "));
    }
    static bool dbusSend(const QStringList& args)
    {
        return QProcess::execute("dbus-send", QStringList{"--session", "--print-reply"} + args) ==
               0;
    }

private slots:
    void initTestCase()
    {
        m_log = m_dir.filePath("heard.log");
        m_buses = std::make_unique<PrivateBuses>(); // before anything of the test's connects
        QVERIFY2(m_dir.isValid() && m_buses->up(), "no private bus");
    }
    void cleanup() { m_fakes.reset(); }

    // Each box with its message is told to the facility while it is open, with which clock came
    // due and when, and the person's text; a completion without its message tells nothing; the
    // timer's box inside the alarm's is a box of its own; a box that returns because the program
    // ends is answered too.
    void boxesTold_data()
    {
        QTest::addColumn<bool>("alarmMessage");
        QTest::addColumn<bool>("timerMessage");
        QTest::addColumn<bool>("endsInBox");
        QTest::addColumn<QStringList>("told"); // "box" inside each box
        QTest::newRow("the timer's box")
            << false << true << false
            << QStringList{"open 1: Сработал таймер в 12:00:03 | чайник", "box", "answered 1"};
        QTest::newRow("no message") << false << false << false << QStringList{};
        QTest::newRow("both due, one inside the other")
            << true << true << false
            << QStringList{"open 1: Сработал будильник в 12:00:02 | подъём",
                           "box",
                           "open 2: Сработал таймер в 12:00:03 | чайник",
                           "box",
                           "answered 2",
                           "answered 1"};
        QTest::newRow("the program ends in the box")
            << false << true << true
            << QStringList{"open 1: Сработал таймер в 12:00:03 | чайник", "box", "answered 1"};
    }
    void boxesTold()
    {
        QFETCH(bool, alarmMessage);
        QFETCH(bool, timerMessage);
        QFETCH(bool, endsInBox);
        QFETCH(QStringList, told);
        FormFixture f;
        f.form->Edit2->setText("подъём");
        f.form->Edit1->setText("чайник");
        f.form->CheckBox6->setChecked(alarmMessage);
        f.form->CheckBox1->setChecked(timerMessage);
        f.arm(0, 12, 0, 2);
        f.arm(1, 0, 0, 3);
        f.dialogs.onMessage = [&](const QString&) {
            f.lockNotice.calls << "box";
            if (endsInBox)
                f.form->EndSession();
            else
                f.tick(); // the timer may come due inside the alarm's box
        };
        for (int i = 0; i < 3; ++i)
            f.tick();
        QCOMPARE(f.lockNotice.calls, told);
    }

    // The notification's action brings the open box forward, normal, also when the person
    // minimised it, and has the desktop activate it as its task bar would; the facility has the
    // tray icon until the program takes it away.
    void actionBringsTheBoxForward()
    {
        FormFixture f;
        QCOMPARE(f.lockNotice.trayIcon, f.form->trayIcon());
        f.form->CheckBox1->setChecked(true);
        f.arm(1, 0, 0, 1);
        bool raised = false;
        bool activated = false;
        f.dialogs.onMessage = [&](const QString&) {
            QDialog box;
            box.setWindowModality(Qt::ApplicationModal);
            box.show();
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            box.setWindowState(Qt::WindowMinimized);
            QTRY_VERIFY(box.isMinimized());
            f.lockNotice.askToShow();
            QTRY_VERIFY(!box.isMinimized());
            raised = box.isVisible();
            activated = f.desktop.activated == QList<QWidget*>{&box};
        };
        f.tick();
        QVERIFY(raised);
        QVERIFY(activated);
        f.form->EndSession();
        QCOMPARE(f.lockNotice.trayIcon, nullptr);
    }

    // The Linux facility against stand-ins: one notification per open box while the screen is
    // locked (before it opened, or locking while it is open), with the program's name, the
    // summary and text, critical urgency, the desktop entry and one action; withdrawn with the
    // answer; none while the screen is unlocked, and nothing asked before the first box.
    void notifiesOnALockedScreen_data()
    {
        QTest::addColumn<QStringList>("services");
        QTest::addColumn<QString>("lockWhileOpen"); // a dbus-send that locks the screen, or empty
        QTest::addColumn<bool>("notified");
        const QString fdo = "--dest=org.freedesktop.ScreenSaver /org/freedesktop/ScreenSaver "
                            "org.freedesktop.ScreenSaver.SetActive boolean:true";
        QTest::newRow("unlocked: none")
            << QStringList{"notifications", "screensaver", "gnome-screensaver", "xfce-screensaver",
                           "login1"}
            << QString() << false;
        QTest::newRow("locked before, freedesktop's screen saver")
            << QStringList{"notifications", "screensaver-locked", "login1"} << QString() << true;
        QTest::newRow("locked before, GNOME Shell's")
            << QStringList{"notifications", "gnome-screensaver-locked"} << QString() << true;
        QTest::newRow("locked before, XFCE's locker")
            << QStringList{"notifications", "xfce-screensaver-locked"} << QString() << true;
        QTest::newRow("locked before, logind's LockedHint")
            << QStringList{"notifications", "screensaver", "login1-locked"} << QString() << true;
        QTest::newRow("locks while open, freedesktop's screen saver")
            << QStringList{"notifications", "screensaver", "login1"} << fdo << true;
        QTest::newRow("locks while open, GNOME Shell's")
            << QStringList{"notifications", "gnome-screensaver"}
            << "--dest=org.gnome.ScreenSaver /org/gnome/ScreenSaver "
               "org.gnome.ScreenSaver.SetActive boolean:true"
            << true;
        QTest::newRow("locks while open, XFCE's locker")
            << QStringList{"notifications", "xfce-screensaver"}
            << "--dest=org.xfce.ScreenSaver /org/xfce/ScreenSaver "
               "org.xfce.ScreenSaver.SetActive boolean:true"
            << true;
        QTest::newRow("locks while open, logind's LockedHint")
            << QStringList{"notifications", "login1"}
            << "--system --dest=org.freedesktop.login1 /org/freedesktop/login1/session/c1 "
               "org.freedesktop.login1.Session.SetLockedHint boolean:true"
            << true;
    }
    void notifiesOnALockedScreen()
    {
        QFETCH(QStringList, services);
        QFETCH(QString, lockWhileOpen);
        QFETCH(bool, notified);
        QVERIFY(standIn(services));
        SystemLockNotice notice;
        QCoreApplication::processEvents();
        QCOMPARE(logLines(), QStringList()); // nothing before a box

        const int box = notice.opened({"Сработал таймер в 12:00:03", "чайник <горячий>"});
        // Each service there was asked, after its signal was listened for.
        for (const QString& service : services) {
            if (service.contains("screensaver"))
                QTRY_VERIFY(!logLines()
                                 .filter(QRegularExpression("^" + service + " .* GetActive"))
                                 .isEmpty());
            else if (service.startsWith("login1"))
                QTRY_VERIFY(
                    !logLines()
                         .filter(QRegularExpression("^" + service + " .* Get .* LockedHint"))
                         .isEmpty());
        }
        if (!lockWhileOpen.isEmpty()) {
            QVERIFY(notificationCalls().isEmpty());
            QCOMPARE(QProcess::execute("dbus-send",
                                       QStringList{"--print-reply"} + lockWhileOpen.split(' ')),
                     0);
        }
        if (notified) {
            QTRY_COMPARE(notificationCalls().size(), 1);
            const QString notify = notificationCalls().first();
            QVERIFY2(notify.startsWith(
                         "notifications org.freedesktop.Notifications Notify Будильник таймер 0 "),
                     qPrintable(notify));
            // The summary, the text escaped for a server that reads markup, the one action.
            QVERIFY2(notify.contains(
                         " Сработал таймер в 12:00:03 чайник &lt;горячий&gt; [default,Показать] "),
                     qPrintable(notify));
            QVERIFY2(notify.contains("urgency=2"), qPrintable(notify));
            QVERIFY2(notify.contains("desktop-entry=org.example.AlarmTimer"), qPrintable(notify));
            QVERIFY2(notify.endsWith(" 0"), qPrintable(notify)); // until withdrawn
        } else {
            QTest::qWait(300);
            QCOMPARE(notificationCalls(), QStringList());
        }
        notice.answered(box);
        if (notified)
            QTRY_COMPARE(notificationCalls().value(1),
                         "notifications org.freedesktop.Notifications CloseNotification 1");
        // Answered, nothing is listened for: a lock now sends nothing.
        dbusSend({"--dest=org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                  "org.freedesktop.ScreenSaver.SetActive", "boolean:true"});
        QTest::qWait(300);
        QCOMPARE(notificationCalls().size(), notified ? 2 : 0);
    }

    // Two boxes: one notification each, each withdrawn with its own answer; the action of
    // either asks for the box; a server that restarts gets the open box's notification again.
    void twoBoxesActionAndRestart()
    {
        QVERIFY(standIn({"notifications", "screensaver-locked"}));
        SystemLockNotice notice;
        int asked = 0;
        notice.onShowAsked([&] { ++asked; });
        const int first = notice.opened({"Сработал будильник в 07:00:00", "один"});
        const int second = notice.opened({"Сработал таймер в 07:00:05", "два"});
        QTRY_COMPARE(notificationCalls().size(), 2);
        QVERIFY(notificationCalls().first().contains(" один "));
        QVERIFY(notificationCalls().last().contains(" два "));
        QVERIFY(
            dbusSend({"--dest=org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                      "org.freedesktop.Notifications.InvokeAction", "uint32:2", "string:default"}));
        QTRY_COMPARE(asked, 1);
        // An action on a notification not the program's asks nothing.
        QVERIFY(
            dbusSend({"--dest=org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                      "org.freedesktop.Notifications.InvokeAction", "uint32:9", "string:default"}));
        notice.answered(second);
        // The second was sent second: the server numbered it 2.
        QTRY_COMPARE(
            notificationCalls().filter("CloseNotification"),
            QStringList{"notifications org.freedesktop.Notifications CloseNotification 2"});
        QCOMPARE(asked, 1);

        // The server ends and comes back: the box still open is shown by the new one, which is
        // first told to close what the last one showed (a server that keeps it, as GNOME Shell
        // 48 does, would show it twice).
        QVERIFY(standIn({"notifications", "screensaver-locked"}));
        QTRY_COMPARE(notificationCalls().size(), 2);
        QCOMPARE(notificationCalls().first(),
                 "notifications org.freedesktop.Notifications CloseNotification 1");
        QVERIFY2(notificationCalls().value(1).contains(" один "),
                 qPrintable(notificationCalls().value(1)));
        notice.answered(first);
        QTRY_COMPARE(notificationCalls().value(2),
                     "notifications org.freedesktop.Notifications CloseNotification 1");
        QCOMPARE(notificationCalls().size(), 3);
    }

    // The box is answered while the server is away: the next server is told to close what the
    // last one showed, and shown nothing; then nothing more is asked or heard.
    void answeredWhileTheServerIsAway()
    {
        QVERIFY(standIn({"notifications", "screensaver-locked"}));
        SystemLockNotice notice;
        const int box = notice.opened({"Сработал таймер в 07:00:05", "два"});
        QTRY_COMPARE(notificationCalls().size(), 1);
        static QStringList said;
        said.clear();
        const QtMessageHandler before = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { said << text; });
        auto restore = qScopeGuard([before] { qInstallMessageHandler(before); });
        QVERIFY(standIn({"screensaver-locked"}));
        QTRY_VERIFY(said.contains("the notification service has gone"));
        notice.answered(box);
        QVERIFY(standIn({"notifications", "screensaver-locked"}));
        QTRY_COMPARE(notificationCalls(),
                     QStringList{"notifications org.freedesktop.Notifications CloseNotification 1"});
        // No longer watched: a server that comes again hears nothing.
        QVERIFY(standIn({"notifications", "screensaver-locked"}));
        QTest::qWait(300);
        QCOMPARE(logLines().filter(QRegularExpression("^notifications ")), QStringList());
    }

    // The program ends with its notifications shown and the server stuck (stopped): the end
    // does not wait on it, and each notification is withdrawn once the server reads again.
    void endDoesNotWaitOnTheServer()
    {
        QVERIFY(standIn({"notifications", "screensaver-locked"}));
        auto notice = std::make_unique<SystemLockNotice>();
        notice->opened({"Сработал будильник в 07:00:00", "один"});
        notice->opened({"Сработал таймер в 07:00:05", "два"});
        QTRY_COMPARE(notificationCalls().size(), 2);
        const uint server =
            QDBusConnection::sessionBus().interface()->servicePid("org.freedesktop.Notifications");
        QVERIFY(server > 0);
        QCOMPARE(::kill(pid_t(server), SIGSTOP), 0);
        auto resume = qScopeGuard([server] { ::kill(pid_t(server), SIGCONT); });
        QElapsedTimer end;
        end.start();
        notice.reset();
        const qint64 endMs = end.elapsed();
        resume.dismiss();
        QCOMPARE(::kill(pid_t(server), SIGCONT), 0);
        // A call waited for would take its whole timeout here, each.
        QVERIFY2(endMs < 250, qPrintable(QString::number(endMs) + " ms"));
        QTRY_COMPARE(notificationCalls().filter("CloseNotification").size(), 2);
        QStringList closes = notificationCalls().filter("CloseNotification");
        closes.sort();
        QCOMPARE(closes,
                 (QStringList{"notifications org.freedesktop.Notifications CloseNotification 1",
                              "notifications org.freedesktop.Notifications CloseNotification 2"}));
    }

#if defined(LIGHT_LOCKER) || defined(XFCE4_SCREENSAVER)
    // The real lockers, on the test bus and an X server of the test's own: unlocked, the open
    // box sends nothing; with the locker's own command (beside it, named after it), the box's
    // notification is sent. logind's stand-in gives the locker its session. light-locker's lock
    // is LightDM's greeter on a display of its own, where nothing of the session is seen, and it
    // says nothing of it on the bus; what it says is its screen saver's start, after which it
    // locks (--activate).
    void realLockerHeard_data()
    {
        QTest::addColumn<QString>("locker");
        QTest::addColumn<QString>("name"); // it owns, once it has started
        QTest::addColumn<QStringList>("lock");
#ifdef LIGHT_LOCKER
        QTest::newRow("light-locker")
            << LIGHT_LOCKER << "org.freedesktop.ScreenSaver" << QStringList{"--activate"};
#endif
#ifdef XFCE4_SCREENSAVER
        QTest::newRow("xfce4-screensaver")
            << XFCE4_SCREENSAVER << "org.xfce.ScreenSaver" << QStringList{"--lock"};
#endif
    }
    void realLockerHeard()
    {
        QFETCH(QString, locker);
        QFETCH(QString, name);
        QFETCH(QStringList, lock);
        QVERIFY(standIn({"notifications", "login1"}));
        QProcess x;
        x.start(XVFB, {"-displayfd", "1", "-nolisten", "tcp"});
        QVERIFY(x.waitForReadyRead(10000));
        const QByteArray display = ':' + x.readAllStandardOutput().trimmed();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", QString::fromLatin1(display));
        env.insert("HOME", m_dir.path());
        env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        env.insert("GSETTINGS_BACKEND", "memory");
        env.insert("NO_AT_BRIDGE", "1");
        // What LightDM gives the sessions it starts, which light-locker asks for.
        env.insert("XDG_SESSION_ID", "c1");
        env.insert("XDG_SESSION_PATH", "/org/freedesktop/DisplayManager/Session0");
        QProcess saver;
        saver.setProcessEnvironment(env);
        saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        saver.start(locker, {});
        auto end = qScopeGuard([&] {
            saver.kill();
            saver.waitForFinished();
            x.kill();
            x.waitForFinished();
        });
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        QTRY_VERIFY_WITH_TIMEOUT(bus->isServiceRegistered(name), 20000);

        SystemLockNotice notice;
        const int box = notice.opened({"Сработал таймер в 12:00:03", "чайник"});
        QTest::qWait(500);
        QCOMPARE(notificationCalls(), QStringList());
        QProcess command;
        command.setProcessEnvironment(env);
        command.start(locker + "-command", lock);
        QVERIFY(command.waitForFinished(10000));
        QTRY_COMPARE_WITH_TIMEOUT(notificationCalls().size(), 1, 10000);
        QVERIFY2(notificationCalls().first().contains(" Сработал таймер в 12:00:03 чайник "),
                 qPrintable(notificationCalls().first()));
        notice.answered(box);
    }
#endif

    // Without a notification server nothing changes, and the log says so once.
    void noServerSaysSoOnce()
    {
        QVERIFY(standIn({"screensaver-locked"}));
        LogOf log("alarm.notice");
        SystemLockNotice notice;
        const int a = notice.opened({"a", "a"});
        QTRY_COMPARE(log.said.size(), 1);
        notice.answered(a);
        const int b = notice.opened({"b", "b"});
        QTRY_VERIFY(!logLines().filter(QRegularExpression("GetActive")).value(1).isEmpty());
        QTest::qWait(300);
        notice.answered(b);
        QCOMPARE(log.said.size(), 1);
        QVERIFY2(log.said.first().startsWith("no notification on a locked screen: "),
                 qPrintable(log.said.first()));
    }
};

QTEST_MAIN(LockNoticeTest)
#include "tst_os_locknotice.moc"
