#pragma once
// A small tmpfs mounted for one test: a disk that really fills up, or a folder
// that even root cannot write to. Mounting needs root (or CAP_SYS_ADMIN); where
// it is refused, ok() is false and why() says so, and the test skips.
#include "support/temp_dir.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace velto::test {

class ScratchMount {
  public:
    // `options` as for mount -o, e.g. "size=64k" or "ro".
    explicit ScratchMount(const std::string& options, unsigned long flags = 0) {
        if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", flags, options.c_str()) == 0) {
            mounted_ = true;
        } else {
            why_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
        }
    }
    ~ScratchMount() {
        if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool ok() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::filesystem::path& path() const { return dir_.path(); }

  private:
    TempDir dir_;
    bool mounted_ = false;
    std::string why_;
};

} // namespace velto::test
