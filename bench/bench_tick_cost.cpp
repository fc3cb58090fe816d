// CPU time of one tick: idle, and with both clocks running; resident memory
// before and after an hour of simulated ticks.
// Usage: bench_tick_cost [ticks=100000] [idle|busy]   (run with QT_QPA_PLATFORM=offscreen)
// With a mode, only that kind of tick runs and nothing is printed: for instruction counts.
#include "Alarm_timer.h"
#include "clock/TickSource.h"
#include "os/AlarmSound.h"
#include "os/Awake.h"
#include "os/Clock.h"
#include "os/LockNotice.h"
#include "os/OsActions.h"
#include "os/WakeSource.h"
#include "ui/Dialogs.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <ctime>

namespace {
class BenchClock : public Clock
{
public:
    QDateTime now() const override { return m_now; }
    QTimeZone timeZone() const override { return QTimeZone::systemTimeZone(); }
    qint64 bootMs() const override { return m_ms; }
    qint64 sleptMs() const override { return 0; }
    void advance() { m_now = m_now.addMSecs(1000), m_ms += 1000; }

private:
    QDateTime m_now{QDate(2026, 1, 1), QTime(12, 0, 0, 3)};
    qint64 m_ms = 0;
};

class QuietDialogs : public Dialogs
{
public:
    void showMessage(QWidget*, const QString&) override {}
    void showError(QWidget*, const QString&) override {}
    bool ask(QWidget*, const QString&) override { return false; }
    QString getOpenFileName(QWidget*) override { return {}; }
};

class QuietAwake : public Awake
{
public:
    void hold(bool) override {}
    void wakeComputerAt(qint64) override {}
    void keepScreenOn(bool) override {}
};

class QuietSound : public AlarmSound
{
public:
    void start() override {}
    void stop() override {}
};

class QuietLockNotice : public LockNotice
{
public:
    int opened(const Box&) override { return 0; }
    void answered(int) override {}
};

class QuietOs : public OsActions
{
public:
    void openPath(const QString&) override {}
    void openUrl(const QUrl&) override {}
    void enableShutdownPrivilege() override {}
    void requestSessionEnd(SessionEnd) override {}
    bool hasTray() const override { return false; }
    bool trayActivatesOnce() const override { return false; }
};

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

long residentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return f.readAll().split(' ').value(1).toLong() * 4;
}

// Keeps both clocks armed: a long timer and an alarm an hour ahead.
void rearm(TForm1& w)
{
    if (!w.timerStarted->Visible()) {
        w.TabControl1->tabBar()->setCurrentIndex(1);
        w.CSpinEdit1->setText("2");
        w.Button1Click(w.Button1);
    }
    if (!w.alarmStarted->Visible()) {
        w.TabControl1->tabBar()->setCurrentIndex(0);
        w.CSpinEdit4->setText(QString::number((w.state().CurHour + 1) % 24));
        w.Button1Click(w.Button1);
    }
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const long ticks = argc > 1 ? std::max(1L, atol(argv[1])) : 100000;
    BenchClock clock;
    QuietDialogs dialogs;
    QuietOs os;
    WakeSource wake(clock);
    QuietAwake awake;
    QuietSound sound;
    QuietLockNotice lockNotice;
    TForm1 form(Services{clock, dialogs, os, wake, awake, sound, lockNotice});
    form.tickSource()->stop();

    const auto run = [&](bool busy) {
        const double start = cpuSeconds();
        for (long i = 0; i < ticks; ++i) {
            if (busy)
                rearm(form);
            clock.advance();
            form.Timer1Timer(nullptr);
        }
        return (cpuSeconds() - start) / double(ticks);
    };
    const QString mode = argc > 2 ? QString::fromLatin1(argv[2]) : QString();
    if (!mode.isEmpty()) {
        run(mode == QLatin1String("busy"));
        return 0;
    }
    const double idle = run(false);
    const long before = residentKb();
    const double busy = run(true);
    for (int i = 0; i < 3600; ++i) {
        rearm(form);
        clock.advance();
        form.Timer1Timer(nullptr);
    }
    const long after = residentKb();

    std::printf("Cost of one tick over %ld ticks\n\n", ticks);
    std::printf("| %-26s | %12s | %22s |\n", "tick", "CPU us/tick", "share of one core (1/s)");
    std::printf("|----------------------------|--------------|-------------------------|\n");
    std::printf("| %-26s | %12.2f | %21.5f%% |\n", "idle", idle * 1e6, idle * 100);
    std::printf("| %-26s | %12.2f | %21.5f%% |\n", "both clocks running", busy * 1e6, busy * 100);
    std::printf("\nResident memory: %ld KiB before, %ld KiB after %ld busy ticks and one more hour "
                "(%+ld KiB)\n",
                before, after, ticks, after - before);
    std::printf("Target: an idle tick well under 0.1%% of one core.\n");
    return 0;
}
