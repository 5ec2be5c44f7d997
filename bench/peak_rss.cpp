// Runs a program several times and prints the peak resident memory of each
// run, as the kernel counted it, then the median.
//   peak_rss RUNS PROGRAM [ARGS...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::vector<long> peaks;
    for (int i = 0; i < runs; ++i) {
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("fork");
            return 1;
        }
        if (pid == 0) {
            execvp(argv[2], argv + 2);
            std::perror("exec");
            _exit(127);
        }
        int status = 0;
        rusage usage {};
        // wait4 reports this child's own peak, not the running maximum over
        // all children that RUSAGE_CHILDREN would give.
        if (wait4(pid, &status, 0, &usage) < 0) {
            std::perror("wait4");
            return 1;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "run %d failed (status %d)\n", i + 1, status);
            return 1;
        }
        peaks.push_back(usage.ru_maxrss);
        std::printf("run %d: %ld KiB\n", i + 1, usage.ru_maxrss);
    }
    if (peaks.empty())
        return 0;
    std::sort(peaks.begin(), peaks.end());
    std::printf("median %ld KiB\nmin %ld KiB\nmax %ld KiB\n", peaks[peaks.size() / 2],
                peaks.front(), peaks.back());
    return 0;
}
