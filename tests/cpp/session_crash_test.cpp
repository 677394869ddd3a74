// session.json under kill -9: a child process rewrites it as fast as it can,
// alternating a signed-in and a signed-out record as sign-in/out cycles do, and
// is killed at random moments. After every kill the file holds one of the two
// records whole, and a start reads a session from it.
#include "state/session_file.hpp"
#include "support/file_text.hpp"
#include "support/temp_dir.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velto {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const CookieState kSignedIn{"session-0123456789abcdef", "device-42"};
const CookieState kSignedOut{std::nullopt, "device-42"};
constexpr const char* kDirVariable = "VELTO_CRASH_WRITER_DIR";
constexpr const char* kReadyVariable = "VELTO_CRASH_WRITER_READY_FD";
constexpr int kReadyFd = 100;

// The child's body, run in a fresh process of this binary (never in the test
// process itself: forking a process with threads and going on there is unsafe).
TEST(SessionFileCrash, DISABLED_Writer) {
    const char* dir = std::getenv(kDirVariable);
    if (!dir) GTEST_SKIP() << "runs only as the crash test's child";
    // One byte on the parent's pipe once the cycle runs, so the kills land in
    // the cycle and not in the start-up of the process.
    const int ready = std::atoi(std::getenv(kReadyVariable));
    for (unsigned i = 0;; ++i) {
        write_session_file(dir, i % 2 ? kSignedOut : kSignedIn);
        if (i == 1 && ::write(ready, "r", 1) != 1) ::_exit(1);
    }
}

TEST(SessionFileCrash, AKilledWriterLeavesTheOldOrTheNewRecordWhole) {
    test::TempDir tmp;
    const fs::path data_dir = tmp.path() / "com.velto.panel";
    ASSERT_TRUE(write_session_file(data_dir, kSignedIn));
    const std::string signed_in = encode_cookie_state(kSignedIn);
    const std::string signed_out = encode_cookie_state(kSignedOut);

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay_us(0, 5000);
    // Everything the child needs is made before the fork.
    const char* argv[] = {"/proc/self/exe", "--gtest_also_run_disabled_tests",
                          "--gtest_filter=SessionFileCrash.DISABLED_Writer", nullptr};
    std::vector<std::string> env_text = {std::string(kDirVariable) + "=" + data_dir.string(),
                                         std::string(kReadyVariable) + "=" +
                                             std::to_string(kReadyFd)};
    for (char** e = environ; *e; ++e)
        env_text.emplace_back(*e);
    std::vector<const char*> envp;
    for (const auto& e : env_text)
        envp.push_back(e.c_str());
    envp.push_back(nullptr);

    int kills = 0, seen_in = 0, seen_out = 0;
    // About 8 s, longer for at least 20 kills where the writer starts slowly (a
    // sanitizer build on a busy machine).
    const auto start = std::chrono::steady_clock::now();
    const auto enough = [&] {
        const auto spent = std::chrono::steady_clock::now() - start;
        return kills >= 150 || (spent >= 8s && kills >= 20) || spent >= 60s;
    };
    while (!enough()) {
        int pipe_fds[2];
        ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {                  // only async-signal-safe calls until the exec
            ::dup2(pipe_fds[1], kReadyFd); // the copy stays open across the exec
            ::execve(argv[0], const_cast<char* const*>(argv),
                     const_cast<char* const*>(envp.data()));
            ::_exit(127);
        }
        ::close(pipe_fds[1]);
        pollfd wait_ready{pipe_fds[0], POLLIN, 0};
        // A sanitizer build starting on a busy machine can take seconds.
        const bool running = ::poll(&wait_ready, 1, 30000) == 1;
        ::close(pipe_fds[0]);
        if (running) std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(running) << "the writer did not start";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;
        ++kills;

        const std::string text = test::file_text(data_dir / kSessionFileName);
        ASSERT_TRUE(text == signed_in || text == signed_out)
            << "after kill " << kills << " the file holds: " << text;
        (text == signed_in ? seen_in : seen_out) += 1;
    }
    EXPECT_GE(kills, 20);
    // Both records were caught on disk, so the kills did land mid-cycle.
    EXPECT_GT(seen_in, 0);
    EXPECT_GT(seen_out, 0);
    // What a start then reads is one of the two, never "no record" by damage.
    const CookieState read = read_session_file(data_dir);
    EXPECT_TRUE(read == kSignedIn || read == kSignedOut);

    // A write cut short leaves its temporary file, holding the secrets; the
    // next write must reuse it rather than add one per crash.
    std::size_t strays = 0;
    for (const auto& entry : fs::directory_iterator(data_dir))
        strays += entry.path().filename() != kSessionFileName;
    EXPECT_LE(strays, 1u);
    RecordProperty("kills", kills);
    RecordProperty("stray_temporary_files", static_cast<int>(strays));
    std::cout << kills << " kills (" << seen_in << " signed in, " << seen_out << " signed out); "
              << strays << " temporary files left by the kills\n";
}

} // namespace
} // namespace velto
