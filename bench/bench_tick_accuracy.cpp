// How soon after each wall-clock second boundary the tick arrives, for the
// program's tick source and, side by side, a plain 1000 ms interval timer.
// Usage: bench_tick_accuracy [seconds=60]
#include "clock/TickSource.h"
#include "os/Clock.h"
#include "os/ClockWatch.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Collects tick arrivals from two timers sharing one event loop and compares them as table rows.
// Each signal calls record(), which stores the wall-clock second and the offset into it; print()
// runs once the loop has quit and reduces both lists to delays and second-to-second gaps.
struct Series {
    const char* name;
    std::vector<int> delayMs; // after the boundary of the second shown
    std::vector<qint64> secondShown;

    void record()
    {
        const qint64 ms = QDateTime::currentMSecsSinceEpoch();
        secondShown.push_back(ms / 1000);
        // A tick at 12345678 ms is stored as second 12345, delay 678. One arriving 2 ms early
        // counts as 998 ms late in the previous second.
        delayMs.push_back(int(ms % 1000));
    }

    void print() const
    {
        // Sorts a copy, so delayMs keeps its arrival order.
        std::vector<int> d = delayMs;
        std::sort(d.begin(), d.end());
        int skipped = 0, doubled = 0;
        for (size_t i = 1; i < secondShown.size(); ++i) {
            // Seconds 10, 10, 13 give one doubled and two skipped; a backward step counts as
            // neither.
            const qint64 step = secondShown[i] - secondShown[i - 1];
            if (step == 0)
                ++doubled;
            else if (step > 1)
                skipped += int(step - 1);
        }
        // The index is truncated: with 60 samples, 0.99 * 59 = 58.41 picks d[58], the second
        // largest. The empty check also keeps size() - 1 from wrapping.
        const auto at = [&](double q) { return d.empty() ? 0 : d[size_t(q * (d.size() - 1))]; };
        std::printf("| %-28s | %5zu | %8d | %8d | %8d | %7d | %7d |\n", name, d.size(), at(0.5),
                    at(0.99), d.empty() ? 0 : d.back(), skipped, doubled);
    }
};
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(2, atoi(argv[1])) : 60;

    SystemClock clock;
    Series ticks{"tick source (re-armed)", {}, {}};
    Series naive{"plain 1000 ms QTimer", {}, {}};
    SystemClockWatch watch(clock);
    TickSource source(clock, watch);
    QObject::connect(&source, &TickSource::Timer, [&] { ticks.record(); });
    QTimer plain;
    plain.setInterval(1000);
    QObject::connect(&plain, &QTimer::timeout, [&] { naive.record(); });
    source.start();
    plain.start();
    // The extra half second leaves room for the last tick before the loop quits.
    QTimer::singleShot(seconds * 1000 + 500, &app, &QCoreApplication::quit);
    app.exec();

    std::printf("Tick delay after the wall-clock second boundary over %d s (ms)\n\n", seconds);
    std::printf("| %-28s | %5s | %8s | %8s | %8s | %7s | %7s |\n", "source", "ticks", "median",
                "p99", "worst", "skipped", "doubled");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", "------------------------------", "-------",
                "----------", "----------", "----------", "---------", "---------");
    ticks.print();
    naive.print();
    std::printf("\nTargets for the tick source: median < 5 ms, worst < 50 ms, none skipped or doubled.\n");
    return 0;
}
