// Attachments far larger than the program could hold: their bytes go from the
// file into the request as it is sent, so the send works within an address
// space much smaller than the file, and a file that changes on the way fails
// the send instead of reaching the service as a different mail.
#include "commands/attachment_file.hpp"
#include "commands/send_mail.hpp"
#include "http/http_client.hpp"
#include "support/address_space_cap.hpp"
#include "support/loopback_server.hpp"
#include "support/refusing_server.hpp"
#include "support/temp_dir.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace velto {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
constexpr std::uint64_t GiB = std::uint64_t{1} << 30;

// Room the capped sends have beyond what the process already maps: curl's
// buffers, thread stacks and allocator arenas fit many times over, a file of
// the sizes sent here does not.
constexpr std::size_t kHeadroom = 128 * MiB;

// The capped cases count on freed memory being reused: AddressSanitizer holds
// freed blocks back (up to 256 MiB by default, twice the headroom) and maps
// more for its own books as it goes, so under it the cap would measure the
// sanitizer, not the send.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// A file of `size` bytes that takes no disk: holes read as zeros. `marks`
// puts single bytes at chosen places, so that their arrival shows the bytes
// came from the file in order.
std::string sparse_file(const fs::path& path, std::uint64_t size,
                        const std::vector<std::pair<std::uint64_t, char>>& marks = {}) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    for (const auto& [at, byte] : marks)
        EXPECT_EQ(::pwrite(fd, &byte, 1, static_cast<off_t>(at)), 1);
    ::close(fd);
    return path.string();
}

// What the server made of one request: the parts' names and sizes, the
// non-zero bytes of the "file" part with their places, and whether the whole
// body arrived. Nothing else is kept: the server lives under the cap too.
struct Received {
    std::vector<std::string> names;
    std::vector<std::uint64_t> sizes;
    std::vector<std::pair<std::uint64_t, char>> file_marks;
    bool whole = false;
};

class LargeAttachment : public ::testing::Test {
  protected:
    test::TempDir tmp;
    test::LoopbackServer server;
    AppState state;
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Received> received;
    // Run once, on the server's thread, when this many bytes of the "file"
    // part have arrived; the client sends on meanwhile only as far as the
    // connection's buffers let it.
    std::uint64_t change_after = 0;
    std::function<void()> change;

    void SetUp() override {
        auto created = HttpClient::create();
        ASSERT_TRUE(created) << created.error();
        state.client = *created;
        state.data_dir = tmp.path() / "com.velto.panel";
        server.server().Post("/api/mail/send", [this](const httplib::Request&,
                                                      httplib::Response& res,
                                                      const httplib::ContentReader& read) {
            Received got;
            bool changed = false;
            got.whole = read(
                [&](const httplib::MultipartFormData& head) {
                    got.names.push_back(head.name);
                    got.sizes.push_back(0);
                    return true;
                },
                [&](const char* data, std::size_t size) {
                    auto& at = got.sizes.back();
                    if (got.names.back() == "file")
                        for (const char* p = data;
                             (p = std::find_if(p, data + size, [](char c) { return c != 0; })) !=
                             data + size;
                             ++p)
                            got.file_marks.emplace_back(at + static_cast<std::uint64_t>(p - data),
                                                        *p);
                    at += size;
                    if (change && !changed && got.names.back() == "file" && at >= change_after) {
                        changed = true;
                        change();
                    }
                    return true;
                });
            {
                std::lock_guard lock(mutex);
                received.push_back(std::move(got));
            }
            arrived.notify_all();
            res.set_content(R"({"messageIds":[1],"notFound":[]})", "application/json");
        });
        server.start();
        state.service.api_base = server.base() + "/api";
    }

    // What arrived once `count` requests have: a send cut short returns
    // before the server has seen the end of its request.
    std::vector<Received> requests(std::size_t count) {
        std::unique_lock lock(mutex);
        arrived.wait_for(lock, std::chrono::seconds(30), [&] { return received.size() >= count; });
        return received;
    }
};

// Holding the file whole would need four times the room the process has.
TEST_F(LargeAttachment, IsSentWholeWithinAnAddressSpaceSmallerThanTheFile) {
    if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer holds freed memory past the headroom";
    const std::uint64_t size = 4 * kHeadroom;
    const std::vector<std::pair<std::uint64_t, char>> marks = {
        {0, 'A'}, {size / 2 + 12345, 'M'}, {size - 1, 'Z'}};
    const std::string path = sparse_file(tmp.path() / "büyük.iso", size, marks);

    // The server's threads, the thread that opens files and the client's
    // first allocations come before the cap.
    const std::string small = sparse_file(tmp.path() / "küçük.txt", 10);
    ASSERT_TRUE(send_mail(state, {"a@velto.example"}, "s", "b", {small}).ok);

    CommandResult result;
    {
        const test::AddressSpaceCap cap(kHeadroom);
        result = send_mail(state, {"a@velto.example"}, "s", "b", {path});
    }
    ASSERT_TRUE(result.ok) << result.error;
    const auto got = requests(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[1].whole);
    EXPECT_EQ(got[1].names,
              (std::vector<std::string>{"toEveltoAddresses", "subject", "body", "file"}));
    ASSERT_EQ(got[1].sizes.size(), 4u);
    EXPECT_EQ(got[1].sizes[3], size);
    EXPECT_EQ(got[1].file_marks, marks);
}

// The service refuses a form over its limit as soon as it has the head; the
// page gets that answer as before, and the file is never held: three
// gigabytes in a process with room for an eighth of one.
TEST(LargeAttachmentRefused, GetsTheServicesAnswerWithoutHoldingTheFile) {
    if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer holds freed memory past the headroom";
    test::TempDir tmp;
    test::RefusingServer server;
    AppState state;
    auto created = HttpClient::create();
    ASSERT_TRUE(created) << created.error();
    state.client = *created;
    state.data_dir = tmp.path() / "com.velto.panel";
    state.service.api_base = server.base() + "/api";
    const std::string path = sparse_file(tmp.path() / "yedek.img", 3 * GiB);

    CommandResult result;
    {
        const test::AddressSpaceCap cap(kHeadroom);
        result = send_mail(state, {"a@velto.example"}, "s", "b", {path});
    }
    ASSERT_FALSE(result.ok);
    EXPECT_EQ(result.error, R"({"body":{"error":"PAYLOAD_TOO_LARGE"},"status":413})");
    ASSERT_EQ(server.heads().size(), 1u);
    EXPECT_EQ(server.heads()[0].rfind("POST /api/mail/send ", 0), 0u);
}

// Bytes already sent cannot be called back, but the request is cut short
// before its end, so the service never has a whole form; the page is told the
// file is at fault, not the network.
TEST_F(LargeAttachment, AFileThatChangesWhileItIsSentFailsTheSend) {
    const std::uint64_t size = 64 * MiB; // well past what the connection buffers
    const fs::path path = tmp.path() / "kayıt.log";
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"grew", [&] { fs::resize_file(path, size + 1); }},
        {"shrank", [&] { fs::resize_file(path, size / 2); }},
        {"rewritten at the same size",
         [&] {
             const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::pwrite(fd, "x", 1, static_cast<off_t>(size - 10)), 1);
             // A modification time of its own, however coarse the clock.
             const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
             ::futimens(fd, times);
             ::close(fd);
         }},
    };
    change_after = MiB;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        sparse_file(path, size);
        change = cases[i].change;
        const auto result = send_mail(state, {"a@velto.example"}, "s", "b", {path.string()});
        ASSERT_FALSE(result.ok);
        EXPECT_EQ(result.error, R"({"error":"FILE_READ_FAILED","message":")" +
                                    std::string(kFileChangedText) + "\"}");
        const auto got = requests(i + 1);
        ASSERT_EQ(got.size(), i + 1);
        EXPECT_FALSE(got.back().whole);
    }
}

} // namespace
} // namespace velto
