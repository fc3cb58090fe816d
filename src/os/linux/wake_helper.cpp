// alarm_timer_wake DUE_MS: wakes the computer from sleep at DUE_MS on the boot clock
// (CLOCK_BOOTTIME, milliseconds), and ends when that moment comes or its standard input closes:
// the program that started it ends, crashes included, or no longer wants the moment.
//
// Setting a wake alarm takes CAP_WAKE_ALARM, which the package gives this file alone: a desktop
// program with file capabilities runs in secure mode, where its libraries ignore the
// environment that the desktop's services are found through. So this program is kept small:
// no library beyond the C one, one number read, one moment at most a day and some hours away.
//
// Exit codes: 0 the moment came or the input closed; 2 a wrong argument; 3 the system refused
// the wake alarm; 4 the wait for the moment or the input failed, and the alarm went with this
// program, still wanted (the reasons on standard error).
#include <poll.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// The longest a clock can be armed for: 24:59:59 on the timer, a day for the alarm.
constexpr int64_t kMaxAheadMs = int64_t(26) * 3600 * 1000;

int64_t bootMs()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
} // namespace

int main(int argc, char** argv)
{
    char* end = nullptr;
    errno = 0;
    const long long due = argc == 2 ? std::strtoll(argv[1], &end, 10) : -1;
    if (argc != 2 || errno != 0 || end == argv[1] || *end != '\0' || due < 0 ||
        due > bootMs() + kMaxAheadMs) {
        std::fprintf(stderr, "usage: %s DUE_MS (a boot-clock moment within 26 hours)\n", argv[0]);
        return 2;
    }

    const int fd = timerfd_create(CLOCK_BOOTTIME_ALARM, TFD_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "the wake alarm clock: %s%s\n", std::strerror(errno),
                     errno == EPERM ? " (needs CAP_WAKE_ALARM)" : "");
        return 3;
    }
    itimerspec when{};
    when.it_value.tv_sec = time_t(due / 1000);
    when.it_value.tv_nsec = long(due % 1000) * 1000000;
    if (timerfd_settime(fd, TFD_TIMER_ABSTIME, &when, nullptr) != 0) {
        std::fprintf(stderr, "the wake alarm: %s\n", std::strerror(errno));
        return 3;
    }

    pollfd watch[2] = {{fd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        if (poll(watch, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            std::fprintf(stderr, "the wait for the wake alarm: %s\n", std::strerror(errno));
            return 4;
        }
        if (watch[0].revents)
            return 0; // the moment came
        if (watch[1].revents) {
            char buffer[64];
            // Input that comes is read and ignored; its end is the end.
            if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                return 0;
        }
    }
}
