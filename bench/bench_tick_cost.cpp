// CPU time of one tick: idle, and with both clocks running; resident memory
// before and after an hour of simulated ticks.
// Usage: bench_tick_cost [ticks=100000] [idle|busy]   (run with QT_QPA_PLATFORM=offscreen)
// With a mode, only that kind of tick runs and nothing is printed: for instruction counts.
// The window runs on the tests' fakes, each tick delivered as the program's come: through the
// tick source's signal.
#include "Fakes.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <ctime>

namespace {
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
        w.CSpinEdit4->setText(QString::number((w.clocks().now().time.hour + 1) % 24));
        w.Button1Click(w.Button1);
    }
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const long ticks = argc > 1 ? std::max(1L, atol(argv[1])) : 100000;
    FormFixture f;
    TForm1& form = *f.form;

    const auto run = [&](bool busy) {
        const double start = cpuSeconds();
        for (long i = 0; i < ticks; ++i) {
            if (busy)
                rearm(form);
            f.tick();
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
        f.tick();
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
