// avatar_fetch of one large picture (2 MiB by default, the most it takes) against `curl` piped
// into `base64 -w0` fetching the same bytes from the same loopback server in
// the same run, rounds interleaved. Memory: the peak growth of this process
// during a fetch (floor: the body plus the exact-length answer) beside the
// two programs' peak resident sizes.
#include "commands/commands.hpp"
#include "http/http_client.hpp"
#include "support/loopback_server.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <malloc.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Round {
    double seconds = 0;
    long peak_kib = 0; // growth of this process during the call
    bool ok = false;
};

long status_kib(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return -1;
}

// Resets the peak resident size to the current one (Linux 4.0 and later).
void reset_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double median_seconds(const std::vector<Round>& rounds) {
    std::vector<double> v;
    for (const auto& r : rounds)
        v.push_back(r.seconds);
    return median(v);
}

void print(const char* name, const std::vector<Round>& rounds, double mib, long peak_kib) {
    std::vector<double> secs;
    int failures = 0;
    for (const auto& r : rounds) {
        secs.push_back(r.seconds);
        failures += r.ok ? 0 : 1;
    }
    const double m = median(secs);
    char peak[32] = "   n/a";
    if (peak_kib >= 0) std::snprintf(peak, sizeof peak, "%6.1f", peak_kib / 1024.0);
    std::printf("%-30s median %6.1f ms  min %6.1f ms  (%4.0f MiB/s)  peak %s MiB  failures %d\n",
                name, m * 1e3, *std::min_element(secs.begin(), secs.end()) * 1e3, mib / m, peak,
                failures);
}

// curl's stdout into base64's stdin, base64's output to /dev/null; true when
// both exit 0.
bool run_programs(const std::string& curl, const std::string& base64, const std::string& url) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);

    posix_spawn_file_actions_t curl_io, base64_io;
    posix_spawn_file_actions_init(&curl_io);
    posix_spawn_file_actions_adddup2(&curl_io, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_init(&base64_io);
    posix_spawn_file_actions_adddup2(&base64_io, pipe_fds[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&base64_io, null_fd, STDOUT_FILENO);

    std::vector<std::string> curl_args = {curl,     "--silent",     "--show-error",
                                          "--fail", "--user-agent", velto::HttpClient::kUserAgent,
                                          url};
    std::vector<std::string> base64_args = {base64, "-w0"};
    auto argv_of = [](std::vector<std::string>& args) {
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        return argv;
    };
    auto curl_argv = argv_of(curl_args);
    auto base64_argv = argv_of(base64_args);

    pid_t curl_pid = -1, base64_pid = -1;
    const bool spawned = ::posix_spawnp(&curl_pid, curl.c_str(), &curl_io, nullptr,
                                        curl_argv.data(), environ) == 0 &&
                         ::posix_spawnp(&base64_pid, base64.c_str(), &base64_io, nullptr,
                                        base64_argv.data(), environ) == 0;
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    ::close(null_fd);
    posix_spawn_file_actions_destroy(&curl_io);
    posix_spawn_file_actions_destroy(&base64_io);

    bool ok = spawned;
    for (pid_t pid : {curl_pid, base64_pid}) {
        if (pid <= 0) continue;
        int status = 0;
        ok = ::waitpid(pid, &status, 0) == pid && ok && WIFEXITED(status) &&
             WEXITSTATUS(status) == 0;
    }
    return ok;
}

// The peak resident sizes of curl and base64 in one pipeline, through GNU
// time (a program spawned from this process would count this process's size
// as its own peak); -1 when that cannot be had.
long programs_peak_kib(const std::string& curl, const std::string& base64, const std::string& url) {
    const std::string command = "{ /usr/bin/time -f %M " + curl +
                                " --silent --show-error --fail --user-agent '" +
                                velto::HttpClient::kUserAgent + "' '" + url +
                                "' | /usr/bin/time -f %M " + base64 + " -w0 >/dev/null; } 2>&1";
    std::FILE* out = ::popen(command.c_str(), "r");
    if (!out) return -1;
    long total = 0;
    int lines = 0;
    char line[256];
    while (std::fgets(line, sizeof line, out)) {
        char* end = nullptr;
        const long kib = std::strtol(line, &end, 10);
        if (end == line) continue;
        total += kib;
        ++lines;
    }
    const bool exited = ::pclose(out) == 0;
    return exited && lines == 2 ? total : -1;
}

} // namespace

int main(int argc, char** argv) {
    int size_mib = 2;
    int rounds = 9;
    std::string curl = "curl";
    std::string base64 = "base64";
    bool glibc_default = false;
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (key == "--glibc-default") glibc_default = true;
        if (key == "--size-mib") size_mib = std::atoi(value), ++i;
        if (key == "--rounds") rounds = std::atoi(value), ++i;
        if (key == "--curl") curl = value, ++i;
        if (key == "--base64") base64 = value, ++i;
    }
    const std::size_t size = static_cast<std::size_t>(size_mib) << 20;
    // Large blocks get their own mapping and go back when freed, so every
    // round pays for fresh buffers as a first fetch does, and the peak growth
    // shows what a fetch holds. glibc's default instead keeps freed buffers
    // resident for the next fetch (--glibc-default).
    if (!glibc_default) ::mallopt(M_MMAP_THRESHOLD, 1 << 20);

    std::string picture(size, '\0');
    {
        std::mt19937_64 random(42);
        for (std::size_t i = 0; i + 8 <= size; i += 8) {
            const std::uint64_t word = random();
            std::memcpy(picture.data() + i, &word, 8);
        }
    }

    // Served straight from the one buffer: the server adds no copy of its own.
    velto::test::LoopbackServer server;
    server.server().Get("/api/account/avatar", [&](const httplib::Request&,
                                                   httplib::Response& res) {
        res.set_content_provider(
            picture.size(), "image/png",
            [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                return sink.write(picture.data() + offset, std::min<std::size_t>(length, 1 << 20));
            });
    });
    server.start();
    const std::string base = server.base() + "/api";
    const std::string url = base + "/account/avatar";

    velto::AppState state;
    state.service.api_base = base;
    auto client = velto::HttpClient::create();
    if (!client) {
        std::fprintf(stderr, "build http client: %s\n", client.error().c_str());
        return 1;
    }
    state.client = *client;
    const std::string head = "data:image/png;base64,";
    const std::size_t answer_size = head.size() + 4 * ((size + 2) / 3);

    auto core_fetch = [&](Round& r) {
        reset_peak();
        const long before = status_kib("VmRSS");
        const auto t0 = Clock::now();
        const auto result = velto::avatar_fetch(state, "/account/avatar");
        r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        r.peak_kib = status_kib("VmHWM") - before;
        if (!result.ok) std::fprintf(stderr, "avatar_fetch: %s\n", result.error.c_str());
        r.ok = result.ok && result.value.is_string() &&
               result.value.get_ref<const std::string&>().size() == answer_size;
    };
    auto program_fetch = [&](Round& r) {
        const auto t0 = Clock::now();
        r.ok = run_programs(curl, base64, url);
        r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    };

    Round warm;
    core_fetch(warm); // warm-up: connection, page cache of the programs
    program_fetch(warm);
    std::vector<Round> core, programs;
    for (int i = 0; i < rounds; ++i) { // interleaved, so drift hits both alike
        core.emplace_back();
        core_fetch(core.back());
        programs.emplace_back();
        program_fetch(programs.back());
    }

    long core_peak = 0;
    for (const auto& r : core)
        core_peak = std::max(core_peak, r.peak_kib);
    long programs_peak = -1;
    for (int i = 0; i < 3; ++i)
        programs_peak = std::max(programs_peak, programs_peak_kib(curl, base64, url));

    std::printf("GET %s, one %d MiB picture, %d rounds each (after a warm-up)%s\n", url.c_str(),
                size_mib, rounds,
                glibc_default ? ", glibc's default allocation" : ", fresh buffers each fetch");
    print("avatar_fetch through the core", core, size_mib, core_peak);
    print("curl | base64 -w0 >/dev/null", programs, size_mib, programs_peak);
    std::printf("ratio avatar_fetch / (curl | base64 -w0): median %.3f\n",
                median_seconds(core) / median_seconds(programs));
    std::printf("floor of the core's peak: body %.2f MiB + answer %.2f MiB = %.2f MiB\n",
                size / 1048576.0, answer_size / 1048576.0, (size + answer_size) / 1048576.0);
    std::printf("(peak: the core's growth of this process during a call; the programs' peak\n"
                " resident sizes added, libraries included, from GNU time)\n");
    server.stop();
    return 0;
}
