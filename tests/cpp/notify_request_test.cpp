/*
 * Tests notify_request, which forwards a method, a path, a bearer token and an optional JSON body
 * to the notify service, and guards method and path before anything leaves the process. The
 * fixture starts a loopback server with two fixed routes and an echo route for GET, POST and PUT.
 * The echo route answers with JSON naming the method, path, Authorization header and body it
 * received, so each test reads what was sent straight from result.value. The echo also sets a
 * cookie, which lets a test show the answer's cookies are ignored. Refusals are checked twice: by
 * their exact error text, and by an empty list of requests on the server.
 */
#include "commands/commands.hpp"
#include "commands/notify_request.hpp"
#include "http/http_client.hpp"
#include "state/session_file.hpp"
#include "support/file_text.hpp"
#include "support/loopback_server.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace velto {
namespace {

// Each test gets a fresh temporary folder, server and AppState, so cookies, session files and
// recorded requests never carry over between tests.
class NotifyRequest : public ::testing::Test {
  protected:
    test::TempDir tmp;
    test::LoopbackServer server;
    AppState state;

    void SetUp() override {
        // Failing here stops SetUp, and the test body then does not run.
        auto created = HttpClient::create();
        ASSERT_TRUE(created) << created.error();
        state.client = *created;
        // Keeps the session file that one test writes inside the temporary folder.
        state.data_dir = tmp.path() / "com.velto.panel";

        auto& s = server.server();
        // The Set-Cookie header has no use except to be ignored:
        // SendsTheBearerTokenAndNeverTheSession checks that state and file stay unchanged.
        const auto echo = [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("Set-Cookie", "velto_session=stolen; Path=/");
            res.set_content(Json{{"method", req.method},
                                 {"path", req.path},
                                 {"authorization", req.get_header_value("Authorization")},
                                 {"body", req.body}}
                                .dump(),
                            "application/json");
        };
        // A 204 with no body is what makes result.value null in AnswersFollowTheReplyValueRule.
        s.Get("/notify/v1/gone",
              [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
        // A 401 with a JSON body comes back as a failure that carries both the parsed body and the
        // status.
        s.Get("/notify/v1/expired", [](const httplib::Request&, httplib::Response& res) {
            res.status = 401;
            res.set_content(R"({"error":"TOKEN_EXPIRED"})", "application/json");
        });
        // Last: the first matching pattern answers.
        s.Get(R"(/notify/v1/.*)", echo);
        // No PATCH or DELETE route exists, yet the tests expect those methods to be refused before
        // any request is made, so no route is needed.
        s.Post(R"(/notify/v1/.*)", echo);
        s.Put(R"(/notify/v1/.*)", echo);
        // Routes are all registered before the server starts answering.
        server.start();
    }

    // The default token "tok-1" is the one the echo test expects to see as "Bearer tok-1".
    CommandResult call(const std::string& method, const std::string& path,
                       const std::optional<Json>& body = std::nullopt,
                       const std::string& token = "tok-1") {
        // The path argument is appended to this base, so "/v1/devices/register" arrives at the
        // server as "/notify/v1/devices/register".
        state.service.notify_base = server.base() + "/notify";
        return notify_request(state, method, path, token, body);
    }
};

// The path must start with "/v1/" and contain no ".." anywhere, not even in the query, and no
// percent-escaped dot step in any letter case. Methods are matched exactly, so lowercase "post"
// fails, and the message repeats the method as given. The last case shows the path is checked
// first: PATCH with a bad path reports INVALID_PATH, not INVALID_METHOD.
TEST_F(NotifyRequest, RefusesPathsAndMethodsOutsideTheGuardWithoutSending) {
    struct Case {
        const char* method;
        const char* path;
        const char* failure;
    };
    const std::vector<Case> cases = {
        {"GET", "/v1", R"({"error":"INVALID_PATH","message":"Geçersiz Velto Notify yolu"})"},
        {"GET", "/v2/notifications",
         R"({"error":"INVALID_PATH","message":"Geçersiz Velto Notify yolu"})"},
        {"GET", "v1/notifications",
         R"({"error":"INVALID_PATH","message":"Geçersiz Velto Notify yolu"})"},
        {"GET", "/v1/notifications/../devices",
         R"({"error":"INVALID_PATH","message":"Geçersiz Velto Notify yolu"})"},
        {"GET", "/v1/notifications?cursor=a..b",
         R"({"error":"INVALID_PATH","message":"Geçersiz Velto Notify yolu"})"},
        // Dots written as escapes: a front proxy that normalises the path
        // makes them a parent step.
        {"GET", "/v1/%2e%2e/%2e%2e/api/auth/me",
         R"({"error":"INVALID_PATH","message":"Geçersiz Velto Notify yolu"})"},
        {"GET", "/v1/%2E%2E/devices",
         R"({"error":"INVALID_PATH","message":"Geçersiz Velto Notify yolu"})"},
        {"POST", "/v1/.%2e/devices",
         R"({"error":"INVALID_PATH","message":"Geçersiz Velto Notify yolu"})"},
        {"GET", "/v1/notifications/%2e",
         R"({"error":"INVALID_PATH","message":"Geçersiz Velto Notify yolu"})"},
        {"PATCH", "/v1/notifications", R"({"error":"INVALID_METHOD","message":"PATCH"})"},
        {"post", "/v1/notifications", R"({"error":"INVALID_METHOD","message":"post"})"},
        {"DELETE", "/v1/notifications", R"({"error":"INVALID_METHOD","message":"DELETE"})"},
        {"PATCH", "/v2/x", R"({"error":"INVALID_PATH","message":"Geçersiz Velto Notify yolu"})"},
    };
    for (const auto& c : cases) {
        // Labels any failing expectation with the case's method and path.
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        const auto result = call(c.method, c.path);
        ASSERT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.failure);
    }
    // Every case was refused before sending, so the server recorded nothing.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(NotifyRequest, SendsTheBearerTokenAndNeverTheSession) {
    // The session cookie is put both in memory and in the session file, so the test can show that
    // neither one is sent nor changed.
    state.cookies.set({"s1", "d1"});
    ASSERT_TRUE(write_session_file(state.data_dir, state.cookies.get()));
    // A snapshot of the file's text; it is compared again after the call.
    const std::string before = test::file_text(state.data_dir / "session.json");

    // The query "?x=1" is absent from the echoed path because the server reports the path without
    // it. The body {"z":1,"a":"b"} arrives as {"a":"b","z":1}, with its keys in sorted order.
    const auto result = call("PUT", "/v1/devices/register?x=1", Json{{"z", 1}, {"a", "b"}});
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.value["method"], "PUT");
    EXPECT_EQ(result.value["path"], "/notify/v1/devices/register");
    EXPECT_EQ(result.value["authorization"], "Bearer tok-1");
    EXPECT_EQ(result.value["body"], R"({"a":"b","z":1})");

    const auto sent = server.requests().back();
    // Only the bearer token authenticates this call; no Cookie header goes out even though cookies
    // are set.
    EXPECT_FALSE(sent.has_header("Cookie"));
    // A JSON body is labelled as such; NullBodyPostsNothing shows the header is absent when there
    // is no body.
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    // The answer's Set-Cookie is ignored: record and file stay as they were.
    EXPECT_EQ(state.cookies.get(), (CookieState{"s1", "d1"}));
    EXPECT_EQ(test::file_text(state.data_dir / "session.json"), before);
}

// The dot check covers escaped dots only within the path. The escaped ".." in the query passes,
// and the query itself does not show in the echoed path. "%20" is decoded by the server, so
// "a%20b" arrives as "a b".
TEST_F(NotifyRequest, OtherEscapesAndEscapedDotsInTheQueryAreSent) {
    struct Case {
        const char* path;
        const char* arrives; // the path the service sees
    };
    const std::vector<Case> cases = {
        {"/v1/notifications?cursor=%2E%2e", "/notify/v1/notifications"},
        {"/v1/tags/a%20b", "/notify/v1/tags/a b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto result = call("GET", c.path);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.value["path"], c.arrives);
    }
}

// With no body, a POST goes out with an empty body and no Content-Type at all.
TEST_F(NotifyRequest, NullBodyPostsNothing) {
    const auto result = call("POST", "/v1/notifications/read-all");
    ASSERT_TRUE(result.ok) << result.error;
    const auto sent = server.requests().back();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.body, "");
    EXPECT_FALSE(sent.has_header("Content-Type"));
}

// A 2xx without a body gives a null value. A non-2xx gives an error whose JSON holds the parsed
// body and the status, with keys in the order body, status.
TEST_F(NotifyRequest, AnswersFollowTheReplyValueRule) {
    auto result = call("GET", "/v1/gone");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.value.is_null());

    result = call("GET", "/v1/expired");
    ASSERT_FALSE(result.ok);
    EXPECT_EQ(result.error, R"({"body":{"error":"TOKEN_EXPIRED"},"status":401})");
}

TEST_F(NotifyRequest, ATokenThatWouldBreakTheHeaderIsNotSent) {
    // The second token is built with an explicit length of 3 so it keeps the NUL; the plain
    // C-string constructor would stop at it and leave just "a".
    const std::vector<std::string> tokens = {"a\r\nCookie: velto_session=x",
                                             std::string("a\0b", 3)};
    for (const auto& token : tokens) {
        const auto result = call("GET", "/v1/notifications", std::nullopt, token);
        ASSERT_FALSE(result.ok);
        // A token with CR LF or NUL is rejected by the HTTP layer, and the failure surfaces as
        // NETWORK_ERROR rather than a guard error.
        EXPECT_EQ(Json::parse(result.error)["error"], "NETWORK_ERROR");
    }
    // Neither token produced a request, so no injected header line could have reached the server.
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
} // namespace velto
