/*
 * Runs HttpClient against a loopback server and checks connection reuse, the order of headers in
 * the final answer after redirects, the ten-redirect limit, streamed bodies stopped by a callback
 * or a cancel flag, and how url_origin normalizes URLs. SetUp registers every route before
 * starting the server. Most tests then send requests through get, which points each request at the
 * server's base with a ten-second timeout. Others build an HttpRequest themselves to attach
 * on_head, on_body or cancel.
 */
#include "http/http_client.hpp"
#include "support/loopback_server.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace velto {
namespace {

class HttpClientTest : public ::testing::Test {
  protected:
    test::LoopbackServer server;
    std::shared_ptr<HttpClient> client;

    void SetUp() override {
        auto created = HttpClient::create();
        ASSERT_TRUE(created) << created.error();
        client = *created;
        auto& s = server.server();
        s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hi", "text/plain");
        });
        s.Get("/cookies", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "a=1");
            res.set_header("X-Other", "x");
            res.set_header("Set-Cookie", "b=2");
            // This header name is lowercase, and X-Other sits between the cookie headers.
            // header_values must match names regardless of case and keep their order, giving a=1,
            // b=2, c=3.
            res.set_header("set-cookie", "c=3");
        });
        s.Get("/loop",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        // /hop/N redirects to /hop/N-1 and sets hop=N, until /hop/0 answers "landed" with final=1.
        // So /hop/3 takes three redirects and /hop/10 takes ten.
        s.Get("/hop/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            const int n = std::stoi(req.matches[1]);
            if (n == 0) {
                res.set_header("Set-Cookie", "final=1");
                res.set_content("landed", "text/plain");
            } else {
                res.set_header("Set-Cookie", "hop=" + std::to_string(n));
                res.set_redirect("/hop/" + std::to_string(n - 1));
            }
        });
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(1 << 20, 'x'), "application/octet-stream");
        });
        server.start();
    }
    HttpResult get(const std::string& path) {
        HttpRequest req;
        req.url = server.base() + path;
        req.timeout = std::chrono::seconds(10);
        return client->perform(req);
    }
};

TEST_F(HttpClientTest, SequentialRequestsReuseOneConnection) {
    long opened = 0;
    for (int i = 0; i < 50; ++i) {
        const auto r = get("/hello");
        ASSERT_TRUE(r.error.empty()) << r.error;
        ASSERT_EQ(r.response.body, "hi");
        // new_connections counts the connections each request opened. Over 50 requests the total
        // must be 1, so only the first request connects.
        opened += r.new_connections;
    }
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(server.connections_used(), 1);
}

TEST_F(HttpClientTest, ConcurrentRequestsAllSucceedAndThenReuseConnections) {
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i)
                if (get("/hello").response.body != "hi") ++failures;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    // 8 threads send 25 requests each, 200 in all, and the server may see at most 16 connections.
    EXPECT_LE(server.connections_used(), 8 + 8); // bounded by the pool, not by requests
}

TEST_F(HttpClientTest, HeadersOfTheFinalAnswerInOrder) {
    const auto r = get("/cookies");
    ASSERT_TRUE(r.head_received);
    EXPECT_EQ(header_values(r.response.headers, "Set-Cookie"),
              (std::vector<std::string>{"a=1", "b=2", "c=3"}));

    // Only the final answer of a redirect chain counts, and says where it came from.
    HttpRequest req;
    req.url = server.base() + "/hop/3";
    std::string url_at_head;
    req.on_head = [&](const HttpResponse& head) {
        url_at_head = head.url;
        return true;
    };
    const auto hops = client->perform(req);
    EXPECT_EQ(hops.response.body, "landed");
    EXPECT_EQ(header_values(hops.response.headers, "set-cookie"),
              (std::vector<std::string>{"final=1"}));
    // on_head receives the last hop's URL, /hop/0, not the /hop/3 that was requested.
    EXPECT_EQ(url_at_head, server.base() + "/hop/0");
    EXPECT_EQ(hops.response.url, server.base() + "/hop/0");
}

// Each origin has a lowercase scheme and host and always names the port: 443 for https, 80 for
// http. User info, path, query and fragment are dropped. Other schemes, relative URLs and the
// empty string give nullopt.
TEST(UrlOrigin, EqualOriginsGiveEqualTexts) {
    using Opt = std::optional<std::string>;
    const std::vector<std::pair<std::string, Opt>> cases = {
        {"https://velto.example/api", Opt("https://velto.example:443")},
        {"https://velto.example:443/x?y#z", Opt("https://velto.example:443")},
        {"HTTPS://Velto.Example/api", Opt("https://velto.example:443")},
        {"http://127.0.0.1:47600/api/auth", Opt("http://127.0.0.1:47600")},
        {"http://127.0.0.1/", Opt("http://127.0.0.1:80")},
        {"http://[::1]:8080/", Opt("http://[::1]:8080")},
        {"https://user:pw@velto.example/", Opt("https://velto.example:443")},
        {"ftp://velto.example/", std::nullopt},
        {"velto://app/index.html", std::nullopt},
        {"/api/relative", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [url, origin] : cases)
        EXPECT_EQ(url_origin(url), origin) << url;
}

TEST_F(HttpClientTest, RedirectLoopStopsAfterTenAsAFailureBeforeTheHead) {
    // Exactly ten redirects still land. /loop never ends, so it fails before any head arrives,
    // with an error that mentions 10.
    EXPECT_EQ(get("/hop/10").response.body, "landed");
    const auto r = get("/loop");
    EXPECT_FALSE(r.head_received);
    EXPECT_NE(r.error.find("10"), std::string::npos) << r.error;
}

TEST_F(HttpClientTest, StreamedBodyCanBeEndedByTheCallerOrACancelFlag) {
    HttpRequest req;
    req.url = server.base() + "/big";
    std::size_t received = 0;
    bool head_seen_first = false;
    req.on_head = [&](const HttpResponse& head) {
        head_seen_first = received == 0 && head.status == 200;
        return true;
    };
    req.on_body = [&](std::string_view chunk) {
        received += chunk.size();
        return true;
    };
    // While on_body is set, the 1 << 20 = 1048576 bytes reach the callback and response.body stays
    // empty.
    auto r = client->perform(req);
    EXPECT_TRUE(r.error.empty()) << r.error;
    EXPECT_TRUE(head_seen_first);
    EXPECT_EQ(received, std::size_t{1} << 20);
    EXPECT_TRUE(r.response.body.empty());

    // on_body returns false on the first chunk, so the exchange is aborted after the head was
    // received.
    req.on_body = [](std::string_view) { return false; };
    r = client->perform(req);
    EXPECT_TRUE(r.head_received);
    EXPECT_TRUE(r.aborted);
    EXPECT_FALSE(r.error.empty());

    // The flag is already true when perform starts, and the exchange still ends as aborted with an
    // error.
    std::atomic<bool> cancel{true};
    req.on_body = nullptr;
    req.cancel = &cancel;
    r = client->perform(req);
    EXPECT_TRUE(r.aborted);
    EXPECT_FALSE(r.error.empty());

    // The handle that carried the aborted exchanges still works.
    EXPECT_EQ(get("/hello").response.body, "hi");
}

} // namespace
} // namespace velto
