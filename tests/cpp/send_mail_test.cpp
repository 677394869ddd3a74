/*
 * Tests mail sending. send_mail posts a multipart form to the api base: three text parts in a
 * fixed order, then one "file" part per attachment. mail_send and contact_support add rate-limit
 * slots, and AttachmentFile streams attachment bytes. The fixture's server parses each form
 * through read_form as it streams in, stores the parts under a mutex and answers with the current
 * Reply. send() calls send_mail directly; the loops call it many times without any rate-limit
 * refusal. Attachments are opened and checked in order before anything is sent, so a failing file
 * leaves the server's request list empty. The tests also cover how the answer maps to a value or
 * an error, and how Set-Cookie updates state.cookies.
 */
#include "app/dispatcher.hpp"
#include "commands/attachment_file.hpp"
#include "commands/commands.hpp"
#include "commands/mail_attachment.hpp"
#include "commands/send_mail.hpp"
#include "http/http_client.hpp"
#include "lib/config.hpp"
#include "support/address_space_cap.hpp"
#include "support/loopback_server.hpp"
#include "support/multipart_form.hpp"
#include "support/temp_dir.hpp"

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace velto {
namespace {

namespace fs = std::filesystem;
using test::Part;
using test::read_form;

// One part of a multipart form as the server parsed it, in arrival order.
struct Reply {
    // Answer status; by default a 2xx.
    int status = 200;
    // Default answer body, which a successful send passes through whole as result.value.
    std::string body = R"({"messageIds":[7],"notFound":[]})";
    // Sent as Set-Cookie only when non-empty.
    std::string set_cookie;
};

class SendMail : public ::testing::Test {
  protected:
    test::TempDir tmp;
    test::LoopbackServer server;
    AppState state;
    // The handler runs on the server's thread while the test reads forms, so both sides take this
    // lock.
    std::mutex mutex;
    std::vector<std::vector<Part>> forms; // one per request received
    Reply reply;

    void SetUp() override {
        auto created = HttpClient::create();
        ASSERT_TRUE(created) << created.error();
        state.client = *created;
        state.data_dir = tmp.path() / "com.velto.panel";

        // The handler takes a ContentReader, so the multipart body is read as a stream rather than
        // buffered whole beforehand.
        server.server().Post("/api/mail/send",
                             [this](const httplib::Request& req, httplib::Response& res,
                                    const httplib::ContentReader& read) {
                                 // The form is parsed before the lock is taken; only storing it
                                 // and reading the reply happen under the mutex.
                                 std::vector<Part> parts = read_form(req, read);
                                 std::lock_guard lock(mutex);
                                 forms.push_back(std::move(parts));
                                 res.status = reply.status;
                                 if (!reply.set_cookie.empty())
                                     res.set_header("Set-Cookie", reply.set_cookie);
                                 res.set_content(reply.body, "application/json");
                             });
        server.start();
        // The base is known only once the server has started.
        state.service.api_base = server.base() + "/api";
    }

    CommandResult send(const std::vector<std::string>& to, const std::string& subject,
                       const std::string& body, const std::vector<std::string>& paths = {}) {
        return send_mail(state, to, subject, body, paths);
    }
    // Returns a copy taken under the lock, so the caller can read it after the lock is released.
    std::vector<std::vector<Part>> received() {
        std::lock_guard lock(mutex);
        return forms;
    }
    // Creates parent folders, which "klasör/şema.png" needs, and writes in binary mode so bytes
    // are stored unchanged.
    std::string write_file(const std::string& name, const std::string& bytes) {
        const fs::path path = tmp.path() / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
};

void expect_text_parts(const std::vector<Part>& parts, const std::string& recipients,
                       const std::string& subject, const std::string& body) {
    // ASSERT in a void helper returns from the helper only; the calling test goes on.
    ASSERT_GE(parts.size(), 3u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"toEveltoAddresses", recipients}, {"subject", subject}, {"body", body}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(parts[i].name, expected[i].first);
        EXPECT_EQ(parts[i].content, expected[i].second);
        EXPECT_EQ(parts[i].filename, "");
        EXPECT_EQ(parts[i].content_type, "");
    }
}

std::string error_field(const CommandResult& result, const char* key) {
    // Parsing without exceptions turns a non-JSON error into a discarded value, which is not an
    // object, so the helper returns "".
    const Json error = Json::parse(result.error, nullptr, false);
    return error.is_object() && error.contains(key) ? error[key].get<std::string>() : "";
}

TEST_F(SendMail, TextPartsComeInOrderWithRecipientsAsOneCompactJsonArray) {
    struct Case {
        const char* trace;
        std::vector<std::string> to;
        std::string recipients;
    };
    // Recipients are sent as they were given: no trimming, an empty list becomes "[]", and a quote
    // is escaped inside the compact array.
    const std::vector<Case> cases = {
        {"none", {}, "[]"},
        {"two",
         {"ali@velto.example", "ayşe@velto.example"},
         R"(["ali@velto.example","ayşe@velto.example"])"},
        {"kept as given", {" x ", "x ", "\"q\""}, R"([" x ","x ","\"q\""])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trace);
        // Counts forms beforehand, so each case checks that exactly one new form arrived.
        const auto before = received().size();
        const auto result = send(c.to, "Toplantı", "Satır 1\nSatır 2");
        ASSERT_TRUE(result.ok) << result.error;
        // The service's answer is passed through whole.
        EXPECT_EQ(result.value, Json::parse(R"({"messageIds":[7],"notFound":[]})"));
        const auto forms_now = received();
        ASSERT_EQ(forms_now.size(), before + 1);
        EXPECT_EQ(forms_now.back().size(), 3u);
        expect_text_parts(forms_now.back(), c.recipients, "Toplantı", "Satır 1\nSatır 2");
    }
}

TEST_F(SendMail, CookieHeaderOnlyWhenThereAreCookies) {
    ASSERT_TRUE(send({"a@velto.example"}, "s", "b").ok);
    auto req = server.requests().back();
    EXPECT_FALSE(req.has_header("Cookie"));
    // rfind with position 0 checks the prefix only, since the boundary differs per request.
    EXPECT_EQ(req.header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);

    state.cookies.set({"s1", "d1"});
    ASSERT_TRUE(send({"a@velto.example"}, "s", "b").ok);
    // Both cookies go out in one header, device cookie first.
    EXPECT_EQ(server.requests().back().header("Cookie"), "velto_device=d1; velto_session=s1");
}

TEST_F(SendMail, AttachmentsFollowInOrderNamedAndTypedByTheirExtension) {
    struct Case {
        std::string path; // under the temp folder
        std::string filename;
        std::string content_type;
    };
    const std::vector<Case> cases = {
        {"photo.JPG", "photo.JPG", "image/jpeg"},
        {"README", "README", "application/octet-stream"},
        {".profile", ".profile", "application/octet-stream"},
        // Only the text after the last "." decides: gz, not the tar archive.
        {"archive.tar.gz", "archive.tar.gz", "application/gzip"},
        {"Rapor.Pdf", "Rapor.Pdf", "application/pdf"},
        {"bilinmeyen.zzqx", "bilinmeyen.zzqx", "application/octet-stream"},
        {"klasör/şema.png", "şema.png", "image/png"},
    };
    std::vector<std::string> paths;
    for (const auto& c : cases)
        paths.push_back(write_file(c.path, "content of " + c.path));
    // The "." step still yields the file name "README".
    paths[1] = (tmp.path() / "./README").string(); // a "." step changes nothing

    const auto result = send({"a@velto.example"}, "Ekler", "Ekte.", paths);
    ASSERT_TRUE(result.ok) << result.error;
    const auto parts = received().at(0);
    // Three text parts plus one part for each of the seven files.
    ASSERT_EQ(parts.size(), 3 + cases.size());
    expect_text_parts(parts, R"(["a@velto.example"])", "Ekler", "Ekte.");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        const Part& part = parts[3 + i];
        EXPECT_EQ(part.name, "file");
        EXPECT_EQ(part.filename, cases[i].filename);
        EXPECT_EQ(part.content_type, cases[i].content_type);
        EXPECT_EQ(part.content, "content of " + cases[i].path);
    }
}

TEST_F(SendMail, FileBytesArriveUnchanged) {
    std::string every_byte;
    for (int i = 0; i < 256; ++i)
        every_byte.push_back(static_cast<char>(i));
    // Larger than curl's upload buffer, so the part is read in many pieces.
    std::string large;
    // A fixed seed and a linear congruential step give the same pseudo-random bytes on every run;
    // each byte is the top 8 bits of the state.
    std::uint32_t x = 12345;
    for (int i = 0; i < 3 * 1024 * 1024 + 17; ++i) {
        x = x * 1103515245u + 12345u;
        large.push_back(static_cast<char>(x >> 24));
    }
    // The second file's bytes mimic a NUL, 0xFF, a line break and a boundary dash pair; the empty
    // file checks that a zero-length part is still sent.
    const std::vector<std::string> contents = {every_byte, std::string("\0\xFF\0\xFF\r\n--", 8),
                                               std::string(), large};
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < contents.size(); ++i)
        paths.push_back(write_file("file" + std::to_string(i) + ".bin", contents[i]));

    const auto result = send({"a@velto.example"}, "s", "b", paths);
    ASSERT_TRUE(result.ok) << result.error;
    const auto parts = received().at(0);
    ASSERT_EQ(parts.size(), 3 + contents.size());
    for (std::size_t i = 0; i < contents.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parts[3 + i].content.size(), contents[i].size());
        // Compared with EXPECT_TRUE so that a mismatch does not print megabytes of content.
        EXPECT_TRUE(parts[3 + i].content == contents[i]);
    }
}

TEST_F(SendMail, UnreadableAttachmentFailsWithTheSystemTextAndSendsNothing) {
    const std::string ok = write_file("ok.txt", "fine");
    fs::create_directory(tmp.path() / "a-folder");
    struct Case {
        std::string path;
        std::string message;
    };
    // Each bad path comes second, after a readable file, so the failure must come from the second
    // file. The message is the system's text for the error: a missing file gives ENOENT, a folder
    // EISDIR, and the empty path ENOENT.
    const std::vector<Case> cases = {
        {(tmp.path() / "missing.pdf").string(), std::strerror(ENOENT)},
        {(tmp.path() / "a-folder").string(), std::strerror(EISDIR)},
        {"", std::strerror(ENOENT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto result = send({"a@velto.example"}, "s", "b", {ok, c.path});
        ASSERT_FALSE(result.ok);
        EXPECT_EQ(result.error, R"({"error":"FILE_READ_FAILED","message":")" + c.message + "\"}");
    }
    // No form was posted in any case.
    EXPECT_TRUE(server.requests().empty());
}

// A device or a pipe is no file to attach: /dev/zero never ends (it grew the
// program by gigabytes), a pipe blocks its reader until someone writes.
TEST_F(SendMail, WhatIsNoRegularFileIsRefusedWithoutReadingIt) {
    const std::string ok = write_file("ok.txt", "fine");
    const std::string fifo = (tmp.path() / "a-pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socket_path = (tmp.path() / "a-socket").string();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path has a fixed size, so the length is checked before the copy.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket_path.c_str());
    // bind creates the socket file at the path, which is what the attachment check then meets.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const fs::path null_link = tmp.path() / "looks-like.pdf";
    fs::create_symlink("/dev/null", null_link);

    for (const std::string& path :
         {std::string("/dev/null"), null_link.string(), fifo, socket_path}) {
        SCOPED_TRACE(path);
        const auto result = send({"a@velto.example"}, "s", "b", {ok, path});
        ASSERT_FALSE(result.ok);
        EXPECT_EQ(result.error, R"({"error":"FILE_READ_FAILED","message":")" +
                                    std::string(kNotAFileText) + "\"}");
    }
    ::close(listener);
    EXPECT_TRUE(server.requests().empty());
}

// The kernel's files report sizes that say nothing: /proc/self/pagemap says 0
// and reads for ever (it grew the program by gigabytes in seconds). Reached
// through a link too. The cap turns a read that goes on into a quick failure.
TEST_F(SendMail, FilesOfTheKernelsOwnFileSystemsAreRefusedWithoutReadingThem) {
    const std::string ok = write_file("ok.txt", "fine");
    const fs::path maps_link = tmp.path() / "looks-like.txt";
    fs::create_symlink("/proc/self/maps", maps_link);
    std::vector<std::string> paths = {"/proc/self/pagemap", "/proc/self/maps", "/proc/self/status",
                                      maps_link.string()};
    for (const char* sys : {"/sys/kernel/uevent_seqnum", "/sys/devices/system/cpu/online"})
        if (fs::exists(sys)) paths.emplace_back(sys);

    // The cap lasts for this object's lifetime, which covers every send in the loop.
    const test::AddressSpaceCap cap(std::size_t{1} << 30);
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        const auto result = send({"a@velto.example"}, "s", "b", {ok, path});
        ASSERT_FALSE(result.ok);
        EXPECT_EQ(result.error, R"({"error":"FILE_READ_FAILED","message":")" +
                                    std::string(kSystemFileText) + "\"}");
    }
    EXPECT_TRUE(server.requests().empty());
}

// The missing file fails as FILE_READ_FAILED, yet the slot is already taken. The next mail_send is
// refused at once with 2 seconds left, and no request was made for either call.
TEST_F(SendMail, MissingFileStillUsesTheRateLimitSlot) {
    const std::string missing = (tmp.path() / "yok.txt").string();
    const auto first = mail_send(state, {"a@velto.example"}, "s", "b", {missing});
    ASSERT_FALSE(first.ok);
    EXPECT_EQ(error_field(first, "error"), "FILE_READ_FAILED");
    EXPECT_EQ(error_field(first, "message"), std::strerror(ENOENT));

    const auto second = mail_send(state, {"a@velto.example"}, "s", "b", {});
    ASSERT_FALSE(second.ok);
    EXPECT_EQ(error_field(second, "error"), "RATE_LIMITED");
    EXPECT_EQ(error_field(second, "message"),
              "Çok sık gönderim. Lütfen 2 saniye sonra tekrar dene.");
    EXPECT_TRUE(server.requests().empty());
}

// Watches files for opens; the kernel queues the event during open() itself,
// so once a call has returned its opens are all visible here.
class OpenWatch {
  public:
    // Non-blocking, so opened() returns as soon as the queue is empty instead of waiting for more
    // events.
    OpenWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~OpenWatch() { ::close(fd_); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    // Returns the watch id, or -1 if the path cannot be watched.
    int watch(const std::string& path) { return inotify_add_watch(fd_, path.c_str(), IN_OPEN); }
    std::vector<int> opened() { // watch ids, one per open
        std::vector<int> ids;
        // Aligned so the cast to inotify_event below is valid.
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        // Reads until the queue is empty (read then fails with EAGAIN), collecting every event.
        while ((n = ::read(fd_, buffer, sizeof buffer)) > 0)
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                ids.push_back(event->wd);
                // Each event is its header followed by len bytes of name, so this step reaches the
                // next event.
                p += sizeof(inotify_event) + event->len;
            }
        return ids;
    }

  private:
    int fd_;
};

// The first file is opened once and the third never: attachments are opened in order and the work
// stops at the missing second one.
TEST_F(SendMail, StopsAtTheFirstUnreadableAttachmentWithoutReadingTheRest) {
    const std::string first = write_file("1.txt", "one");
    const std::string third = write_file("3.txt", "three");
    OpenWatch watch;
    const int first_id = watch.watch(first);
    const int third_id = watch.watch(third);
    ASSERT_GE(first_id, 0);
    ASSERT_GE(third_id, 0);

    const auto result = send({"a@velto.example"}, "s", "b",
                             {first, (tmp.path() / "2-missing.txt").string(), third});
    ASSERT_FALSE(result.ok);
    EXPECT_EQ(error_field(result, "error"), "FILE_READ_FAILED");
    const auto opened = watch.opened();
    EXPECT_EQ(std::count(opened.begin(), opened.end(), first_id), 1);
    EXPECT_EQ(std::count(opened.begin(), opened.end(), third_id), 0);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SendMail, ContactSupportWritesToTheSupportAddressWithItsOwnSlot) {
    // The single recipient is SUPPORT_ADDRESS, and the subject gets a fixed prefix.
    auto result = contact_support(state, "Hata", "Uygulama kapanıyor.");
    ASSERT_TRUE(result.ok) << result.error;
    const auto parts = received().at(0);
    EXPECT_EQ(parts.size(), 3u); // no "file" part
    expect_text_parts(parts, Json::array({std::string(SUPPORT_ADDRESS)}).dump(),
                      "[Velto Panel] Hata", "Uygulama kapanıyor.");

    // A second request straight away meets the support slot's interval, so 59 seconds are named.
    result = contact_support(state, "Hata", "tekrar");
    ASSERT_FALSE(result.ok);
    EXPECT_EQ(error_field(result, "message"),
              "Çok sık gönderim. Lütfen 59 saniye sonra tekrar dene.");
    // A mail at the same moment is not held back by the support slot.
    result = mail_send(state, {"a@velto.example"}, "s", "b", {});
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(received().size(), 2u);
}

TEST_F(SendMail, AnswersBecomeValuesOrStatusErrorsAndCookiesAreTakenOnAnyStatus) {
    struct Case {
        const char* trace;
        Reply reply;
        bool ok;
        std::string text; // the value's JSON, or the failure text
        std::optional<std::string> session;
    };
    // The cases run in order on one state that starts with session "old". The 401 sets "renewed"
    // and fails with its body and status. The 413 without a body reports body null and keeps
    // "renewed". The empty 200 clears the session with Max-Age=0 and gives a null value. The
    // non-JSON 201 yields the text as a string, and the session stays empty.
    const std::vector<Case> cases = {
        {"401",
         {401, R"({"error":"UNAUTHORIZED"})", "velto_session=renewed; Path=/; HttpOnly"},
         false,
         R"({"body":{"error":"UNAUTHORIZED"},"status":401})",
         "renewed"},
        {"413 without a body", {413, "", ""}, false, R"({"body":null,"status":413})", "renewed"},
        {"empty 2xx", {200, "", "velto_session=; Max-Age=0"}, true, "null", std::nullopt},
        {"2xx not JSON", {201, "tamam", ""}, true, R"("tamam")", std::nullopt},
    };
    state.cookies.set({"old", "dev"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trace);
        // The handler reads reply under the mutex for the next request.
        reply = c.reply;
        const auto result = send({"a@velto.example"}, "s", "b");
        ASSERT_EQ(result.ok, c.ok) << result.error;
        EXPECT_EQ(c.ok ? result.value.dump() : result.error, c.text);
        EXPECT_EQ(state.cookies.get().session, c.session);
    }
}

TEST_F(SendMail, NoAnswerIsANetworkError) {
    // With the server stopped, the send gets no answer and fails as NETWORK_ERROR with a system
    // message.
    server.stop();
    const auto result = send({"a@velto.example"}, "s", "b");
    ASSERT_FALSE(result.ok);
    EXPECT_EQ(error_field(result, "error"), "NETWORK_ERROR");
    EXPECT_NE(error_field(result, "message"), "");
}

TEST(MailCommands, ArgumentErrorsLeaveTheRateLimitSlotsUntouched) {
    auto state = std::make_shared<AppState>();
    TaskExecutor tasks;
    DispatchContext ctx{state, tasks, {}};
    // A missing attachmentPaths, a string where the recipient array belongs, a missing body and a
    // numeric body each fail argument parsing with "invalid args `".
    const std::vector<std::pair<std::string, Json>> calls = {
        {"mail_send", Json{{"toEveltoAddresses", {"a"}}, {"subject", "s"}, {"body", "b"}}},
        {"mail_send", Json{{"toEveltoAddresses", "a"},
                           {"subject", "s"},
                           {"body", "b"},
                           {"attachmentPaths", Json::array()}}},
        {"contact_support", Json{{"subject", "s"}}},
        {"contact_support", Json{{"subject", "s"}, {"body", 1}}},
    };
    for (const auto& [name, payload] : calls) {
        SCOPED_TRACE(payload.dump());
        const auto result = call_command(ctx, name, payload);
        ASSERT_FALSE(result.ok);
        EXPECT_EQ(result.error.rfind("invalid args `", 0), 0u) << result.error;
    }
    // Both slots stay empty, so arguments are parsed before any slot is taken.
    EXPECT_EQ(state->mail_limit.get(), std::nullopt);
    EXPECT_EQ(state->support_limit.get(), std::nullopt);
}

// Everything a file gives until it ends the send: its bytes, or its failure.
Result<std::string> read_through(AttachmentFile& file, std::size_t piece) {
    std::string bytes;
    std::string buffer(piece, '\0');
    for (;;) {
        const auto n = file.read(buffer.data(), buffer.size());
        // A failed read returns the file's own failure text, such as kFileChangedText.
        if (!n) return Failure{file.failure()};
        // A read of 0 bytes marks the end; the bytes gathered so far are the result.
        if (*n == 0) return bytes;
        bytes.append(buffer, 0, *n);
    }
}

// The size fstat gave when the file was opened is all that is read: a file
// that ends sooner, goes on past it or is rewritten meanwhile is not sent.
TEST(MailAttachment, ReadsExactlyTheSizeReportedWhenTheFileWasOpened) {
    test::TempDir tmp;
    const std::string path = (tmp.path() / "a.bin").string();
    struct Case {
        const char* name;
        std::function<void()> change; // after the open, before the read
        bool ok;
    };
    // Only the unchanged file passes. A file that grew, shrank or was rewritten at the same size
    // with a new modification time fails with kFileChangedText.
    const std::vector<Case> cases = {
        {"unchanged", [] {}, true},
        {"grew", [&] { std::ofstream(path, std::ios::app) << "more"; }, false},
        {"shrank", [&] { fs::resize_file(path, 3); }, false},
        {"rewritten at the same size",
         [&] {
             // Opening in in|out mode does not truncate, so the same ten positions get new bytes
             // and the size stays 10.
             std::ofstream(path, std::ios::in | std::ios::out) << "9876543210";
             // A modification time of its own, however coarse the clock.
             const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
             ::utimensat(AT_FDCWD, path.c_str(), times, 0);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        { std::ofstream(path, std::ios::trunc) << "0123456789"; }
        // The block above closes the stream first, so the open sees all ten bytes.
        auto file = AttachmentFile::open(path);
        ASSERT_TRUE(file) << file.error();
        EXPECT_EQ((*file)->size(), 10u);
        c.change();
        // In pieces that do not divide the size, so the last is a short one.
        const auto read = read_through(**file, 4);
        if (c.ok) {
            ASSERT_TRUE(read) << read.error();
            EXPECT_EQ(*read, "0123456789");
            // A resend starts over and gets the same bytes.
            ASSERT_TRUE((*file)->seek(0));
            const auto again = read_through(**file, 3);
            ASSERT_TRUE(again) << again.error();
            EXPECT_EQ(*again, "0123456789");
        } else {
            ASSERT_FALSE(read);
            // The change is noticed while reading, not at open, since the open succeeded before
            // the change was made.
            EXPECT_EQ(read.error(), kFileChangedText);
        }
    }

    // A file that reports no size but has bytes (the kernel's own do).
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat reported {};
    ASSERT_EQ(::fstat(fd, &reported), 0);
    ASSERT_EQ(reported.st_size, 0);
    // fstat reported size 0, but the file has bytes, so adopt refuses it rather than send an empty
    // part.
    const auto adopted = AttachmentFile::adopt(fd, reported);
    ASSERT_FALSE(adopted);
    EXPECT_EQ(adopted.error(), kFileChangedText);
}

TEST(MailAttachment, FileNameIsTheLastOrdinaryComponent) {
    // The name is the last ordinary component: trailing slashes and "." steps are passed over, and
    // "/a/../b" ends in "b". When the last step is ".." or nothing remains, the name is
    // "attachment".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/home/ali/Belgeler/rapor.pdf", "rapor.pdf"},
        {"rapor.pdf", "rapor.pdf"},
        {"/home/ali/klasör/", "klasör"},
        {"/home/ali/klasör//.", "klasör"},
        {"a/./b", "b"},
        {"./x", "x"},
        {"/a/../b", "b"},
        {"", "attachment"},
        {"/", "attachment"},
        {"//", "attachment"},
        {".", "attachment"},
        {"./", "attachment"},
        {"..", "attachment"},
        {"/home/..", "attachment"},
        {"a/../", "attachment"},
    };
    for (const auto& [path, name] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(attachment_file_name(path), name);
    }
}

TEST(MailAttachment, ContentTypeComesFromTheExtensionAlone) {
    // The extension is the text after the last "." of that name, and it needs a non-empty stem:
    // "..jpg" has one, while ".jpg" and "nokta." do not. "/a.png/.." has no name, so it has no
    // type, and bytes that are not valid text also fall back to octet-stream.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"photo.JPG", "image/jpeg"},
        {"photo.jpg", "image/jpeg"},
        {"/x/archive.tar.gz", "application/gzip"},
        {"..jpg", "image/jpeg"},                   // the "." leading the name is not the only one
        {".jpg", "application/octet-stream"},      // a hidden file's name, no extension
        {"jpg", "application/octet-stream"},       // no "." at all
        {"nokta.", "application/octet-stream"},    // empty extension
        {"photo.jpg/", "image/jpeg"},              // the same last component as the name
        {"/a.png/..", "application/octet-stream"}, // no name, so no extension
        {"x.\xFF\xFE", "application/octet-stream"},
        {"Makefile", "application/octet-stream"}, // whole-name globs play no part
    };
    for (const auto& [path, type] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(attachment_content_type(path), type);
    }
    // Letter case never changes the answer, also where the database itself
    // tells "*.C" from "*.c".
    for (const auto& [upper, lower] : std::vector<std::pair<std::string, std::string>>{
             {"main.C", "main.c"}, {"RESIM.PnG", "resim.png"}, {"Ş.TXT", "ş.txt"}}) {
        SCOPED_TRACE(upper);
        EXPECT_EQ(attachment_content_type(upper), attachment_content_type(lower));
        EXPECT_NE(attachment_content_type(lower), "application/octet-stream");
    }
}

} // namespace
} // namespace velto
