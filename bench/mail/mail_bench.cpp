// mail_send with one large attachment (25 MiB by default) against `curl -F`
// posting the same form to the same loopback server in the same run, rounds
// interleaved. Also the peak memory growth of this process during a send: the
// attachment is streamed from its file as it is sent, so the growth is the
// client's and the server's buffers, whatever the attachment's size.
#include "commands/commands.hpp"
#include "commands/send_mail.hpp"
#include "http/http_client.hpp"
#include "support/loopback_server.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Round {
    double seconds = 0;
    long peak_growth_kib = 0; // this process: client (core rounds) and server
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

template <typename F> Round measure(F&& send) {
    reset_peak();
    const long before = status_kib("VmRSS");
    const auto t0 = Clock::now();
    Round r;
    r.ok = send();
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    r.peak_growth_kib = status_kib("VmHWM") - before;
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void print(const char* name, const std::vector<Round>& rounds, double mib) {
    std::vector<double> secs;
    long peak = 0;
    int failures = 0;
    for (const auto& r : rounds) {
        secs.push_back(r.seconds);
        peak = std::max(peak, r.peak_growth_kib);
        failures += r.ok ? 0 : 1;
    }
    const double m = median(secs);
    std::printf("%-30s median %8.1f ms  min %8.1f ms  (%6.0f MiB/s)  peak growth here %7.1f MiB  "
                "failures %d\n",
                name, m * 1e3, *std::min_element(secs.begin(), secs.end()) * 1e3, mib / m,
                peak / 1024.0, failures);
}

} // namespace

int main(int argc, char** argv) {
    int size_mib = 25;
    int rounds = 5;
    std::string curl = "curl";
    bool glibc_default = false;
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (key == "--glibc-default") glibc_default = true;
        if (key == "--size-mib") size_mib = std::atoi(value), ++i;
        if (key == "--rounds") rounds = std::atoi(value), ++i;
        if (key == "--curl") curl = value, ++i;
    }
    const std::size_t size = static_cast<std::size_t>(size_mib) << 20;
    // Large blocks always get their own mapping and go back when freed, so
    // each round's peak growth shows what that send holds, not what an earlier
    // one left with the allocator (--glibc-default keeps glibc's own rule).
    if (!glibc_default) ::mallopt(M_MMAP_THRESHOLD, 1 << 20);

    char dir_template[] = "/tmp/velto-mail-bench-XXXXXX";
    if (!::mkdtemp(dir_template)) return 1;
    const fs::path dir = dir_template;
    const fs::path file = dir / "arsiv.bin";
    {
        std::mt19937_64 random(42);
        std::vector<std::uint64_t> words(size / 8);
        for (auto& w : words)
            w = random();
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(words.data()), static_cast<long>(size));
    }

    // The server takes the form apart as it arrives and keeps only counts.
    velto::test::LoopbackServer server;
    std::atomic<std::size_t> last_file_bytes{0};
    server.server().Post("/api/mail/send", [&](const httplib::Request&, httplib::Response& res,
                                               const httplib::ContentReader& read) {
        std::size_t file_bytes = 0;
        bool in_file = false;
        read(
            [&](const httplib::MultipartFormData& head) {
                in_file = head.name == "file";
                return true;
            },
            [&](const char*, size_t n) {
                if (in_file) file_bytes += n;
                return true;
            });
        last_file_bytes = file_bytes;
        res.set_content(R"({"messageIds":[1],"notFound":[]})", "application/json");
    });
    server.start();
    const std::string base = server.base() + "/api";

    velto::AppState state;
    auto client = velto::HttpClient::create();
    if (!client) {
        std::fprintf(stderr, "build http client: %s\n", client.error().c_str());
        return 1;
    }
    state.client = *client;
    state.data_dir = dir / "data";
    state.service.api_base = base;

    const std::vector<std::string> to = {"b@velto.example"};
    auto core_send = [&] {
        last_file_bytes = 0;
        state.mail_limit.set(std::nullopt); // the bench sends faster than the limiter allows
        const auto result = velto::mail_send(state, to, "Bench", "Ek dosya.", {file.string()});
        if (!result.ok) std::fprintf(stderr, "mail_send: %s\n", result.error.c_str());
        return result.ok && last_file_bytes == size;
    };
    const std::string command = curl +
                                " --silent --show-error --output /dev/null"
                                " --write-out '%{http_code}'"
                                " --user-agent '" +
                                velto::HttpClient::kUserAgent +
                                "' --header 'Expect:'"
                                " --form-string 'toEveltoAddresses=[\"b@velto.example\"]'"
                                " --form-string subject=Bench --form-string 'body=Ek dosya.'"
                                " --form 'file=@" +
                                file.string() + ";type=application/octet-stream' '" + base +
                                "/mail/send'";
    auto curl_send = [&] {
        last_file_bytes = 0;
        std::FILE* out = ::popen(command.c_str(), "r");
        if (!out) return false;
        char code[16] = {0};
        const bool read = std::fgets(code, sizeof code, out) != nullptr;
        const bool exited = ::pclose(out) == 0;
        return read && exited && std::string(code) == "200" && last_file_bytes == size;
    };

    core_send(); // warm-up: page cache, connections, the MIME database
    curl_send();
    std::vector<Round> core, program;
    for (int r = 0; r < rounds; ++r) { // interleaved, so drift hits both alike
        core.push_back(measure(core_send));
        program.push_back(measure(curl_send));
    }

    std::printf("POST %s/mail/send, one %d MiB attachment, %d rounds each (after a warm-up)%s\n",
                base.c_str(), size_mib, rounds,
                glibc_default ? ", glibc's default allocation" : ", large blocks mapped fresh");
    print("mail_send through the core", core, size_mib);
    print("curl -F (separate process)", program, size_mib);
    auto med = [](const std::vector<Round>& rs) {
        std::vector<double> v;
        for (const auto& r : rs)
            v.push_back(r.seconds);
        return median(v);
    };
    std::printf("ratio mail_send / curl -F: median %.3f\n", med(core) / med(program));
    std::printf("(peak growth here: core rounds = client + server; curl rounds = server only)\n");

    server.stop();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
