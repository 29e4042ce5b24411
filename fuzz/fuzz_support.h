#pragma once

#include <sanitizer/common_interface_defs.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

// Shared by the fuzz targets: a check that fails the run, and a scratch folder of the target's own.
namespace kavio::fuzz {

// The scratch folder's path once it was made; empty before.
inline std::string& ScratchPath()
{
    static std::string path;
    return path;
}

inline void RemoveScratchDir()
{
    if (ScratchPath().empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(ScratchPath(), ec);
}

// A folder for the files a target writes, made at the first call and removed when the process
// ends: at a normal exit, from the sanitizers' death callback when a sanitizer report ends the
// run, and by Fail. In memory (/dev/shm) where there is one: every save is flushed to disk, which
// on a real disk would slow the targets a hundredfold. The path ends with "/".
inline const std::string& ScratchDir()
{
    std::string& path = ScratchPath();
    if (!path.empty())
        return path;
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "kavio-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    path = pattern + "/";
    std::atexit(RemoveScratchDir);
    __sanitizer_set_death_callback(RemoveScratchDir);
    return path;
}

// A broken property is a finding like a sanitizer report: libFuzzer keeps the input that caused
// it and the run stops. The message says which property broke.
[[noreturn]] inline void Fail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", file, line, what);
    std::fflush(stderr);
    // libFuzzer ends the run without exit handlers: the scratch folder goes now.
    RemoveScratchDir();
    __builtin_trap();
}

#define KAVIO_FUZZ_CHECK(condition) \
    ((condition) ? void(0) : ::kavio::fuzz::Fail(#condition, __FILE__, __LINE__))

}  // namespace kavio::fuzz
