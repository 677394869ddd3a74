/*
 * Tests the avatar commands against local HTTP servers. avatar_fetch must refuse paths outside the
 * picture's prefix, or with dot steps, before it sends anything. It must turn an image answer into
 * a Base64 data URL, fail with a null body on any other status, and stop reading at the size
 * bound. avatar_upload must send one multipart part with the bytes unchanged and apply the reply
 * rule and cookies. The Avatar fixture records each GET target and PUT form under one mutex.
 * Fixed-behaviour routes (stalled, cut, endless, declared) are reached by appending a prefix to
 * the API base, and CannedServer writes raw answers where header order and repeats matter.
 */
#include "app/dispatcher.hpp"
#include "commands/avatar_commands.hpp"
#include "commands/commands.hpp"
#include "http/http_client.hpp"
#include "support/gate.hpp"
#include "support/loopback_server.hpp"
#include "support/loopback_socket.hpp"
#include "support/multipart_form.hpp"
#include "support/temp_dir.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <random>
#include <sodium.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace velto {
namespace {

using namespace std::chrono_literals;
using test::Part;
using test::read_form;

// The exact failure text that the refusal tests and the routing test compare byte for byte.
const std::string kInvalidPath =
    R"({"error":"INVALID_PATH","message":"Geçersiz profil resmi adresi"})";

using test::Gate;

// Answers each connection with the same bytes, written as given, then closes
// it: the library server would add a Content-Type of its own to a body.
class CannedServer {
  public:
    CannedServer() {
        // The socket and its port exist before the thread starts, so base() is usable as soon as
        // the constructor returns and serve() never sees an unset descriptor.
        const test::LoopbackSocket socket = test::listen_on_loopback(8);
        fd_ = socket.fd;
        port_ = socket.port;
        thread_ = std::thread([this] { serve(); });
    }
    ~CannedServer() {
        ::shutdown(fd_, SHUT_RDWR); // ends the accept
        // The join must come after the shutdown, or the thread would stay blocked in accept and
        // the join would never return. The close comes after the join so serve() never accepts on
        // a closed descriptor.
        thread_.join();
        ::close(fd_);
    }
    CannedServer(const CannedServer&) = delete;
    CannedServer& operator=(const CannedServer&) = delete;

    // Called from the test's thread between requests; the lock keeps serve() from copying a
    // half-assigned string, and every connection accepted afterwards gets the new bytes.
    void answer_with(std::string bytes) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(bytes);
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api"; }

  private:
    // Accepts, reads only up to the end of the request head, writes the canned answer and closes.
    // A request body is never read, since the GETs sent here have none. The loop ends when accept
    // fails, which the destructor's shutdown causes.
    void serve() {
        for (;;) {
            const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            std::string request;
            char buffer[4096];
            ssize_t n = 0;
            // Stops at the first blank line found anywhere in what was read; bytes after it in the
            // same read are kept but ignored, and a peer that closes early ends the loop with n ==
            // 0.
            while (request.find("\r\n\r\n") == std::string::npos &&
                   (n = ::read(client, buffer, sizeof buffer)) > 0)
                request.append(buffer, static_cast<std::size_t>(n));
            std::string answer;
            {
                std::lock_guard lock(mutex_);
                // Copied under the lock and written without it, so a slow client never blocks
                // answer_with.
                answer = answer_;
            }
            // A write may take fewer bytes than offered, so the loop resumes at `sent`; on an
            // error or a zero-byte write it gives up, and the connection is closed all the same.
            for (std::size_t sent = 0; sent < answer.size();) {
                const ssize_t w = ::write(client, answer.data() + sent, answer.size() - sent);
                if (w <= 0) break;
                sent += static_cast<std::size_t>(w);
            }
            ::close(client);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::string answer_;
};

// What the picture path answers.
struct Answer {
    int status = 200;
    std::vector<std::string> content_types; // each its own header, in order
    std::string body;
    // Empty means no Set-Cookie header is sent at all.
    std::string set_cookie;
};

// One part of the upload form as the server parsed it.
class Avatar : public ::testing::Test {
  protected:
    test::TempDir tmp;
    test::LoopbackServer server;
    AppState state;
    Gate gate;
    std::mutex mutex;
    Answer answer; // for GET /api/account/avatar…
    // The default upload reply; UploadSendsOneAvatarPartWithTheBytesUnchanged expects exactly this
    // JSON back as the command's value.
    Answer upload_answer{200, {}, R"({"avatarUrl":"/account/avatar?v=2"})", ""};
    std::vector<std::string> targets;     // path and query of each GET
    std::vector<std::vector<Part>> forms; // one per PUT

    void SetUp() override {
        auto created = HttpClient::create();
        ASSERT_TRUE(created) << created.error();
        state.client = *created;
        state.data_dir = tmp.path() / "com.velto.panel";

        auto& s = server.server();
        // The pattern takes any path beginning with /api/account/avatar, so "/api/account/avatars"
        // and "/api/account/avatar/7f3a.png" reach this handler too.
        s.Get(R"(/api/account/avatar.*)",
              [this](const httplib::Request& req, httplib::Response& res) {
                  std::lock_guard lock(mutex);
                  targets.push_back(req.target);
                  res.status = answer.status;
                  // One set_header call per entry, so a case with two types produces two
                  // Content-Type lines in the given order.
                  for (const auto& type : answer.content_types)
                      res.set_header("Content-Type", type);
                  if (!answer.set_cookie.empty()) res.set_header("Set-Cookie", answer.set_cookie);
                  // The body is assigned directly rather than through set_content, so when
                  // content_types is empty the answer carries no Content-Type.
                  res.body = answer.body;
              });
        s.Put("/api/account/avatar", [this](const httplib::Request& req, httplib::Response& res,
                                            const httplib::ContentReader& read) {
            // The form is read before the lock is taken, so a slow upload does not hold up the GET
            // handler or fetched() and uploaded().
            std::vector<Part> parts = read_form(req, read);
            std::lock_guard lock(mutex);
            forms.push_back(std::move(parts));
            res.status = upload_answer.status;
            if (!upload_answer.set_cookie.empty())
                res.set_header("Set-Cookie", upload_answer.set_cookie);
            res.set_content(upload_answer.body, "application/json");
        });
        // The head goes out with a first piece of the body; the rest waits.
        const auto stalled = [this](int status) {
            return [this, status](const httplib::Request&, httplib::Response& res) {
                res.status = status;
                // Announces 1000 bytes but writes only 9 on the first call. The next call, at
                // offset 9, waits on the gate and then returns false, so the client has the head
                // and a first piece while the rest never comes.
                res.set_content_provider(1000, "application/json",
                                         [this](size_t offset, size_t, httplib::DataSink& sink) {
                                             if (offset > 0) {
                                                 gate.wait();
                                                 return false;
                                             }
                                             // Nine bytes: exactly the length of {"error":.
                                             return sink.write(R"({"error":)", 9);
                                         });
            };
        };
        s.Get("/api/stalled/404/account/avatar", stalled(404));
        s.Get("/api/stalled/200/account/avatar", stalled(200));
        // Announces 1000 bytes, sends 9 and closes the connection.
        s.Get("/api/cut/account/avatar", [](const httplib::Request&, httplib::Response& res) {
            // Announces 1000 bytes, writes 9 and then returns false, so the connection ends after
            // 9 of the 1000 announced bytes.
            res.set_content_provider(1000, "image/png",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0) return false;
                                         return sink.write("\x89PNG\r\n\x1a\n\0", 9);
                                     });
        });
        // A body without a length that goes on until the client stops reading
        // (cut off at kEndlessCap, so that a client that never stops cannot
        // take the machine's memory).
        s.Get("/api/endless/account/avatar",
              [this](const httplib::Request&, httplib::Response& res) {
                  res.set_chunked_content_provider("image/png",
                                                   [this](size_t offset, httplib::DataSink& sink) {
                                                       // The offset counts bytes written so far: 64 KiB
                                                       // pieces reach the 64 MiB cut after 1024 pieces.
                                                       if (offset >= kEndlessCap) {
                                                           sink.done();
                                                           return true;
                                                       }
                                                       const std::string piece(64 << 10, 'p');
                                                       if (!sink.write(piece.data(), piece.size()))
                                                           return false;
                                                       // Counts only pieces the sink accepted, so a client
                                                       // that stops reading leaves the count well below
                                                       // kEndlessCap.
                                                       endless_sent += piece.size();
                                                       return true;
                                                   });
              });
        // Declares one byte more than the largest picture, and sends it.
        s.Get("/api/declared/account/avatar", [](const httplib::Request&, httplib::Response& res) {
            // Sent with a Content-Length, so the excess size is known from the head alone.
            res.set_content(std::string(kAvatarMaxBytes + 1, 'd'), "image/png");
        });
        server.start();
    }
    // Releases any provider still waiting in gate.wait(), so the stalled handler returns and the
    // server's thread can finish.
    void TearDown() override { gate.open(); }

    static constexpr std::size_t kEndlessCap = std::size_t{64} << 20;
    // Atomic because the server's thread adds to it while the test's thread reads it.
    std::atomic<std::size_t> endless_sent{0};

    std::string base() const { return server.base() + "/api"; }
    CommandResult fetch(const std::string& path, std::chrono::milliseconds timeout = 20s,
                        const std::string& at = "") {
        // The `at` prefix is inserted before the path: with at = "/stalled/404", a fetch of
        // "/account/avatar" requests "/api/stalled/404/account/avatar" and reaches that route.
        state.service.api_base = base() + at;
        state.service.limits.avatar_fetch = timeout;
        return avatar_fetch(state, path);
    }
    CommandResult upload(const std::vector<std::uint8_t>& bytes) {
        state.service.api_base = base();
        return avatar_upload(state, bytes);
    }
    std::vector<std::string> fetched() {
        // Handlers push on the server's threads, so the records are copied under the same mutex.
        std::lock_guard lock(mutex);
        return targets;
    }
    std::vector<std::vector<Part>> uploaded() {
        std::lock_guard lock(mutex);
        return forms;
    }
};

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

std::string decode_base64(std::string_view text) {
    // Three bytes of room per four characters is enough for the decoded data; for example "Zm9v"
    // gets 3 slots and decodes to "foo" with length 3.
    std::string bytes(text.size() / 4 * 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // With no characters to ignore, any stray character, or a decode that stops short of the end,
    // yields the "<not Base64>" marker.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                          text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return "<not Base64>";
    bytes.resize(length);
    return bytes;
}

TEST_F(Avatar, FetchRefusesPathsOutsideThePrefixWithoutSending) {
    // Case changes, a missing or doubled leading slash, a leading space, a shortened prefix and
    // the /api prefix all fail with kInvalidPath.
    const std::vector<std::string> paths = {
        "/account/avata", // one byte short
        "/Account/avatar",     "/ACCOUNT/AVATAR",  "", "account/avatar", "//account/avatar",
        "/api/account/avatar", " /account/avatar",
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        const auto result = fetch(path);
        ASSERT_FALSE(result.ok);
        EXPECT_EQ(result.error, kInvalidPath);
    }
    // No request reached the server, so the check happens before anything is sent.
    EXPECT_TRUE(server.requests().empty());
}

// A dot step leads out of the picture's path once the client or the service
// resolves it, however it is written.
TEST_F(Avatar, FetchRefusesDotStepsAlsoWhenEscapedWithoutSending) {
    // Dot steps written plainly or percent-encoded, with slashes written plainly or as %2f/%2F, in
    // either case of the letters.
    const std::vector<std::string> paths = {
        "/account/avatar/../../__test/download?bytes=1",
        "/account/avatar/..",
        "/account/avatar/./x",
        "/account/avatar/.",
        "/account/avatar/%2e%2e/%2E%2E/mail/inbox",
        "/account/avatar/.%2e/mail",
        "/account/avatar%2f..%2f..%2fmail",
        "/account/avatar%2F%2e%2e%2Fmail",
        "/account/avatar/x/../../../y?v=1",
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        const auto result = fetch(path);
        ASSERT_FALSE(result.ok);
        EXPECT_EQ(result.error, kInvalidPath);
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(Avatar, FetchRequestsExactlyTheBaseAndThePath) {
    answer = {200, {"image/png"}, "x", ""};
    // Paths that only resemble the refused ones pass: "avatars" shares the prefix, "v..2.png" has
    // dots inside a step, ".." in a query is not a path step, and "%2e%2e.png" is not a step made
    // only of dots.
    const std::vector<std::string> paths = {
        "/account/avatar",
        "/account/avatar?v=3&size=72",
        "/account/avatar/7f3a.png",
        "/account/avatars",
        "/account/avatar/v..2.png",
        "/account/avatar?next=../../x",
        "/account/avatar/%2e%2e.png",
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        const auto result = fetch(path);
        ASSERT_TRUE(result.ok) << result.error;
        // Each path is requested exactly as given, directly after "/api".
        EXPECT_EQ(fetched().back(), "/api" + path);
        EXPECT_EQ(server.requests().back().method, "GET");
    }
}

// Only the first Content-Type decides the type. It is kept verbatim, parameters and tabs included,
// when it begins with lowercase "image/" and has no non-ASCII bytes; otherwise the type is
// image/jpeg. Base64 pads to four characters: "f" (one byte) becomes "Zg==", and "foobar" becomes
// "Zm9vYmFy".
TEST(AvatarFetch, AnswersTheBodyAsADataUrlOfTheImageTypeOrJpeg) {
    struct Case {
        const char* trace;
        std::vector<std::string> content_types; // each its own header line, in order
        std::string body;
        std::string url;
    };
    const std::vector<Case> cases = {
        {"png", {"image/png"}, "foobar", "data:image/png;base64,Zm9vYmFy"},
        {"parameter kept",
         {"image/svg+xml; charset=utf-8"},
         "<svg/>",
         "data:image/svg+xml; charset=utf-8;base64,PHN2Zy8+"},
        {"tab kept", {"image/webp;\tq=1"}, "foo", "data:image/webp;\tq=1;base64,Zm9v"},
        {"bare image/", {"image/"}, "foo", "data:image/;base64,Zm9v"},
        {"first of two", {"image/gif", "image/png"}, "foo", "data:image/gif;base64,Zm9v"},
        {"no type", {}, "foo", "data:image/jpeg;base64,Zm9v"},
        {"not an image", {"application/octet-stream"}, "foo", "data:image/jpeg;base64,Zm9v"},
        {"capital I", {"Image/PNG"}, "foo", "data:image/jpeg;base64,Zm9v"},
        {"shorter than image/", {"image"}, "foo", "data:image/jpeg;base64,Zm9v"},
        {"UTF-8 letter", {"image/p\xC3\xA9ng"}, "foo", "data:image/jpeg;base64,Zm9v"},
        {"Latin-1 letter", {"image/p\xE9ng"}, "foo", "data:image/jpeg;base64,Zm9v"},
        {"first of two not an image",
         {"text/html", "image/png"},
         "foo",
         "data:image/jpeg;base64,Zm9v"},
        {"empty body", {}, "", "data:image/jpeg;base64,"},
        // Padding after 1, 2 and 3 bytes, and the last two letters of the alphabet.
        {"1 byte", {"image/png"}, "f", "data:image/png;base64,Zg=="},
        {"2 bytes", {"image/png"}, "fo", "data:image/png;base64,Zm8="},
        {"3 bytes", {"image/png"}, "foo", "data:image/png;base64,Zm9v"},
        {"4 bytes", {"image/png"}, "foob", "data:image/png;base64,Zm9vYg=="},
        {"+ and /", {"image/png"}, "\xFB\xFF\xBF", "data:image/png;base64,+/+/"},
        {"zero bytes", {"image/png"}, std::string(2, '\0'), "data:image/png;base64,AAA="},
    };
    AppState state;
    auto created = HttpClient::create();
    ASSERT_TRUE(created) << created.error();
    state.client = *created;
    // A raw server, because these cases need repeated and exact Content-Type lines.
    CannedServer server;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trace);
        // Connection: close and an exact Content-Length, so each case's body is read to its end
        // and the next case gets a fresh connection carrying the current answer.
        std::string answer = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
        for (const auto& type : c.content_types)
            answer += "Content-Type: " + type + "\r\n";
        answer += "Content-Length: " + std::to_string(c.body.size()) + "\r\n\r\n" + c.body;
        server.answer_with(answer);
        state.service.api_base = server.base();
        const auto result = avatar_fetch(state, "/account/avatar");
        ASSERT_TRUE(result.ok) << result.error;
        ASSERT_TRUE(result.value.is_string());
        EXPECT_EQ(result.value.get<std::string>(), c.url);
    }
}

TEST_F(Avatar, FetchFailsOnAnyOtherStatusWithANullBody) {
    struct Case {
        int status;
        std::vector<std::string> content_types;
        std::string body;
    };
    // 304 fails as well, and a JSON or image body is still reported as null.
    const std::vector<Case> cases = {
        {404, {"application/json"}, R"({"error":"NOT_FOUND","message":"Yok"})"},
        {401, {"application/json"}, ""},
        {500, {"image/png"}, "\x89PNG"},
        {304, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        answer = {c.status, c.content_types, c.body, ""};
        const auto result = fetch("/account/avatar");
        ASSERT_FALSE(result.ok);
        EXPECT_EQ(result.error, R"({"body":null,"status":)" + std::to_string(c.status) + "}");
    }
}

TEST_F(Avatar, FetchDoesNotWaitForTheBodyOfAFailedAnswer) {
    // Reading that body would hold the call until the handler gives up at 10 s
    // (the time limit is longer still).
    const auto start = std::chrono::steady_clock::now();
    // The head and 9 bytes arrive, then the body waits on the gate; the 8 s bound shows the call
    // returned without waiting for the rest.
    const auto result = fetch("/account/avatar", 60s, "/stalled/404");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
    ASSERT_FALSE(result.ok);
    EXPECT_EQ(result.error, R"({"body":null,"status":404})");
}

TEST_F(Avatar, FetchBodyThatCannotBeReadFailsWithThePlainClientText) {
    struct Case {
        const char* at;
        std::chrono::milliseconds timeout;
    };
    // The stalled body is cut by the time limit, which must leave the head
    // time to arrive first, on a loaded machine too.
    for (const auto& c : {Case{"/cut", 20s}, Case{"/stalled/200", 5s}}) {
        SCOPED_TRACE(c.at);
        const auto result = fetch("/account/avatar", c.timeout, c.at);
        ASSERT_FALSE(result.ok);
        EXPECT_FALSE(result.error.empty());
        EXPECT_FALSE(Json::accept(result.error)) << result.error;
    }
}

TEST_F(Avatar, FetchSendsTheSessionCookiesAndTakesNoneIn) {
    // The Set-Cookie in the picture's answer is not taken into the stored cookies.
    answer = {200, {"image/png"}, "x", "velto_session=stolen; Path=/"};
    ASSERT_TRUE(fetch("/account/avatar").ok);
    EXPECT_FALSE(server.requests().back().has_header("Cookie"));
    EXPECT_EQ(state.cookies.get().session, std::nullopt);

    state.cookies.set({"s1", "d1"});
    ASSERT_TRUE(fetch("/account/avatar").ok);
    // Once cookies are set, both go out, device before session; the fetch leaves them unchanged
    // and writes no session.json.
    EXPECT_EQ(server.requests().back().header("Cookie"), "velto_device=d1; velto_session=s1");
    EXPECT_EQ(state.cookies.get().session, "s1");
    EXPECT_FALSE(std::filesystem::exists(state.data_dir / "session.json"));
}

TEST_F(Avatar, UploadSendsOneAvatarPartWithTheBytesUnchanged) {
    std::string every_byte;
    for (int i = 0; i < 256; ++i)
        every_byte.push_back(static_cast<char>(i));
    // JPEG-like bytes, every byte value from 0 to 255, a string shaped like a boundary line, and
    // an empty picture.
    const std::vector<std::string> contents = {"\xFF\xD8\xFF\xE0", every_byte,
                                               std::string("\r\n--\r\n", 6), ""};
    for (const auto& content : contents) {
        SCOPED_TRACE(content.size());
        const auto result = upload(bytes_of(content));
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.value, Json::parse(R"({"avatarUrl":"/account/avatar?v=2"})"));
        const auto request = server.requests().back();
        EXPECT_EQ(request.method, "PUT");
        EXPECT_EQ(request.path, "/api/account/avatar");
        EXPECT_EQ(request.header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
        const auto parts = uploaded().back();
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts[0].name, "avatar");
        EXPECT_EQ(parts[0].filename, "avatar.jpg");
        EXPECT_EQ(parts[0].content_type, "image/jpeg");
        EXPECT_TRUE(parts[0].content == content);
    }
}

TEST_F(Avatar, UploadAnswersByTheReplyValueRuleAndTakesCookiesOnAnyStatus) {
    struct Case {
        const char* trace;
        Answer answer;
        bool ok;
        std::string text; // the value's JSON, or the failure text
        std::optional<std::string> session;
    };
    // The cases share one state and run in order: the first case's cookie sets the session to
    // "renewed", which the error cases keep, and "empty 2xx" clears it with Max-Age=0. A 2xx
    // answer gives its JSON, its text as a string, or null when empty; an error gives
    // {"body":…,"status":…}.
    const std::vector<Case> cases = {
        {"too large",
         {413,
          {},
          R"({"error":"AVATAR_TOO_LARGE","message":"Çok büyük"})",
          "velto_session=renewed; Path=/; HttpOnly"},
         false,
         R"({"body":{"error":"AVATAR_TOO_LARGE","message":"Çok büyük"},"status":413})",
         "renewed"},
        {"error without a body",
         {415, {}, "", ""},
         false,
         R"({"body":null,"status":415})",
         "renewed"},
        {"error not JSON",
         {502, {}, "Bad Gateway", ""},
         false,
         R"({"body":"Bad Gateway","status":502})",
         "renewed"},
        {"empty 2xx", {200, {}, "", "velto_session=; Max-Age=0"}, true, "null", std::nullopt},
        {"2xx not JSON", {201, {}, "tamam", ""}, true, R"("tamam")", std::nullopt},
    };
    state.cookies.set({"old", "dev"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trace);
        upload_answer = c.answer;
        const auto result = upload(bytes_of("\xFF\xD8"));
        ASSERT_EQ(result.ok, c.ok) << result.error;
        EXPECT_EQ(c.ok ? result.value.dump() : result.error, c.text);
        EXPECT_EQ(state.cookies.get().session, c.session);
    }
    // The first request carried the cookies set before the loop.
    EXPECT_EQ(server.requests().front().header("Cookie"), "velto_device=dev; velto_session=old");
}

TEST_F(Avatar, NoAnswerIsANetworkError) {
    // With the server stopped, both commands get no answer and must report NETWORK_ERROR with some
    // message.
    server.stop();
    for (const auto& result : {upload(bytes_of("x")), fetch("/account/avatar")}) {
        ASSERT_FALSE(result.ok);
        const Json error = Json::parse(result.error);
        EXPECT_EQ(error["error"], "NETWORK_ERROR");
        EXPECT_NE(error["message"], "");
    }
}

// However the service sends a larger body (announced or not, ending or not),
// the fetch stops reading at the bound and holds no more than it.
TEST_F(Avatar, FetchRefusesAPictureLargerThanTheServiceTakes) {
    const std::string too_large =
        R"({"error":"AVATAR_TOO_LARGE","message":"Profil resmi en fazla 2 MB olabilir."})";
    // "/declared" can be refused from its announced length; "/endless" only by stopping after the
    // bound.
    for (const char* at : {"/declared", "/endless"}) {
        SCOPED_TRACE(at);
        const auto result = fetch("/account/avatar", 20s, at);
        ASSERT_FALSE(result.ok);
        EXPECT_EQ(result.error, too_large);
    }
    // Staying under the cut shows that the client stopped reading rather than draining the body.
    EXPECT_LT(endless_sent.load(), kEndlessCap) << "the endless body was read to its cut";
}

TEST_F(Avatar, PictureOfTheLargestSizeComesBackByteForByte) {
    const std::size_t size = kAvatarMaxBytes;
    std::vector<std::uint8_t> picture(size);
    // A fixed seed gives the same picture on every run.
    std::mt19937 random(7);
    for (auto& byte : picture)
        byte = static_cast<std::uint8_t>(random());

    ASSERT_TRUE(upload(picture).ok);
    const auto parts = uploaded().back();
    ASSERT_EQ(parts.size(), 1u);
    answer = {200, {"image/png"}, parts[0].content, ""};

    const auto result = fetch("/account/avatar?v=2");
    ASSERT_TRUE(result.ok) << result.error;
    const std::string url = result.value.get<std::string>();
    const std::string head = "data:image/png;base64,";
    // Base64 length is 4 × ceil(n / 3); for n = 4 that gives 4 × 2 = 8 characters.
    ASSERT_EQ(url.size(), head.size() + 4 * ((size + 2) / 3));
    ASSERT_EQ(url.substr(0, head.size()), head);
    const std::string decoded = decode_base64(std::string_view(url).substr(head.size()));
    // Compares the round-tripped bytes with the uploaded picture, so the upload and the fetch both
    // keep every byte of the largest allowed size.
    EXPECT_TRUE(decoded == std::string(picture.begin(), picture.end()));
}

TEST(AvatarCommands, AreRoutedToTheirBodies) {
    TaskExecutor tasks;
    // No server is needed, because the path is refused before anything is sent.
    DispatchContext ctx{std::make_shared<AppState>(), tasks, {}};
    // Through the dispatcher by name, with the path in the JSON arguments; kInvalidPath coming
    // back shows the call reached avatar_fetch's own check.
    const auto result = call_command(ctx, "avatar_fetch", Json{{"path", "/account/avata"}});
    ASSERT_FALSE(result.ok);
    EXPECT_EQ(result.error, kInvalidPath);
}

} // namespace
} // namespace velto
