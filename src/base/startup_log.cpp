/*
 * Appends one timing line per start-up step to the file named by KAVIO_STARTUP_LOG, through
 * fs::AppendToLog.
 */
#include "base/startup_log.h"

#include "base/file_system.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace kavio {

void StartupStep(const char* step)
{
    // getenv runs only on the first call; a variable set later in the run is not seen.
    static const char* const log = std::getenv("KAVIO_STARTUP_LOG");
    if (!log || !*log)
        return;
    timespec wall{};
    timespec cpu{};
    ::clock_gettime(CLOCK_MONOTONIC, &wall);
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    char line[160];
    // Both clocks become milliseconds with three decimals; a line longer than the buffer is cut
    // short.
    std::snprintf(line, sizeof line, "%s %.3f %.3f\n", step, wall.tv_sec * 1e3 + wall.tv_nsec / 1e6,
                  cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6);
    fs::AppendToLog(log, line);
}

}  // namespace kavio
