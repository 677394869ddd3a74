#pragma once
// Caps the test process's address space at its present size and `headroom`
// bytes more for the life of the object: a read that never ends then fails
// for want of memory instead of taking the machine's. The present size
// includes what sanitizers reserve, so the cap holds under them too.
#include <cstddef>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace velto::test {

class AddressSpaceCap {
  public:
    explicit AddressSpaceCap(std::size_t headroom) {
        if (::getrlimit(RLIMIT_AS, &kept_) != 0) return;
        std::ifstream status("/proc/self/status");
        std::string key;
        std::size_t kib = 0;
        while (status >> key && key != "VmSize:")
            status.ignore(1 << 12, '\n');
        if (!(status >> kib)) return;
        rlimit capped = kept_;
        capped.rlim_cur = static_cast<rlim_t>(kib * 1024 + headroom);
        if (kept_.rlim_max != RLIM_INFINITY && capped.rlim_cur > kept_.rlim_max) return;
        set_ = ::setrlimit(RLIMIT_AS, &capped) == 0;
    }
    ~AddressSpaceCap() {
        if (set_) ::setrlimit(RLIMIT_AS, &kept_);
    }
    AddressSpaceCap(const AddressSpaceCap&) = delete;
    AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;

  private:
    rlimit kept_{};
    bool set_ = false;
};

} // namespace velto::test
