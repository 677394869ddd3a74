/*
 * Tests the session cookie code: building the Cookie header from a CookieState, reading
 * velto_session and velto_device out of Set-Cookie headers, and the lifecycle in which
 * capture_set_cookies updates the cookies in AppState. While remember-me is on, a capture also
 * writes them to session.json in the data directory. The SessionLifecycle fixture points that
 * directory at a temporary path not yet created, and answer() feeds a 200 response with chosen
 * Set-Cookie headers and URL through the capture. Cases cover file permissions, origin checks on
 * the final URL and on every redirect, and a race between a capture and turning remember-me off.
 */
#include "commands/commands.hpp"
#include "state/session_cookies.hpp"
#include "state/session_file.hpp"
#include "support/file_text.hpp"
#include "support/temp_dir.hpp"

#include <barrier>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace velto {
namespace {

using Opt = std::optional<std::string>;

// The device cookie comes before the session cookie. Two absent values give no header at all, but
// an empty session string still produces one.
TEST(CookieHeader, DevicePartFirstAndNothingWhenEmpty) {
    EXPECT_EQ(build_cookie_header({}), std::nullopt);
    EXPECT_EQ(build_cookie_header({std::nullopt, "d1"}), Opt("velto_device=d1"));
    EXPECT_EQ(build_cookie_header({"s1", std::nullopt}), Opt("velto_session=s1"));
    EXPECT_EQ(build_cookie_header({"s1", "d1"}), Opt("velto_device=d1; velto_session=s1"));
    EXPECT_EQ(build_cookie_header({"", std::nullopt}), Opt("velto_session="));
}

// One row: the headers are applied in order to before and must yield after. assigned records
// whether any header set one of the two cookies.
struct SetCookieCase {
    const char* name;
    std::vector<std::string> headers;
    CookieState before;
    CookieState after;
    bool assigned;
};

TEST(SetCookieCapture, ParsesOnlyOurCookies) {
    const std::vector<SetCookieCase> cases = {
        {"plain", {"velto_session=abc; Path=/; HttpOnly"}, {}, {"abc", {}}, true},
        {"device", {"velto_device=dev1"}, {"s", {}}, {"s", "dev1"}, true},
        {"empty value clears", {"velto_session=; Max-Age=0"}, {"s", "d"}, {{}, "d"}, true},
        {"expiry attribute alone does not clear",
         {"velto_session=new; Expires=Thu, 01 Jan 1970 00:00:00 GMT"},
         {"s", {}},
         {"new", {}},
         true},
        {"value keeps later equals signs",
         {"velto_session=YWJj==; Secure"},
         {},
         {"YWJj==", {}},
         true},
        {"spaces trimmed", {"  velto_device =  d 2\t ; Path=/"}, {}, {{}, "d 2"}, true},
        {"other case ignored",
         {"Velto_Session=x", "VELTO_DEVICE=y"},
         {"s", "d"},
         {"s", "d"},
         false},
        {"other cookies ignored", {"theme=dark", "velto_sessionx=1"}, {"s", {}}, {"s", {}}, false},
        {"no equals skipped", {"velto_session"}, {"s", {}}, {"s", {}}, false},
        {"non-ASCII header skipped, next one taken",
         {"velto_session=\xC3\xA7ok", "velto_device=ok"},
         {"s", {}},
         {"s", "ok"},
         true},
        {"control byte skipped", {"velto_session=a\x01"}, {"s", {}}, {"s", {}}, false},
        {"last wins", {"velto_session=one", "velto_session=two"}, {}, {"two", {}}, true},
        {"same value still counts as assigned", {"velto_session=s"}, {"s", {}}, {"s", {}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CookieState record = c.before;
        bool assigned = false;
        // apply_set_cookie is called before the || so every header is still applied after one has
        // matched; with assigned on the left, a true value would skip the rest.
        for (const auto& h : c.headers)
            assigned = apply_set_cookie(record, h) || assigned;
        EXPECT_EQ(record, c.after);
        EXPECT_EQ(assigned, c.assigned);
    }
}

class SessionLifecycle : public ::testing::Test {
  protected:
    test::TempDir tmp;
    AppState state;
    std::filesystem::path file;

    void SetUp() override {
        // The directory is left uncreated so the first capture has to make it, and the permission
        // checks below see the mode it was made with.
        state.data_dir = tmp.path() / "com.velto.panel"; // not created yet
        file = state.data_dir / "session.json";
    }
    void answer(std::initializer_list<std::string> set_cookies,
                std::string url = "https://velto.example/api/auth/login") {
        // The third field is the URL the answer came from, and capture_set_cookies compares its
        // origin with the service base passed below.
        HttpResponse head{200, {{"Content-Type", "application/json"}}, std::move(url), {}};
        for (const auto& v : set_cookies)
            head.headers.emplace_back("Set-Cookie", v);
        capture_set_cookies(state, "https://velto.example/api", head);
    }
};

TEST_F(SessionLifecycle, RememberedSessionIsWrittenPrivatelyAndSurvivesARestart) {
    EXPECT_EQ(has_session(state).value, false);
    answer({"velto_device=dev1", "velto_session=sess1"});
    EXPECT_EQ(has_session(state).value, true);
    EXPECT_EQ(session_cookie_header(state), Opt("velto_device=dev1; velto_session=sess1"));
    EXPECT_EQ(test::file_text(file), R"({"session":"sess1","device":"dev1"})");

    // Only the permission bits are compared: 0700 for the directory and 0600 for the file, which
    // give access to the owner alone.
    struct stat st {};
    ASSERT_EQ(::stat(state.data_dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Sign-out: the service clears the session, the device value stays.
    answer({"velto_session=; Max-Age=0"});
    EXPECT_EQ(has_session(state).value, false);
    // The cleared session is written as null rather than being dropped from the file.
    EXPECT_EQ(test::file_text(file), R"({"session":null,"device":"dev1"})");
    EXPECT_EQ(read_session_file(state.data_dir), (CookieState{std::nullopt, "dev1"}));
}

// The file changes only when a header sets one of the two cookies, so the hand-edited text
// survives two answers without them.
TEST_F(SessionLifecycle, AnswersWithoutOurCookiesLeaveTheFileUntouched) {
    answer({"velto_session=s"});
    std::ofstream(file) << "hand-edited";
    answer({});
    answer({"other=1"});
    EXPECT_EQ(test::file_text(file), "hand-edited");
}

TEST_F(SessionLifecycle, OnlyAnswersFromTheServiceOriginAreTakenIn) {
    answer({"velto_session=s1"});
    // Each URL differs from the service origin in one way: port, scheme, host, a host that only
    // starts with the service name, an IP address, or no URL at all. None of them may change the
    // cookies or the file.
    for (const char* url : {"https://velto.example:8443/api/x", "http://velto.example/api/x",
                            "https://evil.example/api/x", "https://velto.example.evil.example/",
                            "https://127.0.0.1/api/x", ""}) {
        SCOPED_TRACE(url);
        answer({"velto_session=stolen", "velto_device=stolen"}, url);
        EXPECT_EQ(state.cookies.get(), (CookieState{"s1", std::nullopt}));
        EXPECT_EQ(test::file_text(file), R"({"session":"s1","device":null})");
    }
    // Same origin, however it is spelled.
    answer({"velto_device=d1"}, "HTTPS://VELTO.example:443/elsewhere");
    EXPECT_EQ(state.cookies.get(), (CookieState{"s1", "d1"}));
}

// Every URL the answer was redirected from must also share the service origin, or the Set-Cookie
// header is ignored.
TEST_F(SessionLifecycle, AChainThatLeftTheServiceOriginSetsNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> redirected_from;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"no redirect", {}, true},
        {"redirects within the service, however spelled",
         {"https://velto.example/api/a", "HTTPS://VELTO.example:443/api/b"},
         true},
        {"by way of another origin",
         {"https://velto.example/api/a", "https://evil.example/x"},
         false},
        {"from another origin", {"https://evil.example/x"}, false},
        {"by way of another port", {"https://velto.example:8443/api/a"}, false},
        {"by way of an address without an origin", {"velto.example/api/a"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cookies are reset each round, so whether the session is taken depends on this case
        // alone.
        state.cookies.set({});
        HttpResponse head{200,
                          {{"Set-Cookie", "velto_session=approved"}},
                          "https://velto.example/api/auth/approve",
                          {},
                          c.redirected_from};
        capture_set_cookies(state, "https://velto.example/api", head);
        EXPECT_EQ(state.cookies.get().session, c.taken ? Opt("approved") : std::nullopt);
    }
}

// Turning remember-me off removes the file at once, and every later capture removes it again, even
// when no file exists.
TEST_F(SessionLifecycle, RememberMeOffDeletesAtOnceAndOnEveryCapture) {
    answer({"velto_session=s"});
    ASSERT_TRUE(std::filesystem::exists(file));

    EXPECT_TRUE(set_remember_me(state, false).ok);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(has_session(state).value, true); // still signed in until the process ends

    answer({"velto_session=s2"}); // no file to delete: no error, none created
    EXPECT_FALSE(std::filesystem::exists(file));
    // A file that appears while the flag is off is removed by the next capture, even one that sets
    // only the device.
    std::ofstream(file) << "{}";
    answer({"velto_device=d"});
    EXPECT_FALSE(std::filesystem::exists(file));

    // Turning it back on writes nothing until the next capture.
    EXPECT_TRUE(set_remember_me(state, true).ok);
    EXPECT_FALSE(std::filesystem::exists(file));
    answer({"velto_device=d"});
    // The session s2, captured while the flag was off, is kept in memory and written now together
    // with the new device.
    EXPECT_EQ(test::file_text(file), R"({"session":"s2","device":"d"})");
}

// A capture that read the flag while it was still on must not write the file
// after the user turned it off: the next start would sign them in again.
TEST_F(SessionLifecycle, RememberMeTurnedOffDuringACaptureLeavesNoFile) {
    constexpr int kRounds = 2000;
    std::barrier both(2); // the two calls start together, and both have ended before the check
    std::thread capturing([&] {
        for (int round = 0; round < kRounds; ++round) {
            both.arrive_and_wait();
            answer({"velto_session=s" + std::to_string(round)});
            both.arrive_and_wait();
        }
    });
    int kept = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Each round starts with the flag on, so the capture in the other thread may read it as
        // on.
        EXPECT_TRUE(set_remember_me(state, true).ok);
        both.arrive_and_wait();
        // Turned off at a different moment of the capture each round, from its
        // start to past the end of its file work.
        const auto at = std::chrono::steady_clock::now() + std::chrono::microseconds(round % 200);
        // Spins instead of sleeping so the delay stays close to round % 200 microseconds, that is
        // 0 to 199.
        while (std::chrono::steady_clock::now() < at) {
        }
        EXPECT_TRUE(set_remember_me(state, false).ok);
        // Past this second meeting both calls have returned, so the check sees what they finally
        // left on disk.
        both.arrive_and_wait();
        if (std::filesystem::exists(file)) {
            ++kept;
            // The file is removed so that the next round starts without one.
            std::filesystem::remove(file);
        }
    }
    capturing.join();
    EXPECT_EQ(kept, 0) << "rounds of " << kRounds << " that left session.json behind";
}

// An empty session string read back from a hand-written file still counts as a session and is sent
// as velto_session= with nothing after it.
TEST_F(SessionLifecycle, HandWrittenEmptySessionCountsAsSignedIn) {
    std::filesystem::create_directories(state.data_dir);
    std::ofstream(file) << R"({"device":null,"session":""})";
    state.cookies.set(read_session_file(state.data_dir));
    EXPECT_EQ(has_session(state).value, true);
    EXPECT_EQ(session_cookie_header(state), Opt("velto_session="));
}

} // namespace
} // namespace velto
