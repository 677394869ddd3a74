// Download benchmark: the core's download_start against `curl -o` on the same
// URL of a static loopback server (static_server, a separate process), with the
// process's peak RSS growth, the progress event rate (also with 1-byte pieces)
// and api_get latency while 20 downloads run at once (the api_get goes to a
// second server process, as the service's API would not share our CPUs).
// Prints one line per figure; exits 1 when a target is missed, 2 on a fault
// (see run.sh).
//   velto_download_bench <static_server> [size_mib=1024] [rounds=3]
// VELTO_BENCH_SERVER_CPUS / VELTO_BENCH_API_SERVER_CPUS: taskset CPU lists for
// the two servers (run.sh keeps them off the benchmark's own CPUs).
#include "commands/commands.hpp"
#include "http/http_client.hpp"
#include "lib/task_executor.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Elapsed steady-clock time in seconds as a double.
double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Reads a line such as 'VmRSS:    1234 kB' and returns the number after the colon, which is in
// KiB. strtol skips the leading spaces. Returns -1 when the field is absent.
long status_kib(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return -1;
}

// Lets VmHWM start again from the current RSS.
void reset_peak_rss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Runs one static_server child process and learns its port from the first line the child writes.
// The destructor sends SIGTERM and reaps the child. Failing to start exits the whole benchmark
// with status 2.
struct Server {
    pid_t pid = -1;
    int port = 0;

    Server(const std::string& program, const char* cpus_variable) {
        int out[2];
        if (::pipe(out) != 0) std::exit(2);
        pid = ::fork();
        // In the child, stdout becomes the pipe's write end, so the port line reaches the parent.
        if (pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            // When the CPU list variable is set, taskset pins the server to those CPUs. execlp
            // only returns on failure, and the plain execl then runs the server without pinning.
            if (const char* cpus = std::getenv(cpus_variable))
                ::execlp("taskset", "taskset", "-c", cpus, program.c_str(),
                         static_cast<char*>(nullptr));
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            // _Exit skips the atexit handlers and stdio buffers copied from the parent; 127 marks
            // a failed exec.
            std::_Exit(127);
        }
        ::close(out[1]);
        // With its write end closed, the parent's read returns 0 if the child dies before
        // printing, and port then stays 0. A single read of up to 31 bytes takes the port line,
        // e.g. '41237\n', which atoi turns into 41237.
        char line[32] = {0};
        const ssize_t n = ::read(out[0], line, sizeof line - 1);
        ::close(out[0]);
        port = n > 0 ? std::atoi(line) : 0;
        if (port <= 0) {
            std::fprintf(stderr, "static server did not start\n");
            std::exit(2);
        }
    }
    // Both servers live for the whole of main. waitpid reaps the child so none is left behind.
    ~Server() {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    // Base URL for an AppState; every route of the server starts with /api.
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port) + "/api"; }
};

// Collects download://progress per download id.
struct Events {
    // Guards both maps. main and core_download also take it before reading progress or
    // final_status directly.
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, int> progress; // DOWNLOADING events per id
    // Holds the ending status of each id, with ': error' appended when the event carries an error
    // string. An entry here is what marks a download as ended.
    std::map<std::string, std::string> final_status;

    // Parsing happens before the lock is taken. Any status other than DOWNLOADING counts as final;
    // for example {"id":"7","status":"FAILED","error":"timeout"} stores 'FAILED: timeout'.
    void on_event(const std::string& payload) {
        const auto record = velto::Json::parse(payload);
        const std::string id = record["id"];
        const std::string status = record["status"];
        std::lock_guard lock(mutex);
        if (status == "DOWNLOADING") {
            ++progress[id];
        } else {
            final_status[id] =
                status + (record["error"].is_string() ? ": " + record["error"].get<std::string>()
                                                      : std::string());
        }
        // Wakes every waiter, because each wait_final caller is waiting for its own id.
        changed.notify_all();
    }
    // Blocks with no time limit until the id has a final status, then returns that status.
    std::string wait_final(const std::string& id) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return final_status.count(id) > 0; });
        return final_status[id];
    }
    // Checks without blocking, so the concurrent test can poll while it times api_get. Returns
    // true for an empty list.
    bool all_final(const std::vector<std::string>& ids) {
        std::lock_guard lock(mutex);
        return std::all_of(ids.begin(), ids.end(),
                           [&](const auto& id) { return final_status.count(id) > 0; });
    }
};

// One core download's results: wall time, peak RSS growth in KiB, DOWNLOADING events seen for its
// id, final status text and the saved file's size.
struct CoreRun {
    double seconds = 0;
    long peak_growth_kib = 0;
    int progress_events = 0;
    std::string status;
    std::uintmax_t file_bytes = 0;
};

// Peak growth is VmHWM after the download minus VmRSS before it, with the peak reset first. For
// example, 40000 KiB before and a peak of 48192 KiB give 8192 KiB (8 MiB). The progress count is
// read before the download is dismissed.
CoreRun core_download(velto::AppState& state, Events& events, const std::string& url_path,
                      const std::string& save) {
    CoreRun run;
    reset_peak_rss();
    const long rss_before = status_kib("VmRSS");
    const auto t0 = Clock::now();
    const auto reply = velto::download_start(state, url_path, save, "bench.bin");
    // Later events name the download by this id.
    const std::string id = (*reply.record)["id"];
    run.status = events.wait_final(id);
    run.seconds = seconds_since(t0);
    run.peak_growth_kib = status_kib("VmHWM") - rss_before;
    {
        std::lock_guard lock(events.mutex);
        run.progress_events = events.progress[id];
    }
    velto::download_dismiss(state, id);
    std::error_code ec;
    // On error this overload of file_size returns uintmax_t(-1), which then fails the size check
    // in main.
    run.file_bytes = std::filesystem::file_size(save, ec);
    return run;
}

// The baseline is a curl process writing to a file, timed including its start-up. A nonzero exit
// from curl ends the benchmark with status 2.
double curl_download(const std::string& url, const std::string& save) {
    const std::string command = "curl -sS --fail -o '" + save + "' '" + url + "'";
    const auto t0 = Clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "curl failed\n");
        std::exit(2);
    }
    return seconds_since(t0);
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    if (values.empty()) return 0;
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <static_server> [size_mib] [rounds]\n", argv[0]);
        return 2;
    }
    // The size is unsigned 64-bit so the shift to bytes does not overflow: the default 1024 << 20
    // is 1 GiB.
    const std::uint64_t size_mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    const std::uint64_t size = size_mib << 20;

    // Both servers run the same program; only the variable holding their CPU list differs.
    Server server(argv[1], "VELTO_BENCH_SERVER_CPUS");
    Server api_server(argv[1], "VELTO_BENCH_API_SERVER_CPUS");
    velto::AppState state;
    state.client = velto::HttpClient::create().value();
    Events events;
    // Every event the core emits goes to Events. The first argument is ignored and only the
    // payload is used.
    state.app.emit_text = [&events](const std::string&, const std::string& payload) {
        events.on_event(payload);
    };
    state.service.api_base = server.base();
    // The api calls go to their own server, over the same client and executor.
    velto::AppState api_state;
    api_state.client = state.client;
    api_state.service.api_base = api_server.base();

    std::string dir_template =
        (std::filesystem::temp_directory_path() / "velto-download-bench-XXXXXX").string();
    // mkdtemp fills in the XXXXXX through data(), so dir_template then names the new directory.
    if (!::mkdtemp(dir_template.data())) return 2;
    const std::filesystem::path dir = dir_template;
    const std::string core_file = (dir / "core.bin").string();
    const std::string curl_file = (dir / "curl.bin").string();
    // The server reads the byte count from the path, e.g. /bench/bytes/1073741824 for 1024 MiB.
    const std::string path = "/bench/bytes/" + std::to_string(size);
    bool ok = true;

    // 1 and 2: throughput against curl, peak RSS growth. Alternating order.
    std::printf("static loopback server (bench/downloads/static_server.cpp), %llu MiB body\n",
                static_cast<unsigned long long>(size_mib));
    std::vector<double> core_times, curl_times;
    long worst_growth = 0;
    double worst_rate = 0;
    for (int r = 0; r < rounds; ++r) {
        CoreRun run;
        double curl_s = 0;
        // Even rounds run the core first and odd rounds run curl first, so whatever the first
        // download of a round gains or loses is shared between the two sides.
        if (r % 2 == 0) {
            run = core_download(state, events, path, core_file);
            // Each file is removed at once, so at most one copy of the body is on disk at a time.
            std::filesystem::remove(core_file);
            curl_s = curl_download(server.base() + path, curl_file);
            std::filesystem::remove(curl_file);
        } else {
            curl_s = curl_download(server.base() + path, curl_file);
            std::filesystem::remove(curl_file);
            run = core_download(state, events, path, core_file);
            std::filesystem::remove(core_file);
        }
        // A run that did not end COMPLETED, or whose file size differs from the body, exits with
        // status 2 rather than counting as a missed target.
        if (run.status != "COMPLETED" || run.file_bytes != size) {
            std::fprintf(stderr, "download ended %s with %ju bytes on disk\n", run.status.c_str(),
                         run.file_bytes);
            return 2;
        }
        const double mib = static_cast<double>(size_mib);
        // The ratio is curl's time over the core's, so a value above 1 means the core was faster.
        std::printf("round %d: core %.3f s (%.0f MiB/s), curl -o %.3f s (%.0f MiB/s), ratio %.3f, "
                    "peak RSS growth %.1f MiB, progress events %.2f/s\n",
                    r + 1, run.seconds, mib / run.seconds, curl_s, mib / curl_s,
                    curl_s / run.seconds, static_cast<double>(run.peak_growth_kib) / 1024.0,
                    run.progress_events / run.seconds);
        core_times.push_back(run.seconds);
        curl_times.push_back(curl_s);
        worst_growth = std::max(worst_growth, run.peak_growth_kib);
        worst_rate = std::max(worst_rate, run.progress_events / run.seconds);
    }
    // With the default 3 rounds, each median is the middle round of its side.
    const double ratio = percentile(curl_times, 0.5) / percentile(core_times, 0.5);
    std::printf("throughput ratio core/curl (medians): %.3f (target >= 0.95)\n", ratio);
    std::printf("peak RSS growth, worst round: %.1f MiB (target <= 16)\n",
                static_cast<double>(worst_growth) / 1024.0);
    // 16 * 1024 KiB is the 16 MiB growth target.
    ok = ok && ratio >= 0.95 && worst_growth <= 16 * 1024;

    // 3a: event rate with 1-byte pieces (20000 bytes, one every 100 µs or so).
    {
        // 20000 one-byte pieces with roughly 100 µs gaps take at least 2 s, so the rate is
        // measured over a long stream of tiny writes.
        const auto run =
            core_download(state, events, "/bench/bytes/20000?piece=1&gap_us=100", core_file);
        std::filesystem::remove(core_file);
        const double rate = run.progress_events / run.seconds;
        std::printf("1-byte pieces: %d progress events in %.2f s = %.2f/s (target <= 7)\n",
                    run.progress_events, run.seconds, rate);
        worst_rate = std::max(worst_rate, rate);
    }

    // 3b: 20 downloads at once (into /dev/null, to spare the disk), api_get
    // meanwhile on the same executor.
    {
        // Each download is half the main size but at least 64 MiB: 512 MiB with the 1024 MiB
        // default.
        const std::uint64_t each = std::max<std::uint64_t>(size / 2, 64 << 20);
        // The api connection is open already, as in a session that has been in use.
        velto::api_get(api_state, "/bench/ping");
        const std::string each_path = "/bench/bytes/" + std::to_string(each);
        std::vector<std::string> ids;
        const auto t0 = Clock::now();
        for (int i = 0; i < 20; ++i) {
            const auto reply = velto::download_start(state, each_path, "/dev/null", "bench.bin");
            ids.push_back((*reply.record)["id"]);
        }
        std::vector<double> latencies_ms;
        // Polls until every download has ended, with one timed api_get about every 10 ms, so the
        // samples span the whole run.
        while (!events.all_final(ids)) {
            const auto c0 = Clock::now();
            // The call goes through the shared task_executor and is waited on with get(), so the
            // measured latency includes any wait for that executor.
            const auto reply = velto::task_executor()
                                   .run([&] { return velto::api_get(api_state, "/bench/ping"); })
                                   .get();
            latencies_ms.push_back(seconds_since(c0) * 1000.0);
            if (!reply.ok) std::fprintf(stderr, "api_get failed: %s\n", reply.error.c_str());
            std::this_thread::sleep_for(10ms);
        }
        const double elapsed = seconds_since(t0);
        // The highest progress count among the 20 downloads, later taken as a rate over the whole
        // span.
        int most = 0;
        {
            std::lock_guard lock(events.mutex);
            for (const auto& id : ids) {
                most = std::max(most, events.progress[id]);
                // A download that ended other than COMPLETED is only reported; it does not change
                // the outcome.
                if (events.final_status[id] != "COMPLETED")
                    std::fprintf(stderr, "%s ended %s\n", id.c_str(),
                                 events.final_status[id].c_str());
            }
        }
        for (const auto& id : ids)
            velto::download_dismiss(state, id);
        const auto worst = std::max_element(latencies_ms.begin(), latencies_ms.end());
        const double max_ms = *worst;
        // Reports the slowest call's position, counting from 1.
        std::printf("   slowest api_get was call %ld of %zu\n",
                    static_cast<long>(worst - latencies_ms.begin()) + 1, latencies_ms.size());
        std::printf(
            "20 downloads x %llu MiB at once: %.2f s (%.0f MiB/s in all); api_get during them: "
            "%zu calls, p50 %.2f ms, p99 %.2f ms, max %.2f ms (target < 50)\n",
            static_cast<unsigned long long>(each >> 20), elapsed,
            20.0 * static_cast<double>(each >> 20) / elapsed, latencies_ms.size(),
            percentile(latencies_ms, 0.5), percentile(latencies_ms, 0.99), max_ms);
        std::printf("   busiest download's progress events: %.2f/s\n", most / elapsed);
        worst_rate = std::max(worst_rate, most / elapsed);
        ok = ok && max_ms < 50;
    }
    std::printf("progress events per second per download, worst: %.2f (target <= 7)\n", worst_rate);
    // The worst rate combines the main rounds, the 1-byte run and the busiest concurrent download.
    ok = ok && worst_rate <= 7;

    std::filesystem::remove_all(dir);
    std::printf("%s\n", ok ? "all targets met" : "a target was missed");
    // Exits 0 when every target is met and 1 when one was missed; the status 2 exits happen
    // earlier.
    return ok ? 0 : 1;
}
