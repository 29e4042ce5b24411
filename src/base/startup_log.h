#pragma once

namespace kavio {

// Where start-up time goes, for benchmarks: when the environment variable KAVIO_STARTUP_LOG
// names a file, each step appends "<step> <monotonic ms> <processor ms>" to it — the time of
// CLOCK_MONOTONIC and the processor time of the whole process so far. Without the variable a
// step costs one look at a cached flag.
void StartupStep(const char* step);

}  // namespace kavio
