// The floor under any program's timing on this machine: a bare thread that
// sleeps to a deadline every millisecond and notes how late it wakes. Run
// beside the game while it is played, it shows what the machine itself does
// to a timer in the same minutes (other processes, the host's scheduling).
//
//   wakeup_jitter [SECONDS]      (without: until SIGTERM or SIGINT)
//
// Prints "result wake.median MS", ".p95", ".max" and ".n".
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

volatile sig_atomic_t stop = 0;

void onStop(int)
{
    stop = 1;
}

long long nowNs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1e9;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: %s [SECONDS]\n", argv[0]);
        return 2;
    }
    struct sigaction action {};
    action.sa_handler = onStop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    constexpr long long kStepNs = 1'000'000;
    std::vector<double> lateMs;
    lateMs.reserve(600'000);
    const long long end = nowNs() + (long long)(std::min(seconds, 1e6) * 1e9);
    for (long long due = nowNs() + kStepNs; due < end && !stop; due += kStepNs) {
        const timespec at {time_t(due / 1'000'000'000), long(due % 1'000'000'000)};
        if (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0)
            break; // a signal: time to stop
        const long long woke = nowNs();
        lateMs.push_back(double(woke - due) / 1e6);
        // A wake-up late by more than a step skips the steps it missed.
        while (due + kStepNs < woke)
            due += kStepNs;
    }
    if (lateMs.empty())
        return 1;
    std::sort(lateMs.begin(), lateMs.end());
    const auto rank = [&](double q) {
        return lateMs[std::min(lateMs.size() - 1, std::size_t(q * double(lateMs.size())))];
    };
    std::printf("result wake.median %.3f\nresult wake.p95 %.3f\nresult wake.max %.3f\n"
                "result wake.n %zu\n",
                rank(0.5), rank(0.95), lateMs.back(), lateMs.size());
    return 0;
}
