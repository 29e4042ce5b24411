#pragma once

// A real full disk for tests: writing to it fails as it does on a full file system.

#include "support/temp_dir.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace kavio::test {

namespace stdfs = std::filesystem;

// A tmpfs (64 KB unless another size is given, e.g. "2m") mounted over a folder for one test,
// filled to the last byte on request: a second file system, and a full one. Needs root
// (CAP_SYS_ADMIN); Skipped() says why when it cannot be had. Without a folder it mounts over one
// of its own; Root() ends with "/".
class SmallDisk {
public:
    explicit SmallDisk(const std::string& folder = std::string(), const std::string& size = "64k")
        : m_root(folder.empty() ? m_dir / "disk/" : folder.back() == '/' ? folder : folder + "/")
    {
        stdfs::create_directories(m_root);
        if (::geteuid() != 0) {
            m_skip = "mounting a small file system needs root";
            return;
        }
        if (::mount("tmpfs", m_root.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) {
            m_skip = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_root.c_str(), MNT_DETACH);
    }
    const std::string& Skipped() const { return m_skip; }
    const std::string& Root() const { return m_root; }

    // Fills the disk with 4 KB files until no byte is left, then frees `blocks` of them.
    void Fill(int blocks = 0)
    {
        stdfs::create_directory(m_root + "filler");
        const std::string block(4096, 'f');
        for (int i = 0;; ++i) {
            const std::string name = m_root + "filler/" + std::to_string(i);
            FILE* f = std::fopen(name.c_str(), "wb");
            if (!f)
                break;
            const bool full = std::fwrite(block.data(), 1, block.size(), f) != block.size();
            const bool closeFailed = std::fclose(f) != 0;
            if (full || closeFailed) {
                stdfs::remove(name);
                break;
            }
            m_fillers.push_back(name);
        }
        // The last bytes: a file that takes what single bytes still fit.
        for (int i = 0;; ++i) {
            const std::string name = m_root + "filler/b" + std::to_string(i);
            FILE* f = std::fopen(name.c_str(), "wb");
            if (!f || std::fputc('b', f) == EOF || std::fclose(f) != 0)
                break;
        }
        Free(blocks);
    }
    void Free(int blocks)
    {
        for (; blocks > 0 && !m_fillers.empty(); --blocks) {
            stdfs::remove(m_fillers.back());
            m_fillers.pop_back();
        }
    }
    void FreeAll() { stdfs::remove_all(m_root + "filler"); }

private:
    TempDir m_dir;
    std::string m_root;
    std::string m_skip;
    bool m_mounted = false;
    std::vector<std::string> m_fillers;
};


}  // namespace kavio::test
