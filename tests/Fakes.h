#pragma once

#include "Alarm_timer.h"
#include "os/AlarmSound.h"
#include "os/Awake.h"
#include "os/Clock.h"
#include "os/LockNotice.h"
#include "os/OsActions.h"
#include "os/ClockWatch.h"
#include "os/Desktop.h"
#include "os/FileDialog.h"
#include "ui/Dialogs.h"

#include <QDateTime>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <type_traits>

// A clock the test sets by hand: wall time and boot clock move together
// unless a test moves one alone (a clock set by hand), and the computer sleeps only when the
// test says so.
class FakeClock : public Clock
{
public:
    QDateTime now() const override { return m_now; }
    QTimeZone timeZone() const override { return m_zone; }
    qint64 bootMs() const override { return m_bootMs; }
    qint64 sleptMs() const override { return m_sleptMs; }

    void set(const QDateTime& t) { m_now = t; }
    void setTime(int h, int m, int s) { m_now = QDateTime(m_now.date(), QTime(h, m, s)); }
    void advanceMs(qint64 ms)
    {
        m_now = m_now.addMSecs(ms);
        m_bootMs += ms;
    }
    void moveWallBy(qint64 seconds) { m_now = m_now.addSecs(seconds); }
    // The computer sleeps this long: both clocks move on.
    void sleepMs(qint64 ms)
    {
        advanceMs(ms);
        m_sleptMs += ms;
    }
    void setZone(const QTimeZone& zone) { m_zone = zone; }

private:
    QDateTime m_now{QDate(2026, 3, 10), QTime(12, 0, 0)};
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    qint64 m_bootMs = 1000000;
    qint64 m_sleptMs = 0;
};

// Records what the computer is asked for, as changes only: "hold", "let go", "wake@<ms>",
// "no wake", "screen on", "screen off".
class FakeAwake : public Awake
{
public:
    void hold(bool held) override
    {
        if (held != m_held)
            calls << (held ? QStringLiteral("hold") : QStringLiteral("let go"));
        m_held = held;
    }
    void wakeComputerAt(qint64 dueBootMs) override
    {
        if (!sameMoment(dueBootMs, wakeBootMs))
            calls << (dueBootMs < 0 ? QStringLiteral("no wake")
                                    : QStringLiteral("wake@%1").arg(dueBootMs));
        wakeBootMs = dueBootMs;
    }
    void keepScreenOn(bool on) override
    {
        calls << (on ? QStringLiteral("screen on") : QStringLiteral("screen off"));
        screenOn = on;
    }
    bool held() const { return m_held; }

    QStringList calls;
    qint64 wakeBootMs = -1;
    bool screenOn = false;

private:
    bool m_held = false;
};

// Records when the alarm sound starts and stops: "start", "stop".
class FakeSound : public AlarmSound
{
public:
    void start() override { calls << QStringLiteral("start"); }
    void stop() override { calls << QStringLiteral("stop"); }
    QStringList calls;
};

// Records the boxes a notification would point at, as "open <n>: <summary> | <text>" and
// "answered <n>"; showAsked() is the notification's action.
class FakeLockNotice : public LockNotice
{
public:
    int opened(const Box& box) override
    {
        calls << QStringLiteral("open %1: %2 | %3").arg(++m_last).arg(box.summary, box.text);
        return m_last;
    }
    void answered(int box) override { calls << QStringLiteral("answered %1").arg(box); }
    void useTrayIcon(QSystemTrayIcon* icon) override { trayIcon = icon; }
    void askToShow() const { showAsked(); }

    QStringList calls;
    QSystemTrayIcon* trayIcon = nullptr;

private:
    int m_last = 0;
};

// Records every box and answers the open-file dialog from a script. A hook
// runs "inside" a message box, as ticks do in its nested loop.
class FakeDialogs : public Dialogs
{
public:
    void showMessage(QWidget*, const QString& text) override
    {
        messages << text;
        if (onMessage) {
            auto hook = onMessage;
            hook(text);
        }
    }
    void showError(QWidget*, const QString& text) override { errors << text; }
    bool ask(QWidget*, const QString& text) override
    {
        questions << text;
        if (onQuestion)
            onQuestion(text);
        return answerYes;
    }
    void setStaysOnTop(bool on) override { onTop = on; }
    QString getOpenFileName(QWidget*) override
    {
        ++dialogsRun;
        if (fileAnswers.empty())
            return {};
        QString answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }

    QStringList messages;
    QStringList errors;
    QStringList questions;
    bool answerYes = false;
    bool onTop = false;
    std::function<void(const QString&)> onQuestion;
    std::deque<QString> fileAnswers; // an empty answer is a cancelled dialog
    int dialogsRun = 0;
    std::function<void(const QString&)> onMessage;
};

// The program's wake-ups on a fake clock: what the tick asked for, fired by hand.
class FakeClockWatch : public ClockWatch
{
public:
    void arm(qint64 dueBootMs) override { armedAt = dueBootMs, armed = true; }
    void disarm() override { armed = false; }
    void fire(Why why) { emit fired(why); }

    bool armed = false;
    qint64 armedAt = -1;
};

// The desktop as the window sees it: the windows it activated as a task bar would. The tests end
// the program by its own commands; the system's request to end is the real desktop's, in
// tst_program_startup.
class FakeDesktop : public Desktop
{
public:
    void onTerminationRequest(QObject*, std::function<void()>) override {}
    void activateAsAsked(QWidget* window) override { activated << window; }

    QList<QWidget*> activated;
};

// Records what the program asks of the operating system, in order.
class FakeOs : public OsActions
{
public:
    void openPath(const QString& path) override { calls << QStringLiteral("open:") + path; }
    void openUrl(const QUrl& url) override { calls << QStringLiteral("url:") + url.toString(); }
    void enableShutdownPrivilege() override { calls << QStringLiteral("privilege"); }
    void requestSessionEnd(SessionEnd what) override;
    bool hasTray() const override { return tray; }
    bool trayActivatesOnce() const override { return singleActivation; }

    QStringList calls;
    bool tray = true;
    bool singleActivation = false;
};

class QProcess;
// Starts a private dbus-daemon and makes it both this process's session and system bus, before
// anything in it connects; it starts no service on demand. False when the daemon did not start.
bool usePrivateBuses(QProcess& daemon);

// What the program logs in one category, its debug words aside, while this object lives.
class LogOf
{
public:
    explicit LogOf(const char* category);
    ~LogOf();
    QStringList said;

private:
    const char* m_category;
    QtMessageHandler m_before;
    static LogOf* s_current;
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text);
};

// usePrivateBuses for as long as this object lives.
class PrivateBuses
{
public:
    PrivateBuses();
    ~PrivateBuses();
    bool up() const { return m_up; }

private:
    std::unique_ptr<QProcess> m_daemon;
    bool m_up = false;
};

// QTEST_MAIN for a test of a GUI platform that speaks to the session bus as the application is
// made (Qt 6.8's xcb, for the desktop's settings) and keeps that connection: the private buses
// come before the application.
#define PRIVATE_BUSES_GUI_TEST_MAIN(TestObject)                                                    \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        PrivateBuses buses;                                                                        \
        if (!buses.up()) {                                                                         \
            qCritical("no private bus");                                                           \
            return 1;                                                                              \
        }                                                                                          \
        QApplication app(argc, argv);                                                              \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

// The tests' stand-ins for desktop services (fake_session_services) with these names, each
// call they hear appended to `log`; they end with this object. The private buses must be there.
class FakeSessionServices
{
public:
    FakeSessionServices(const QString& program, const QString& log, const QStringList& names);
    ~FakeSessionServices();
    // They own their names on the bus.
    bool ready() const { return m_ready; }
    // The calls they heard, one a line.
    QStringList heard() const;

private:
    std::unique_ptr<QProcess> m_process;
    QString m_log;
    bool m_ready = false;
};

// Delivers one tick as the program's come: through the tick source's signal to the engine.
void deliverTick(TForm1& form);

// What a main window reaches the outside world through, wired in one place: the fakes, and a
// clock and dialogs of the test's choosing (the real ones on a real X server, with the real
// clock watch beside the real clock).
template <class ClockKind, class DialogsKind>
struct WiredServices {
    using WatchKind =
        std::conditional_t<std::is_same_v<ClockKind, SystemClock>, SystemClockWatch, FakeClockWatch>;
    ClockKind clock;
    SystemFileDialog fileDialog;
    DialogsKind dialogs = makeDialogs();
    FakeOs os;
    WatchKind clockWatch = makeWatch();
    FakeAwake awake;
    FakeSound sound;
    FakeLockNotice lockNotice;
    FakeDesktop desktop;

    Services services() { return {clock, dialogs, os, clockWatch, awake, sound, lockNotice, desktop}; }

private:
    DialogsKind makeDialogs()
    {
        if constexpr (std::is_same_v<DialogsKind, QtDialogs>)
            return QtDialogs(QStringLiteral("Будильник таймер"), fileDialog);
        else
            return {};
    }
    WatchKind makeWatch()
    {
        if constexpr (std::is_same_v<WatchKind, SystemClockWatch>)
            return SystemClockWatch(clock);
        else
            return {};
    }
};

// A main window wired to fakes, with the real tick source stopped: tests tick by hand, through
// the tick source's own signal, as the program's ticks come.
struct FormFixture : WiredServices<FakeClock, FakeDialogs> {
    std::unique_ptr<TForm1> form;

    // The window is made at this wall time (the fake clock's own start when invalid).
    explicit FormFixture(const QDateTime& madeAt = {});
    ~FormFixture();

    // Moves the clocks on by `ms` and delivers one tick.
    void tick(qint64 ms = 1000);
    // Sets a clock's three fields.
    void setFields(int tab, int h, int m, int s);
    // Selects a tab as the user does.
    void selectTab(int tab);
    void start() { form->Button1Click(form->Button1); }
    void stop() { form->Button5Click(form->Button5); }
    // Arms a clock as the person does: its tab, its three fields, «Запустить».
    void arm(int tab, int h, int m, int s);
};
