// 1,000 sequential api_get calls through the core, beside the same requests
// made by one plain libcurl handle and by one curl process given every URL.
// All three keep their connection alive; the figures show what the core adds.
#include "commands/commands.hpp"
#include "http/http_client.hpp"
#include "lib/config.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <curl/curl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// One timed batch of requests, with its wall time in seconds, the connections opened during it and
// the failures it counted. The curl process round sets failures to -1 when it could not start the
// process, and print adds that into the sum as it is.
struct Round {
    double seconds = 0;
    long connections = 0;
    int failures = 0;
};

// Uses the steady clock, so changes to the wall clock during a round cannot stretch or shrink it.
double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Counts a call as failed when it is not ok or its value is null. Connections come from the
// difference in the client's connections_opened counter across the round, so connections opened
// earlier, such as in warm-up, do not count here.
Round core_round(velto::AppState& state, const std::string& path, int requests) {
    const long before = state.client->connections_opened();
    Round r;
    const auto t0 = Clock::now();
    for (int i = 0; i < requests; ++i) {
        const auto result = velto::api_get(state, path);
        if (!result.ok || result.value.is_null()) ++r.failures;
    }
    r.seconds = since(t0);
    r.connections = state.client->connections_opened() - before;
    return r;
}

// libcurl write callback that appends size*count bytes to the std::string given through
// CURLOPT_WRITEDATA. Returning the full count tells libcurl that every byte was taken; a smaller
// return would make the transfer fail.
size_t collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// Reuses one easy handle on every call, so libcurl can keep its connection alive across performs.
// The options match the curl config written in main (user agent, following redirects up to 10, a
// 20 s limit), so the two curl baselines make the same request.
Round libcurl_round(CURL* h, const std::string& url, int requests) {
    Round r;
    std::string body;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_USERAGENT, velto::HttpClient::kUserAgent);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 20000L);
    // Keeps libcurl from using signals to enforce its timeout.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    const auto t0 = Clock::now();
    for (int i = 0; i < requests; ++i) {
        // Dropping the previous body keeps memory at one response rather than letting it grow over
        // every request.
        body.clear();
        long status = 0, connects = 0;
        // A transfer error and a non-200 status are counted separately, so a request that fails
        // outright, leaving status at 0, can add two failures.
        if (curl_easy_perform(h) != CURLE_OK) ++r.failures;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        // NUM_CONNECTS is the number of new connections the last transfer made, so a round that
        // reuses the warm-up's connection throughout sums to 0.
        curl_easy_getinfo(h, CURLINFO_NUM_CONNECTS, &connects);
        if (status != 200) ++r.failures;
        r.connections += connects;
    }
    r.seconds = since(t0);
    return r;
}

// One curl process reads every URL from the config file and prints a 'status connections' line
// after each transfer, and the loop parses those lines. The timed span covers the whole process,
// including its start-up.
Round curl_program_round(const std::string& curl, const std::filesystem::path& config) {
    Round r;
    const std::string command = curl + " --silent --show-error --config '" + config.string() + "'";
    const auto t0 = Clock::now();
    std::FILE* out = ::popen(command.c_str(), "r");
    if (!out) {
        r.failures = -1;
        return r;
    }
    // A write-out line holds two short numbers, far under 64 bytes. Any line sscanf cannot read as
    // two numbers is skipped.
    char line[64];
    while (std::fgets(line, sizeof line, out)) {
        long status = 0, connects = 0;
        if (std::sscanf(line, "%ld %ld", &status, &connects) == 2) {
            r.connections += connects;
            if (status != 200) ++r.failures;
        }
    }
    // A nonzero exit status from curl adds one failure on top of any per-line ones.
    if (::pclose(out) != 0) ++r.failures;
    r.seconds = since(t0);
    return r;
}

// Takes the vector by value, so sorting leaves the caller's order alone. With an even count it
// returns the upper middle value, index 2 of four.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The per-request cost comes from the median round. For example, a 0.5 s median over 1,000
// requests prints 500.0 us/request. Connections and failures are summed over all rounds.
void print(const char* name, const std::vector<Round>& rounds, int requests) {
    std::vector<double> secs;
    long connections = 0;
    int failures = 0;
    for (const auto& r : rounds) {
        secs.push_back(r.seconds);
        connections += r.connections;
        failures += r.failures;
    }
    const double m = median(secs);
    std::printf("%-34s median %8.2f ms  (%6.1f us/request)  min %8.2f ms  connections %ld  "
                "failures %d\n",
                name, m * 1e3, m * 1e6 / requests,
                *std::min_element(secs.begin(), secs.end()) * 1e3, connections, failures);
}

} // namespace

int main(int argc, char** argv) {
    int requests = 1000;
    int rounds = 5;
    std::string path = "/health";
    std::string curl = "curl";
    // Arguments are read as key/value pairs. An unknown key is skipped together with its value,
    // and a final key with no value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--requests") requests = std::atoi(argv[i + 1]);
        if (key == "--rounds") rounds = std::atoi(argv[i + 1]);
        if (key == "--path") path = argv[i + 1];
        if (key == "--curl") curl = argv[i + 1];
    }
    // Only the two curl baselines use this full URL; the core is given just the path.
    const std::string url = std::string(velto::API_BASE) + path;

    auto state = std::make_shared<velto::AppState>();
    auto client = velto::HttpClient::create();
    if (!client) {
        std::fprintf(stderr, "build http client: %s\n", client.error().c_str());
        return 1;
    }
    state->client = *client;
    // Keep any cookie the service might set away from the user's session file.
    char dir_template[] = "/tmp/velto-api-bench-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so dir_template then holds the name of the directory
    // it created.
    if (!::mkdtemp(dir_template)) return 1;
    state->data_dir = dir_template;

    // The curl config goes into the same throwaway directory and is removed with it at the end.
    const auto config = state->data_dir / "curl.config";
    {
        std::ofstream cfg(config);
        // The write-out format makes curl print 'status connections' after each transfer, which is
        // what curl_program_round parses.
        cfg << "user-agent = \"" << velto::HttpClient::kUserAgent << "\"\n"
            << "location\nmax-redirs = 10\nmax-time = 20\n"
            << "write-out = \"%{http_code} %{num_connects}\\n\"\n";
        // One url/output pair per request, so a single curl run makes `requests` transfers, each
        // with its body sent to /dev/null.
        for (int i = 0; i < requests; ++i)
            cfg << "url = \"" << url << "\"\noutput = \"/dev/null\"\n";
    }

    // Warm up every path once (connections, caches, the service's JIT).
    const auto warm = velto::api_get(*state, path);
    // Stops before any timing when the service cannot be reached, instead of timing rounds made
    // only of failures.
    if (!warm.ok) {
        std::fprintf(stderr, "service not reachable at %s: %s\n", url.c_str(), warm.error.c_str());
        return 1;
    }
    // These warm-up results are thrown away. They only open connections and warm caches for each
    // of the three clients.
    core_round(*state, path, requests);
    // The same handle serves the warm-up and every round, so its connection can stay open
    // throughout.
    CURL* plain = curl_easy_init();
    libcurl_round(plain, url, requests);
    curl_program_round(curl, config);

    std::vector<Round> core, lib, program;
    for (int r = 0; r < rounds; ++r) { // interleaved, so drift hits all three alike
        core.push_back(core_round(*state, path, requests));
        lib.push_back(libcurl_round(plain, url, requests));
        program.push_back(curl_program_round(curl, config));
    }
    curl_easy_cleanup(plain);

    std::printf("GET %s, %d sequential requests per round, %d rounds (after one warm-up round)\n",
                url.c_str(), requests, rounds);
    print("api_get through the core", core, requests);
    print("one libcurl easy handle", lib, requests);
    print("one curl process, all URLs", program, requests);
    // Each ratio divides the core's time by the baseline's, so a value above 1 means the core took
    // longer.
    auto med = [](const std::vector<Round>& rs) {
        std::vector<double> v;
        for (const auto& r : rs)
            v.push_back(r.seconds);
        return median(v);
    };
    // Starts from the first round's time, so rs must not be empty.
    auto best = [](const std::vector<Round>& rs) {
        double m = rs.front().seconds;
        for (const auto& r : rs)
            m = std::min(m, r.seconds);
        return m;
    };
    std::printf("ratio core / libcurl handle: median %.3f, best %.3f\n", med(core) / med(lib),
                best(core) / best(lib));
    std::printf("ratio core / curl process:   median %.3f, best %.3f\n", med(core) / med(program),
                best(core) / best(program));
    std::printf("core connections opened over the whole run (warm-up included): %ld\n",
                state->client->connections_opened());

    // The error_code overload means a failed removal neither throws nor changes the exit status.
    std::error_code ec;
    std::filesystem::remove_all(state->data_dir, ec);
    return 0;
}
