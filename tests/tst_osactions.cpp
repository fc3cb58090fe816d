// The real Linux backends at the process boundary: fake session services on a
// private D-Bus daemon, and a fake xdg-open first on PATH.
#include "Fakes.h"
#include "platform/Desktop.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#ifndef FAKE_SERVICES
#error FAKE_SERVICES must name the fake services program
#endif

// The cases share one private bus daemon, one temporary folder and two logs, which initTestCase
// prepares. A case that needs services starts its own process and kills it at the end, so that its
// bus names are free again for the next row.
class OsActionsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_daemon;
    // Path handed to the fake services as their first argument; logLines() reads the calls back
    // from it.
    QString m_log;
    // Path the fake xdg-open learns through XDG_LOG, kept apart from the log of bus calls.
    QString m_argsLog;

    // Starts the fake services owning `names`; they answer after `delayMs`.
    std::unique_ptr<QProcess> startServices(const QStringList& names, int delayMs = 0)
    {
        // Lines left by an earlier row would otherwise be counted as calls of this one.
        QFile::remove(m_log);
        auto p = std::make_unique<QProcess>();
        p->start(FAKE_SERVICES, QStringList{m_log, QString::number(delayMs)} + names);
        // The caller goes on only after the program has printed "ready". Five seconds of silence,
        // an early exit or other output gives null, which the callers check with QVERIFY.
        if (!p->waitForReadyRead(5000) || !p->readAll().contains("ready"))
            return nullptr;
        return p;
    }

    // One entry per logged call. A log that cannot be opened reads as no calls, which is also what
    // the rows that ask nothing expect.
    QStringList logLines() const
    {
        QFile file(m_log);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_log = m_dir.filePath("calls.log");
        // With --nofork the daemon stays a direct child that cleanupTestCase can kill;
        // --print-address=1 writes its address to standard output, where it is read below.
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        QVERIFY2(m_daemon.waitForReadyRead(5000), "dbus-daemon did not start");
        const QByteArray address = m_daemon.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        // Both buses are the private daemon, before anything in this process connects.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
        // Qt keeps the connection made by the first sessionBus() call for the whole process, so
        // this also fixes the bus that later callers get.
        QVERIFY(QDBusConnection::sessionBus().isConnected());

        // A fake xdg-open first on PATH; Qt remembers where it found it, so it stays put.
        // It records each argument NUL-terminated, so any byte survives.
        const QString bin = m_dir.filePath("bin");
        QDir().mkpath(bin);
        m_argsLog = m_dir.filePath("xdg-open.log");
        QFile script(bin + "/xdg-open");
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The END record marks a finished run: for a single argument the log holds the argument,
        // NUL, END, NUL. Since the script appends, two runs would leave two END records.
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$XDG_LOG\"; done\n"
                     "printf 'END\\0' >> \"$XDG_LOG\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The fake folder goes in front, so a real xdg-open further along PATH is not reached.
        qputenv("PATH", bin.toUtf8() + ':' + qgetenv("PATH"));
        qputenv("XDG_LOG", m_argsLog.toUtf8());
    }

    void cleanupTestCase()
    {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    // Each row gives the services present, the index passed to PowerAction and the exact log
    // expected. Only 1, 2 and 3 lead to a call; the rows 0, -1 and 4 cover the values just
    // outside.
    void sessionEnd_data()
    {
        QTest::addColumn<QStringList>("desktops");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("calls");
        const QStringList all = {"login1", "gnome", "kde", "xfce"};
        QTest::newRow("0 asks nothing") << all << 0 << QStringList{};
        QTest::newRow("-1 asks nothing") << all << -1 << QStringList{};
        QTest::newRow("4 asks nothing") << all << 4 << QStringList{};
        QTest::newRow("restart through logind")
            << all << 2 << QStringList{"login1 org.freedesktop.login1.Manager Reboot true"};
        QTest::newRow("power off through logind")
            << all << 3 << QStringList{"login1 org.freedesktop.login1.Manager PowerOff true"};
        // All four services are present here, so the row also proves that KDE and XFCE are not
        // asked once GNOME has been.
        QTest::newRow("log off, GNOME")
            << all << 1 << QStringList{"gnome org.gnome.SessionManager Logout 1"};
        QTest::newRow("log off, KDE") << QStringList{"login1", "kde"} << 1
                                      << QStringList{"kde org.kde.Shutdown logout"};
        QTest::newRow("log off, XFCE")
            << QStringList{"login1", "xfce"} << 1
            << QStringList{"xfce org.xfce.Session.Manager Logout false true"};
        // With logind alone, logging off must not turn into some logind call.
        QTest::newRow("log off, no session manager") << QStringList{"login1"} << 1 << QStringList{};
    }
    void sessionEnd()
    {
        QFETCH(QStringList, desktops);
        QFETCH(int, index);
        QFETCH(QStringList, calls);
        auto services = startServices(desktops);
        QVERIFY(services);
        FakeClock clock;
        FakeDialogs dialogs;
        SystemOsActions os;
        TForm1 form(Services{clock, dialogs, os});
        form.PowerAction(index);
        if (calls.isEmpty()) {
            // An absent call cannot be polled for, so a stray one gets 300 ms to show up before
            // the log is compared.
            QTest::qWait(300);
            QCOMPARE(logLines(), QStringList{});
        } else {
            // The call crosses the bus to another process, so its line appears some time after
            // PowerAction returns.
            QTRY_COMPARE(logLines(), calls);
            QTest::qWait(200);
            QCOMPARE(logLines(), calls); // and nothing more, forced or otherwise
        }
        services->kill();
        services->waitForFinished();
    }

    // A slow policy agent must not freeze the window: the call returns at once.
    void slowServiceDoesNotBlock()
    {
        auto services = startServices({"login1"}, 3000);
        QVERIFY(services);
        FakeClock clock;
        FakeDialogs dialogs;
        SystemOsActions os;
        TForm1 form(Services{clock, dialogs, os});
        QElapsedTimer t;
        t.start();
        form.PowerAction(3);
        // The service answers after 3000 ms, so a call that waited for the reply could not come
        // back within 500 ms.
        QVERIFY2(t.elapsed() < 500, qPrintable(QString::number(t.elapsed())));
        int ticks = 0;
        QTimer beat;
        // The beat runs on the window's own event loop and stalls if anything blocks it. About ten
        // ticks fall due in the 1000 ms wait alone; asking for 8 leaves room for a loaded machine.
        connect(&beat, &QTimer::timeout, this, [&] { ++ticks; });
        beat.start(100);
        QTRY_VERIFY(!logLines().isEmpty());
        QTest::qWait(1000);
        QVERIFY2(ticks >= 8, qPrintable(QString::number(ticks)));
        services->kill();
        services->waitForFinished();
    }

    void notifierHostMeansSingleActivation()
    {
        // No notifier service runs yet. The same question is asked again once one does, so an
        // answer remembered from here would fail the test.
        QVERIFY(!Desktop::trayActivatesOnce());
        auto services = startServices({"notifier"});
        QVERIFY(services);
        QVERIFY(Desktop::trayActivatesOnce());
        services->kill();
        services->waitForFinished();
    }

    // ---- Opening launch entries ----

    void openDocuments_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "notes.txt";
        QTest::newRow("leading dash") << "-rf";
        QTest::newRow("quotes") << "a \"quoted\" 'name'.txt";
        // Each part would create a file if a shell ever interpreted the name; openDocuments()
        // looks for all three afterwards.
        QTest::newRow("shell syntax") << "x; touch pwned; $(touch pwned2) `touch pwned3`";
        QTest::newRow("newline") << "line\nbreak.txt";
        QTest::newRow("cyrillic") << "Будильник файл.mp3";
        QTest::newRow("cjk and emoji") << "日本語 \U0001F600.txt";
        // In a URL, '#' begins a fragment and '?' a query, so without percent-encoding the path
        // would be cut short.
        QTest::newRow("percent and hash") << "100% #1?.txt";
    }
    void openDocuments()
    {
        QFETCH(QString, name);
        QTemporaryDir work;
        QVERIFY(work.isValid());
        // The script appends, so an old log would satisfy the waits below before the new run had
        // written anything.
        QFile::remove(m_argsLog);
        const QString argsLog = m_argsLog;

        const QString dir = work.filePath("docs");
        QDir().mkpath(dir);
        const QString path = dir + '/' + name;
        QFile doc(path);
        QVERIFY(doc.open(QIODevice::WriteOnly));
        doc.close();

        SystemOsActions os;
        QDir::setCurrent(dir); // a relative "pwned" would land here
        os.openPath(path);
        QTRY_VERIFY(QFile(argsLog).exists() && QFile(argsLog).size() > 0);
        // The log is non-empty as soon as the first argument is written, so only the END record
        // shows that the script is done. The _qba literal keeps the NUL as a fourth byte to match.
        QTRY_VERIFY([&] {
            QFile f(argsLog);
            return f.open(QIODevice::ReadOnly) && f.readAll().endsWith("END\0"_qba);
        }());
        QFile log(argsLog);
        QVERIFY(log.open(QIODevice::ReadOnly));
        // A log of URL, NUL, END, NUL splits into the URL, END and an empty piece. Two pieces left
        // after dropping the last mean one run with exactly one argument.
        QList<QByteArray> args = log.readAll().split('\0');
        args.removeLast(); // after the final NUL
        QCOMPARE(args.size(), 2);
        QCOMPARE(args.last(), QByteArray("END"));
        const QUrl url = QUrl::fromEncoded(args.first());
        QCOMPARE(url.toLocalFile(), path);
        for (const char* f : {"pwned", "pwned2", "pwned3"})
            QVERIFY(!QFile::exists(dir + '/' + f));
        // Step out of the folder before QTemporaryDir deletes it at the end of the scope.
        QDir::setCurrent(QDir::tempPath());
    }

    // An executable is started itself, with its own folder as working directory.
    void startProgram()
    {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        // The folder and the program both start with a dash and contain blanks, and the folder
        // also holds shell syntax, so any passage through a shell or an option parser would show.
        const QString dir = work.filePath("-odd $(dir); name");
        QDir().mkpath(dir);
        const QString program = dir + "/-run me";
        const QString out = work.filePath("ran.log");
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Records the path it was started by, its working directory and its argument count, one
        // per line.
        script.write(("#!/bin/sh\nprintf '%s\\n%s\\n%s\\n' \"$0\" \"$(pwd)\" \"$#\" > '" + out + "'\n")
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SystemOsActions os;
        os.openPath(program);
        QTRY_VERIFY(QFile(out).exists() && QFile(out).size() > 0);
        QFile log(out);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(log.readAll()).split('\n');
        // value() gives an empty string for a missing line, so a short log fails the comparison
        // instead of reading out of range.
        QCOMPARE(lines.value(0), program);
        QCOMPARE(lines.value(1), dir);
        QCOMPARE(lines.value(2), QString("0"));
    }
};

QTEST_MAIN(OsActionsTest)
#include "tst_osactions.moc"
