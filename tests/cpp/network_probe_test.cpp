#include "commands/commands.hpp"
#include "commands/network_probe.hpp"
#include "http/http_client.hpp"
#include "lib/config.hpp"
#include "support/loopback_server.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <regex>

namespace velto {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Time as the probe sees it: it moves only when a handler says so, so spans
// are exact (a paced 2-second body takes exactly 2 s).
class FakeClock {
  public:
    void advance(std::chrono::nanoseconds by) { offset_ += by.count(); }
    Clock::time_point now() const { return start_ + std::chrono::nanoseconds(offset_.load()); }

  private:
    Clock::time_point start_ = Clock::now();
    std::atomic<std::int64_t> offset_{0};
};

// Keeps slow handlers waiting until the test ends, so the server stops at once.
class Hold {
  public:
    void wait() {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, 10s, [&] { return released_; });
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        cv_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool released_ = false;
};

// A loopback port with nothing listening on it.
std::string closed_origin() {
    test::LoopbackServer server;
    server.start();
    const std::string origin = server.base();
    server.stop();
    return origin;
}

class NetworkProbe : public ::testing::Test {
  protected:
    void SetUp() override {
        auto created = HttpClient::create();
        ASSERT_TRUE(created) << created.error();
        state.client = *created;
        auto& s = server.server();
        // The health check takes 150 ms of the probe's time, whatever it answers.
        s.Get(R"(/(\d+)/api/health)", [this](const httplib::Request& req, httplib::Response& res) {
            clock.advance(150ms);
            res.status = std::stoi(req.matches[1]);
            if (res.status != 204) res.set_content(R"({"status":"ok"})", "application/json");
        });
        // A body that never ends: the probe must not wait for it.
        s.Get("/endless/api/health", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/json",
                                             [this](size_t, httplib::DataSink& sink) {
                                                 sink.write("{", 1);
                                                 hold.wait();
                                                 return false;
                                             });
        });
        s.Get("/slow/api/health",
              [this](const httplib::Request&, httplib::Response&) { hold.wait(); });
        // /__down?bytes=N[&status=S]: N bytes, delivered over 2 s of the probe's time.
        s.Get("/__down", [this](const httplib::Request& req, httplib::Response& res) {
            clock.advance(2s);
            if (req.has_param("status")) res.status = std::stoi(req.get_param_value("status"));
            res.set_content(std::string(std::stoul(req.get_param_value("bytes")), 'x'),
                            "application/octet-stream");
        });
        // Announces 3,000,000 bytes and breaks off after 1000.
        s.Get("/__cut", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(3'000'000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0) return false;
                                         return sink.write(std::string(1000, 'x').data(), 1000);
                                     });
        });
        s.Get("/__slow", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [this](size_t, httplib::DataSink& sink) {
                                                 sink.write("x", 1);
                                                 hold.wait();
                                                 return false;
                                             });
        });
        server.start();
    }
    void TearDown() override {
        hold.release();
        state.client.reset(); // its kept-alive connections would hold the server's workers
        server.stop();
    }

    // The health check answers as `health` says ("200", "slow", …); the
    // speed test fetches `speed` from the server.
    void aim(const std::string& health, const std::string& speed, bool fake_time = true) {
        state.service.api_base = server.base() + "/" + health + "/api";
        state.service.speedtest_url = server.base() + speed;
        if (fake_time) state.service.now = [this] { return clock.now(); };
    }

    AppState state;
    FakeClock clock;
    Hold hold;
    test::LoopbackServer server;
};

TEST(DownloadRate, OneDecimalHalvesAwayFromZeroAndAFloorOfFiftyMilliseconds) {
    struct Case {
        const char* trace;
        std::uint64_t bytes;
        std::chrono::nanoseconds elapsed;
        double mbps;
    } cases[] = {
        {"3,000,000 bytes in 2 s", 3'000'000, 2s, 12.0},
        {"312,500 bytes in 2 s: 12.5 tenths round up", 312'500, 2s, 1.3},
        {"20 ms counts as 50 ms", 3'000'000, 20ms, 480.0},
        {"a negative span counts as 50 ms", 3'000'000, -1s, 480.0},
        {"no bytes", 0, 2s, 0.0},
        {"12.34 rounds down to 12.3", 1'542'500, 1s, 12.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trace);
        EXPECT_EQ(download_mbps(c.bytes, c.elapsed), c.mbps);
    }
}

TEST_F(NetworkProbe, FiguresFromTheHealthAnswerAndTheMeasuredBody) {
    struct Case {
        const char* trace;
        std::string health;
        std::string speed;
        bool online;
        std::uint64_t latency_ms;
        double mbps;
    } cases[] = {
        {"200 and 3,000,000 bytes over 2 s", "200", "/__down?bytes=3000000", true, 150, 12.0},
        {"503 is offline, latency still measured", "503", "/__down?bytes=3000000", false, 150,
         12.0},
        {"204 without a body is online", "204", "/__down?bytes=3000000", true, 150, 12.0},
        {"312,500 bytes over 2 s", "200", "/__down?bytes=312500", true, 150, 1.3},
        {"an empty body", "200", "/__down?bytes=0", true, 150, 0.0},
        {"an error status's body is measured too", "200", "/__down?bytes=3000000&status=500", true,
         150, 12.0},
        {"a body that breaks off", "200", "/__cut", true, 150, 0.0},
        {"an endless health body is not read", "endless", "/__down?bytes=3000000", true, 0, 12.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trace);
        aim(c.health, c.speed);
        const CommandResult r = network_probe(state);
        ASSERT_TRUE(r.ok);
        ASSERT_TRUE(r.record);
        EXPECT_EQ((*r.record)["api_online"], c.online);
        EXPECT_EQ((*r.record)["api_latency_ms"], c.latency_ms);
        EXPECT_EQ((*r.record)["download_mbps"], c.mbps);
    }
}

TEST_F(NetworkProbe, RecordKeepsItsKeyOrderAndWritesTheRateWithAFraction) {
    for (const auto& [speed, written] :
         {std::pair{"/__down?bytes=3000000", "12.0"}, std::pair{"/__down?bytes=0", "0.0"}}) {
        SCOPED_TRACE(speed);
        const auto before = std::chrono::system_clock::now();
        aim("200", speed);
        const CommandResult r = network_probe(state);
        const auto after = std::chrono::system_clock::now();
        ASSERT_TRUE(r.record);
        const std::string text = r.record->dump();
        std::smatch m;
        ASSERT_TRUE(std::regex_match(
            text, m,
            std::regex(
                R"(\{"api_online":true,"api_latency_ms":150,"download_mbps":([0-9.]+),"checked_at_ms":(\d+)\})")))
            << text;
        EXPECT_EQ(m[1].str(), written);
        const auto ms = [](auto t) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch())
                .count();
        };
        EXPECT_GE(std::stoll(m[2].str()), ms(before));
        EXPECT_LE(std::stoll(m[2].str()), ms(after));
    }
}

TEST_F(NetworkProbe, ApiDownWithTheSpeedEndpointUp) {
    aim("200", "/__down?bytes=3000000", false);
    state.service.api_base = closed_origin() + "/api";
    const auto start = Clock::now();
    const CommandResult r = network_probe(state);
    ASSERT_TRUE(r.record);
    EXPECT_EQ((*r.record)["api_online"], false);
    // The time the refused connection took: well under a second.
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_LE((*r.record)["api_latency_ms"].get<std::int64_t>(), took.count());
    EXPECT_GT((*r.record)["download_mbps"].get<double>(), 0.0);
    EXPECT_EQ(server.requests().front().path, "/__down");
}

TEST_F(NetworkProbe, SpeedEndpointUnreachableGivesZero) {
    aim("200", "");
    state.service.speedtest_url = closed_origin() + "/__down?bytes=3000000";
    const CommandResult r = network_probe(state);
    ASSERT_TRUE(r.record);
    EXPECT_EQ((*r.record)["api_online"], true);
    EXPECT_NE(r.record->dump().find(R"("download_mbps":0.0,)"), std::string::npos);
}

// The same as the 6 s + 8 s limits, scaled down: the health probe's limit is
// its latency, the speed test's limit covers the body.
TEST_F(NetworkProbe, BothTimeOutsEndTheCallAfterTheirSum) {
    aim("slow", "/__slow", false);
    state.service.limits.health = 300ms;
    state.service.limits.speedtest = 400ms;
    const auto start = Clock::now();
    const CommandResult r = network_probe(state);
    const auto took = Clock::now() - start;
    ASSERT_TRUE(r.record);
    EXPECT_EQ((*r.record)["api_online"], false);
    const auto latency = (*r.record)["api_latency_ms"].get<std::uint64_t>();
    // The HTTP library times a request in whole milliseconds on its own clock,
    // and rounds a span up to the next one when the microseconds of its end
    // are fewer than those of its start: its 300 ms limit can end the request
    // after 299.x ms of this clock, which the command truncates to 299. Each
    // limit is met to within a millisecond.
    constexpr auto kLibraryRounding = 1ms;
    EXPECT_GE(latency, static_cast<std::uint64_t>((300ms - kLibraryRounding).count()));
    // Upper bounds far below the real 6 s + 8 s and the handlers' 10 s hold,
    // with room for a loaded machine.
    EXPECT_LT(latency, 3000u);
    EXPECT_EQ((*r.record)["download_mbps"], 0.0);
    EXPECT_GE(took, 700ms - 2 * kLibraryRounding);
    EXPECT_LT(took, 5000ms);
}

TEST(NetworkProbeDefaults, HealthOfTheServiceAndTheBuildsSpeedTestWithinSixAndEightSeconds) {
    const AppState state;
    EXPECT_EQ(state.service.api_base + "/health", std::string(API_BASE) + "/health");
    EXPECT_EQ(state.service.speedtest_url, SPEEDTEST_URL);
    EXPECT_EQ(state.service.limits.health, 6s);
    EXPECT_EQ(state.service.limits.speedtest, 8s);
}

} // namespace
} // namespace velto
