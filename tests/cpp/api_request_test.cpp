/*
 * Tests api_request against a loopback HTTP server whose routes, registered in SetUp, each give
 * one kind of answer: error statuses, JSON and plain-text bodies, redirects, bodies cut off after
 * the head, cookie-setting replies, and a reply that waits until teardown. The call helper points
 * the state's API base at that server and sets the per-call limit before calling api_request.
 * last_request reads back what the server recorded, so a test can check both the returned value or
 * failure text and the exact request that went out. Cookie capture is checked twice: in the
 * in-memory cookie state and in session.json under the temporary data directory.
 */
#include "commands/api_request.hpp"
#include "http/http_client.hpp"
#include "state/session_file.hpp"
#include "support/file_text.hpp"
#include "support/gate.hpp"
#include "support/loopback_server.hpp"
#include "support/temp_dir.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velto {
namespace {

using namespace std::chrono_literals;

class ApiRequest : public ::testing::Test {
  protected:
    test::TempDir tmp;
    test::Gate slow_answer; // before the server: the server stops first
    test::LoopbackServer server;
    // Everything api_request uses comes from this one state: the HTTP client, the data directory,
    // the cookies and the service settings.
    AppState state;

    // gtest runs TearDown before the members are destroyed, so opening the gate here releases a
    // handler still blocked in /api/slow. Without it, stopping the server would wait out that
    // handler's full 60-second wait.
    void TearDown() override { slow_answer.open(); }

    void SetUp() override {
        auto created = HttpClient::create();
        // Client creation can fail; asserting here stops the test before any call uses a missing
        // client.
        ASSERT_TRUE(created) << created.error();
        state.client = *created;
        // The directory is not created here. The unreachable-service test relies on that: it
        // proves nothing was written by checking that the directory is still absent.
        state.data_dir = tmp.path() / "com.velto.panel";

        auto& s = server.server();
        s.Get("/api/auth/me", [](const httplib::Request&, httplib::Response& res) {
            res.status = 401;
            res.set_content(R"({"error":"INVALID_CREDENTIALS"})", "application/json");
        });
        s.Get("/api/boom", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("upstream exploded", "text/plain");
        });
        s.Get("/api/missing",
              [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        s.Get("/api/sorted", [](const httplib::Request&, httplib::Response& res) {
            // The key "b" appears twice. The expected value {"a":{"c":3,"d":2},"b":4} shows that
            // the later duplicate wins and that keys come back sorted at every level.
            res.set_content(R"({"b":1,"a":{"d":2,"c":3},"b":4})", "application/json");
        });
        s.Get("/api/true", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("true", "text/plain");
        });
        s.Get("/api/words", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello there", "text/plain");
        });
        s.Get("/api/latin1", [](const httplib::Request&, httplib::Response& res) {
            // The expected string in AnswersBecomeValuesOrStatusErrors shows how a body with bytes
            // that are not valid UTF-8 is turned into a JSON string value.
            res.set_content("caf\xE9 \xF0\x9F\x98\x80", "text/plain");
        });
        s.Get("/api/nocontent",
              [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
        s.Get("/api/query", [](const httplib::Request& req, httplib::Response& res) {
            // Echoes the decoded query parameter, so "/query?q=a%20b" must come back as {"q":"a
            // b"}.
            res.set_content(Json{{"q", req.get_param_value("q")}}.dump(), "application/json");
        });
        s.Post("/api/auth/login", [](const httplib::Request&, httplib::Response& res) {
            // A refusal that still sets the device cookie. It shows that error answers take in
            // cookies too.
            res.status = 403;
            res.set_header("Set-Cookie", "velto_device=dev9; Path=/; HttpOnly");
            res.set_content(R"({"error":"UNKNOWN_DEVICE"})", "application/json");
        });
        s.Post("/api/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, "application/json");
        });
        s.Patch("/api/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, "application/json");
        });
        s.Delete("/api/echo", [](const httplib::Request& req, httplib::Response& res) {
            // DELETE echoes its body like POST and PATCH. This lets the body tests see whether a
            // DELETE body was sent at all.
            res.set_content(req.body.empty() ? "" : req.body, "application/json");
        });
        // Answers only once the test is over.
        s.Get("/api/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Blocks until TearDown opens the gate, or for at most 60 seconds, so only the
            // client's own limit can end the call early.
            slow_answer.wait(60s);
            res.set_content("late", "text/plain");
        });
        s.Get("/api/redirect", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/api/true");
        });
        s.Get("/api/redirect-to", [](const httplib::Request& req, httplib::Response& res) {
            // Redirects to whatever "to" names, including another origin. The redirect tests use
            // it to build chains that leave the service and come back.
            res.set_redirect(req.get_param_value("to"));
        });
        s.Get("/api/set-session", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "velto_session=own; Path=/");
            res.set_content(R"({"from":"service"})", "application/json");
        });
        // The head goes out, then the connection drops before the body is done.
        const auto broken = [](int status) {
            return [status](const httplib::Request&, httplib::Response& res) {
                res.status = status;
                res.set_header("Set-Cookie", "velto_session=fresh");
                // The provider writes 11 bytes of unfinished JSON on its first call (offset 0). On
                // the next call it returns false, which aborts the reply mid-body after the status
                // and Set-Cookie header have already gone out.
                res.set_chunked_content_provider("application/json",
                                                 [](size_t offset, httplib::DataSink& sink) {
                                                     if (offset > 0) return false;
                                                     sink.write("{\"partial\":", 11);
                                                     return true;
                                                 });
            };
        };
        s.Get("/api/broken-ok", broken(200));
        s.Get("/api/broken-error", broken(502));
        server.start();
    }

    CommandResult call(const std::string& method, const std::string& path,
                       const std::optional<Json>& body = std::nullopt,
                       std::chrono::milliseconds timeout = kApiRequestTimeout) {
        // Both settings are written on every call, so the timeout test's 300 ms limit cannot carry
        // over into later calls. The unreachable and malformed-URL tests set api_base themselves
        // and bypass this helper.
        state.service.api_base = server.base() + "/api";
        state.service.limits.api = timeout;
        return api_request(state, method, path, body);
    }
    test::ReceivedRequest last_request() {
        auto all = server.requests();
        // When the server recorded nothing, a default ReceivedRequest comes back, so a header
        // check fails as an assertion instead of indexing an empty list.
        return all.empty() ? test::ReceivedRequest{} : all.back();
    }
    std::string session_file_text() { return test::file_text(state.data_dir / "session.json"); }
};

// An answer with a non-2xx status becomes a failure whose text is compact JSON with "body" and
// "status" keys. Any other answer becomes a value: parsed JSON when possible, otherwise a JSON
// string, and null for 204.
TEST_F(ApiRequest, AnswersBecomeValuesOrStatusErrors) {
    struct Case {
        const char* path;
        bool ok;
        std::string text; // the value's JSON, or the failure text
    };
    const std::vector<Case> cases = {
        {"/auth/me", false, R"({"body":{"error":"INVALID_CREDENTIALS"},"status":401})"},
        {"/boom", false, R"({"body":"upstream exploded","status":500})"},
        {"/missing", false, R"({"body":null,"status":404})"},
        {"/sorted", true, R"({"a":{"c":3,"d":2},"b":4})"},
        {"/true", true, "true"},
        {"/words", true, R"("hello there")"},
        {"/latin1", true, "\"caf\xEF\xBF\xBD \xF0\x9F\x98\x80\""},
        {"/nocontent", true, "null"},
        {"/query?q=a%20b", true, R"({"q":"a b"})"},
        {"/redirect", true, "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto result = call("GET", c.path);
        ASSERT_EQ(result.ok, c.ok) << result.error;
        // A success is compared by its dumped JSON and a failure by its exact text, so key order
        // and spacing matter in both.
        EXPECT_EQ(c.ok ? result.value.dump() : result.error, c.text);
    }
}

// With no cookies, no Cookie header is sent at all. With both set, the header lists the device
// cookie before the session cookie.
TEST_F(ApiRequest, SendsCookiesOnlyWhenThereAreAnyAndTheFixedUserAgent) {
    call("GET", "/auth/me");
    auto req = last_request();
    EXPECT_FALSE(req.has_header("Cookie"));
    EXPECT_EQ(req.header("User-Agent"), "VeltoPanel/4.11.0 (Macintosh; Mac OS X 10_15_7)");

    // The first field is the session and the second the device, matching CookieState{session,
    // device} elsewhere in this file.
    state.cookies.set({"s1", "d1"});
    call("GET", "/auth/me");
    EXPECT_EQ(last_request().header("Cookie"), "velto_device=d1; velto_session=s1");
}

// The 403 still yields a device cookie, so the session file is written with a null session.
TEST_F(ApiRequest, ErrorAnswerStillTakesInCookiesAndWritesTheFile) {
    const auto result = call("POST", "/auth/login", Json{{"login", "ayse"}, {"password", "x"}});
    ASSERT_FALSE(result.ok);
    EXPECT_EQ(result.error, R"({"body":{"error":"UNKNOWN_DEVICE"},"status":403})");
    EXPECT_EQ(state.cookies.get(), (CookieState{std::nullopt, "dev9"}));
    EXPECT_EQ(session_file_text(), R"({"session":null,"device":"dev9"})");
}

// Request bodies are re-serialised with sorted keys and no spaces. An absent body and a JSON null
// both send no body and no Content-Type, for POST, PATCH and DELETE alike.
TEST_F(ApiRequest, BodiesAreCompactSortedJsonAndNullSendsNothing) {
    auto result = call("POST", "/echo", Json::parse(R"({"z":1,"a":[true,null]})"));
    ASSERT_TRUE(result.ok);
    auto req = last_request();
    EXPECT_EQ(req.body, R"({"a":[true,null],"z":1})");
    EXPECT_EQ(req.header("Content-Type"), "application/json");

    for (const auto& method : {"POST", "PATCH", "DELETE"}) {
        SCOPED_TRACE(method);
        for (const auto& body : {std::optional<Json>(), std::optional<Json>(Json(nullptr))}) {
            result = call(method, "/echo", body);
            ASSERT_TRUE(result.ok) << result.error;
            req = last_request();
            EXPECT_EQ(req.method, method);
            EXPECT_EQ(req.body, "");
            EXPECT_FALSE(req.has_header("Content-Type"));
        }
    }
    // A non-null body on DELETE is sent, and the echo comes back as the value.
    result = call("DELETE", "/echo", Json{{"ids", {1, 2}}});
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.value, (Json{{"ids", {1, 2}}}));
    EXPECT_EQ(last_request().method, "DELETE");
}

// A 2xx answer whose body breaks off yields a null value, not an error, and its session cookie is
// still taken. A non-2xx answer cut the same way reports its body as null.
TEST_F(ApiRequest, BodyLostAfterTheHeadCountsAsEmptyButCookiesAreTaken) {
    auto result = call("GET", "/broken-ok");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.value.is_null());
    EXPECT_EQ(state.cookies.get().session, "fresh");

    result = call("GET", "/broken-error");
    ASSERT_FALSE(result.ok);
    EXPECT_EQ(result.error, R"({"body":null,"status":502})");
}

TEST_F(ApiRequest, CookiesComeOnlyFromTheServiceOriginAtTheEndOfRedirects) {
    test::LoopbackServer other; // another origin: same host, another port
    // One request per connection: the client's pool would otherwise hold one
    // open and make stopping this server wait for it.
    other.server().set_keep_alive_max_count(1);
    other.server().Get("/landing", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "velto_session=stolen; Path=/");
        res.set_header("Set-Cookie", "velto_device=stolen");
        res.set_content(R"({"from":"elsewhere"})", "application/json");
    });
    other.server().Get("/back", [this](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "velto_device=stolen");
        res.set_redirect(server.base() + "/api/set-session");
    });
    other.start();
    const auto away = [&](const std::string& to) {
        // The target is percent-encoded so that its own "?" and "&" survive as part of the "to"
        // value.
        return "/redirect-to?to=" + httplib::detail::encode_query_param(to);
    };

    ASSERT_FALSE(call("POST", "/auth/login").ok); // sets velto_device=dev9, writes the file
    const std::string file_before = session_file_text();

    // Followed as before, but what the other origin sets is not taken in.
    auto result = call("GET", away(other.base() + "/landing"));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.value, (Json{{"from", "elsewhere"}}));
    EXPECT_EQ(state.cookies.get(), (CookieState{std::nullopt, "dev9"}));
    EXPECT_EQ(session_file_text(), file_before);
    // The other origin saw exactly one request and no Cookie header, even though the device cookie
    // was set. Cookies are not forwarded across origins on redirect.
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_FALSE(other.requests().back().has_header("Cookie"));

    // Back home in the end: the service's own answer counts only when no
    // redirect on the way left the service. One that went by way of the other
    // origin comes back with what that origin chose (an approval of its own
    // account, say) and sets nothing.
    struct Case {
        std::string to;
        bool taken;
    };
    // In order: one hop back to the service, two hops that stay on the service, and a detour
    // through the other origin's /back. That route sets its own device cookie before redirecting
    // home.
    const std::vector<Case> cases = {
        {"/api/set-session", true},
        {"/api/redirect-to?to=" + httplib::detail::encode_query_param("/api/set-session"), true},
        {other.base() + "/back", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        // Each case starts from the same cookies and file, so a session taken in an earlier case
        // cannot make a later one pass.
        state.cookies.set({std::nullopt, "dev9"});
        ASSERT_TRUE(write_session_file(state.data_dir, state.cookies.get()));
        const std::string before = session_file_text();
        result = call("GET", away(c.to));
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.value, (Json{{"from", "service"}}));
        if (c.taken) {
            EXPECT_EQ(state.cookies.get(), (CookieState{"own", "dev9"}));
            EXPECT_EQ(session_file_text(), R"({"session":"own","device":"dev9"})");
        } else {
            EXPECT_EQ(state.cookies.get(), (CookieState{std::nullopt, "dev9"}));
            EXPECT_EQ(session_file_text(), before);
        }
    }
}

// Network failures are reported as JSON text in the error field. Parsing it lets tests check
// fields instead of exact wording.
Json parse_failure(const CommandResult& r) {
    return Json::parse(r.error);
}

TEST_F(ApiRequest, UnreachableServiceIsANetworkError) {
    // A port that was just free on loopback and has no listener.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding port 0 on loopback gets a free ephemeral port. Closing the socket without listening
    // leaves that port with no listener, so a connection to it is refused.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    const std::string base = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/api";

    // A session cookie is set beforehand. The data directory staying absent then shows that a
    // failed call does not write the session file.
    state.cookies.set({"s", std::nullopt});
    state.service.api_base = base;
    const auto result = api_request(state, "GET", "/auth/me", std::nullopt);
    ASSERT_FALSE(result.ok);
    const Json error = parse_failure(result);
    EXPECT_EQ(error["error"], "NETWORK_ERROR");
    EXPECT_FALSE(error["message"].get<std::string>().empty());
    // Besides the field values, the failure text must start with the error key followed by the
    // message key.
    EXPECT_EQ(result.error.find("{\"error\":\"NETWORK_ERROR\",\"message\":"), 0u);
    EXPECT_FALSE(std::filesystem::exists(state.data_dir)); // nothing captured
}

TEST_F(ApiRequest, TimeoutBeforeTheHeadIsANetworkError) {
    const auto started = std::chrono::steady_clock::now();
    // The 300 ms limit is far below the handler's 60-second wait, so only the limit can end this
    // call.
    const auto result = call("GET", "/slow", std::nullopt, 300ms);
    // The answer waits for the end of the test: only the limit ends the call.
    // Far below the answer's own wait, with room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    ASSERT_FALSE(result.ok);
    const Json error = parse_failure(result);
    EXPECT_EQ(error["error"], "NETWORK_ERROR");
    EXPECT_NE(error["message"].get<std::string>().find("timed out"), std::string::npos);
}

TEST_F(ApiRequest, MalformedUrlIsANetworkError) {
    // The IPv6 bracket is never closed, so the URL cannot be used, and the failure is reported as
    // a network error like a refused connection.
    state.service.api_base = "http://[::1";
    const auto result = api_request(state, "GET", "/x", std::nullopt);
    ASSERT_FALSE(result.ok);
    EXPECT_EQ(parse_failure(result)["error"], "NETWORK_ERROR");
}

} // namespace
} // namespace velto
