#pragma once
// A one-way door that a server handler waits at until the test opens it, so
// that "the answer comes later than the limit" holds however slow the machine.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace velto::test {

class Gate {
  public:
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }
    // True when the gate opened within `limit`.
    bool wait(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, limit, [&] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

} // namespace velto::test
