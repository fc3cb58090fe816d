// The real Linux backends at the process boundary: fake session services on a
// private D-Bus daemon, and a fake xdg-open first on PATH.
#include "Fakes.h"
#include "os/Desktop.h"
#include "os/ClockWatch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace Qt::StringLiterals;

#if !defined(FAKE_SERVICES) || !defined(RECORD_START)
#error FAKE_SERVICES and RECORD_START must name the helper programs
#endif

class OsActionsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_log;
    QString m_argsLog;

    // Starts the fake services owning `names`; they answer after `delayMs`.
    std::unique_ptr<QProcess> startServices(const QStringList& names, int delayMs = 0)
    {
        QFile::remove(m_log);
        auto p = std::make_unique<QProcess>();
        p->start(FAKE_SERVICES, QStringList{m_log, QString::number(delayMs)} + names);
        if (!p->waitForReadyRead(5000) || !p->readAll().contains("ready"))
            return nullptr;
        return p;
    }

    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The calls the services have heard from the program, not the test's own (settle()'s).
    QStringList logLines() const
    {
        QFile file(m_log);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        lines.removeIf([](const QString& line) { return line.contains(" test.Settle "); });
        return lines;
    }

    // Returns once the fake services have heard and answered everything the program sent them,
    // and then whatever it sent on those answers (the fallback of a method a manager does not
    // know). A bus delivers one sender's calls to a service in order, and the service answers
    // in order: a call of the test's own on the program's connection, answered, follows all the
    // program's calls before it; a second round follows those sent on the answers.
    bool settle(const QStringList& services)
    {
        static const QHash<QString, QPair<QString, QString>> addresses = {
            {"login1", {"org.freedesktop.login1", "/org/freedesktop/login1"}},
            {"gnome", {"org.gnome.SessionManager", "/org/gnome/SessionManager"}},
            {"mate", {"org.gnome.SessionManager", "/org/gnome/SessionManager"}},
            {"kde", {"org.kde.Shutdown", "/Shutdown"}},
            {"xfce", {"org.xfce.SessionManager", "/org/xfce/SessionManager"}},
            {"cinnamon", {"org.cinnamon.SessionManager", "/org/cinnamon/SessionManager"}},
            {"lxqt", {"org.lxqt.session", "/LXQtSession"}},
        };
        for (int round = 0; round < 2; ++round) {
            QList<QDBusPendingCall> calls;
            for (const QString& key : services) {
                if (!addresses.contains(key))
                    return false;
                // logind is on the system bus, the session managers on the session's.
                QDBusConnection bus = key == "login1" ? QDBusConnection::systemBus()
                                                      : QDBusConnection::sessionBus();
                const auto& [name, path] = addresses[key];
                calls << bus.asyncCall(
                    QDBusMessage::createMethodCall(name, path, "test.Settle", "Settle"));
            }
            QElapsedTimer waited;
            waited.start();
            const auto answered = [&] {
                return std::all_of(calls.begin(), calls.end(),
                                   [](const QDBusPendingCall& c) { return c.isFinished(); });
            };
            while (!answered() && waited.elapsed() < 10000)
                QTest::qWait(10);
            if (!answered() || std::any_of(calls.begin(), calls.end(),
                                           [](const QDBusPendingCall& c) { return c.isError(); }))
                return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_log = m_dir.filePath("calls.log");
        QVERIFY(QDBusConnection::sessionBus().isConnected());

        // A fake xdg-open first on PATH; Qt remembers where it found it, so it stays put.
        // It records each argument NUL-terminated, so any byte survives.
        const QString bin = m_dir.filePath("bin");
        QDir().mkpath(bin);
        m_argsLog = m_dir.filePath("xdg-open.log");
        QFile script(bin + "/xdg-open");
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$XDG_LOG\"; done\n"
                     "printf 'END\\0' >> \"$XDG_LOG\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", bin.toUtf8() + ':' + qgetenv("PATH"));
        qputenv("XDG_LOG", m_argsLog.toUtf8());
    }

    void sessionEnd_data()
    {
        QTest::addColumn<QStringList>("desktops");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("calls");
        const QStringList all = {"login1", "gnome", "kde", "xfce", "cinnamon", "lxqt"};
        QTest::newRow("0 asks nothing") << all << 0 << QStringList{};
        QTest::newRow("-1 asks nothing") << all << -1 << QStringList{};
        QTest::newRow("4 asks nothing") << all << 4 << QStringList{};
        QTest::newRow("1000 asks nothing") << all << 1000 << QStringList{};

        // Each desktop's session manager, alone with logind: log off, restart, power off.
        struct Desktop {
            const char* key;
            const char* interface;
            QStringList logOff, restart, powerOff;
        };
        const Desktop desktops[] = {
            {"gnome", "org.gnome.SessionManager", {"Logout 1"}, {"Reboot"}, {"Shutdown"}},
            {"mate", "org.gnome.SessionManager", {"Logout 1"}, {"Reboot", "RequestReboot"}, {"Shutdown"}},
            {"kde", "org.kde.Shutdown", {"logout"}, {"logoutAndReboot"}, {"logoutAndShutdown"}},
            {"xfce", "org.xfce.Session.Manager", {"Logout false true"}, {"Restart true"}, {"Shutdown true"}},
            {"cinnamon", "org.cinnamon.SessionManager", {"Logout 1"}, {"Reboot"}, {"Shutdown"}},
            {"lxqt", "org.lxqt.session", {"logout"}, {"reboot"}, {"powerOff"}},
        };
        for (const Desktop& d : desktops) {
            const QString prefix = QString::fromLatin1(d.key) + ' ' + d.interface + ' ';
            const auto calls = [&](const QStringList& members) {
                QStringList lines;
                for (const QString& m : members)
                    lines << prefix + m;
                return lines;
            };
            const QStringList present = {"login1", d.key};
            QTest::addRow("%s log off", d.key) << present << 1 << calls(d.logOff);
            QTest::addRow("%s restart", d.key) << present << 2 << calls(d.restart);
            QTest::addRow("%s power off", d.key) << present << 3 << calls(d.powerOff);
        }
        // Without a session manager: logind restarts and powers off; nothing logs off.
        QTest::newRow("none log off") << QStringList{"login1"} << 1 << QStringList{};
        QTest::newRow("none restart")
            << QStringList{"login1"} << 2 << QStringList{"login1 org.freedesktop.login1.Manager Reboot true"};
        QTest::newRow("none power off")
            << QStringList{"login1"} << 3 << QStringList{"login1 org.freedesktop.login1.Manager PowerOff true"};
    }
    void sessionEnd()
    {
        QFETCH(QStringList, desktops);
        QFETCH(int, index);
        QFETCH(QStringList, calls);
        auto services = startServices(desktops);
        QVERIFY(services);
        SystemOsActions os;
        requestPowerAction(index, os);
        QTRY_COMPARE(logLines(), calls);
        QVERIFY(settle(desktops));
        QCOMPARE(logLines(), calls); // and nothing more, forced or otherwise
        services->kill();
        services->waitForFinished();
    }

    // A slow policy agent must not freeze the window: the call returns at once, and the event
    // loop goes on while the answer is outstanding. A call that waited for the answer could not
    // return, nor the loop tick, before the agent's delay had passed.
    void slowServiceDoesNotBlock()
    {
        const int delayMs = 10000;
        auto services = startServices({"login1"}, delayMs);
        QVERIFY(services);
        SystemOsActions os;
        QElapsedTimer t;
        t.start();
        requestPowerAction(3, os);
        QVERIFY2(t.elapsed() < delayMs, qPrintable(QString::number(t.elapsed())));
        QList<qint64> beats;
        QTimer beat;
        connect(&beat, &QTimer::timeout, this, [&] { beats << t.elapsed(); });
        beat.start(100);
        QTRY_VERIFY(!logLines().isEmpty()); // the agent has it
        QTRY_VERIFY_WITH_TIMEOUT(beats.size() >= 8, delayMs);
        QVERIFY2(beats.at(7) < delayMs, qPrintable(QString::number(beats.at(7))));
        services->kill();
        services->waitForFinished();
    }

    // A notifier host that appears after start-up sends single activations: from then on one
    // brings the window back from the tray.
    void notifierHostMeansSingleActivation()
    {
        SystemOsActions os;
        QVERIFY(!os.trayActivatesOnce());
        auto services = startServices({"notifier"});
        QVERIFY(services);
        QVERIFY(os.trayActivatesOnce());
        services->kill();
        services->waitForFinished();
        QTRY_VERIFY(!os.trayActivatesOnce()); // the host has gone: double clicks again
    }

    // ---- Opening launch entries ----

    // What each launch entry is decides how it opens: a program with the execute bit is
    // started itself, a desktop entry starts its application, everything else goes to the
    // desktop's default handler. Names reach each one unchanged, through no shell.
    void openPath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("content"); // elf, script, folder, entry, or the file's text
        QTest::addColumn<bool>("executable");
        QTest::addColumn<QString>("opened"); // started, entry or handler

        QTest::newRow("ELF program") << "-run me; $(x) 'q' \"q\"" << "elf" << true << "started";
        QTest::newRow("ELF without the bit") << "program" << "elf" << false << "handler";
        QTest::newRow("script") << "Будильник \U0001F600.sh" << "script" << true << "started";
        QTest::newRow("script without the bit") << "script.sh" << "script" << false << "handler";
        QTest::newRow("mp3 with the bit") << "song.mp3" << "ID3\x03" << true << "handler";
        QTest::newRow("pdf with the bit") << "doc \"q\".pdf" << "%PDF-1.4" << true << "handler";
        QTest::newRow("text with the bit") << "-notes.txt" << "hello" << true << "handler";
        QTest::newRow("folder") << "папка \U0001F600" << "folder" << true << "handler";
        QTest::newRow("desktop entry") << "app; $(x).desktop" << "entry" << false << "entry";
        QTest::newRow("shell syntax")
            << "x; touch pwned; $(touch pwned2) `touch pwned3`" << "text" << false << "handler";
        QTest::newRow("newline") << "line\nbreak.txt" << "text" << false << "handler";
        QTest::newRow("cjk and emoji") << "日本語 \U0001F600.txt" << "text" << false << "handler";
        QTest::newRow("percent and hash") << "100% #1?.txt" << "text" << false << "handler";
    }
    void openPath()
    {
        QFETCH(QString, name);
        QFETCH(QString, content);
        QFETCH(bool, executable);
        QFETCH(QString, opened);
        QTemporaryDir work;
        QVERIFY(work.isValid());
        QFile::remove(m_argsLog);
        const QString startLog = work.filePath("started.log");
        qputenv("RECORD_LOG", startLog.toUtf8());

        const QString dir = work.filePath("-odd $(dir); name");
        QDir().mkpath(dir);
        const QString path = dir + '/' + name;
        if (content == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (content == "elf") {
            QVERIFY(QFile::copy(RECORD_START, path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (content == "script")
                file.write("#!/bin/sh\nprintf '%s\\n%s\\n%s\\n' \"$0\" \"$(pwd)\" \"$#\" > \"$RECORD_LOG\"\n");
            else if (content == "entry")
                file.write("[Desktop Entry]\nType=Application\nName=Recorder\nExec=" RECORD_START "\n");
            else
                file.write(content.toUtf8());
        }
        QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            mode |= QFile::ExeOwner;
        QVERIFY(QFile::setPermissions(path, mode));

        // A started program works in this program's folder, which a relative "pwned" would hit.
        const QString here = work.filePath("here");
        QDir().mkpath(here);
        QDir::setCurrent(here);
        SystemOsActions os;
        os.openPath(path);

        if (opened == "handler") {
            QTRY_VERIFY(readAll(m_argsLog).endsWith("END\0"_ba));
            QList<QByteArray> args = readAll(m_argsLog).split('\0');
            args.removeLast(); // after the final NUL
            QCOMPARE(args.size(), 2);
            QCOMPARE(QUrl::fromEncoded(args.first()).toLocalFile(), path);
        } else {
            QTRY_COMPARE(readAll(startLog).count('\n'), 3);
            const QStringList lines = QString::fromUtf8(readAll(startLog)).split('\n');
            QCOMPARE(lines.value(0), opened == "started" ? path : QString(RECORD_START));
            QCOMPARE(lines.value(1), here);
            QCOMPARE(lines.value(2), QString("0"));
        }
        QTest::qWait(200); // and only that way
        QCOMPARE(QFile::exists(m_argsLog), opened == "handler");
        QCOMPARE(QFile::exists(startLog), opened != "handler");
        for (const char* f : {"pwned", "pwned2", "pwned3"})
            QVERIFY(!QFile::exists(here + '/' + f) && !QFile::exists(dir + '/' + f));
        QDir::setCurrent(QDir::tempPath());
    }
    // What the program chose for its own window system is not handed on: a program the alarm
    // starts gets the user's environment, with whatever the user had set there.
    void startedProgramsGetTheUserEnvironment_data()
    {
        QTest::addColumn<QByteArray>("platform"); // as the user had them; empty: not set
        QTest::addColumn<QByteArray>("noShm");
        QTest::newRow("nothing set") << QByteArray() << QByteArray();
        QTest::newRow("user's own choice") << QByteArray("wayland") << QByteArray("0");
    }
    void startedProgramsGetTheUserEnvironment()
    {
        QFETCH(QByteArray, platform);
        QFETCH(QByteArray, noShm);
        const QByteArray display = qgetenv("DISPLAY");
        const auto set = [](const char* name, const QByteArray& value) {
            value.isEmpty() ? qunsetenv(name) : qputenv(name, value);
        };
        set("QT_QPA_PLATFORM", platform);
        set("QT_XCB_NO_MITSHM", noShm);
        qputenv("WAYLAND_DISPLAY", "wayland-test");
        qputenv("DISPLAY", ":99");

        Desktop::choosePlatform();
        // The program itself: an X client under XWayland, unless the user chose.
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), platform.isEmpty() ? "xcb"_ba : platform);
        Desktop::platformChosen();
        set("DISPLAY", display);
        qunsetenv("WAYLAND_DISPLAY");

        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString log = work.filePath("env.log");
        const QString script = work.filePath("record-env.sh");
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nenv > \"$0.tmp\" && mv \"$0.tmp\" " + QFile::encodeName(log) + "\n");
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        SystemOsActions os;
        os.openPath(script);
        QTRY_VERIFY(QFile::exists(log));
        const QList<QByteArray> env = readAll(log).split('\n');
        const auto value = [&](const QByteArray& name) -> QByteArray {
            for (const QByteArray& line : env)
                if (line.startsWith(name + '='))
                    return line.mid(name.size() + 1);
            return {};
        };
        QCOMPARE(value("QT_QPA_PLATFORM"), platform);
        QCOMPARE(value("QT_XCB_NO_MITSHM"), noShm);
        qunsetenv("QT_QPA_PLATFORM");
        qunsetenv("QT_XCB_NO_MITSHM");
    }
};

PRIVATE_BUSES_GUI_TEST_MAIN(OsActionsTest)
#include "tst_os_actions.moc"
