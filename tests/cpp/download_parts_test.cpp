/*
 * Tests the small parts a download is built from. They cover how a download id is made from a time
 * point, the compact JSON text of a download record with its status names, and the error texts for
 * HTTP statuses and OS error numbers. They also cover the buffered file writer: when a piece stays
 * in its buffer and when it reaches the disk, how it creates and truncates the file, and how
 * failed writes and flushes are reported.
 */
#include "downloads/download_file.hpp"
#include "downloads/http_reason_phrase.hpp"
#include "state/download_record.hpp"
#include "support/temp_dir.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace velto {
namespace {

using namespace std::chrono_literals;
using std::chrono::system_clock;

// The id is the count of nanoseconds since the epoch, and any time point at or before the epoch
// gives dl_0. For example, 1500 ms gives 1500000000 ns, and 1797177600 s plus 1 ns gives
// 1797177600000000001.
TEST(DownloadId, NanosecondsSinceTheEpochAndZeroBeforeIt) {
    struct Case {
        const char* name;
        system_clock::time_point at;
        const char* id;
    };
    // The three cases before or at the epoch check that a negative count is clamped to zero rather
    // than printed with a minus sign.
    const std::vector<Case> cases = {
        {"epoch", system_clock::time_point{}, "dl_0"},
        {"before 1970", system_clock::time_point{} - 86400s, "dl_0"},
        {"just before 1970", system_clock::time_point{} - 1ns, "dl_0"},
        {"one and a half seconds", system_clock::time_point{} + 1500ms, "dl_1500000000"},
        {"2026-12-13T16:00:00.000000001Z", system_clock::time_point{} + 1797177600s + 1ns,
         "dl_1797177600000000001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(make_download_id(c.at), c.id);
    }
}

// The expected text has no spaces, keeps the non-ASCII filename as it is rather than escaped, and
// writes an absent total or error as null.
TEST(DownloadInfoJson, CompactWithDeclaredKeyOrderAndNulls) {
    DownloadInfo info{"dl_7",
                      "rapor ğ.pdf",
                      "/tmp/x/rapor.pdf",
                      std::nullopt,
                      0,
                      DownloadStatus::downloading,
                      std::nullopt};
    EXPECT_EQ(download_info_text(info),
              R"({"id":"dl_7","filename":"rapor ğ.pdf","save_path":"/tmp/x/rapor.pdf",)"
              R"("total_bytes":null,"downloaded_bytes":0,"status":"DOWNLOADING","error":null})");
    // This is the largest 64-bit unsigned value, so the total must print in full, with no sign or
    // exponent.
    info.total_bytes = 18446744073709551615ull;
    info.downloaded_bytes = 5;
    info.status = DownloadStatus::failed;
    info.error = "HTTP 404 Not Found";
    EXPECT_EQ(download_info_text(info),
              R"({"id":"dl_7","filename":"rapor ğ.pdf","save_path":"/tmp/x/rapor.pdf",)"
              R"("total_bytes":18446744073709551615,"downloaded_bytes":5,"status":"FAILED",)"
              R"("error":"HTTP 404 Not Found"})");
    const std::vector<std::pair<DownloadStatus, const char*>> statuses = {
        {DownloadStatus::downloading, "DOWNLOADING"}, {DownloadStatus::paused, "PAUSED"},
        {DownloadStatus::completed, "COMPLETED"},     {DownloadStatus::cancelled, "CANCELLED"},
        {DownloadStatus::failed, "FAILED"},
    };
    // Each of the five status values is checked against its upper-case name, which is the same
    // text the status field of the JSON shows.
    for (const auto& [status, text] : statuses)
        EXPECT_STREQ(download_status_text(status), text);
}

// A code that has no standard phrase gets the marker even when its class is known, as 299, 499 and
// 599 show.
TEST(HttpStatusText, StandardPhraseOrUnknownMarker) {
    const std::vector<std::pair<long, const char*>> cases = {
        {404, "HTTP 404 Not Found"},
        {500, "HTTP 500 Internal Server Error"},
        {401, "HTTP 401 Unauthorized"},
        {429, "HTTP 429 Too Many Requests"},
        {511, "HTTP 511 Network Authentication Required"},
        {100, "HTTP 100 Continue"},
        {299, "HTTP 299 <unknown status code>"},
        {499, "HTTP 499 <unknown status code>"},
        {599, "HTTP 599 <unknown status code>"},
        {999, "HTTP 999 <unknown status code>"},
    };
    for (const auto& [status, text] : cases) {
        SCOPED_TRACE(status);
        EXPECT_EQ(http_status_text(status), text);
    }
}

// The expected texts are the C library's description for the error number, followed by the number
// itself.
TEST(OsErrorText, DescriptionThenNumber) {
    EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
    EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
}

class DownloadFile : public ::testing::Test {
  protected:
    test::TempDir tmp;
    std::filesystem::path path = tmp.path() / "out.bin";

    // This reads the size from the file system, so bytes still held in the writer's buffer are not
    // counted.
    std::uintmax_t size_on_disk() { return std::filesystem::file_size(path); }
};

TEST_F(DownloadFile, BuffersSmallPiecesAndWritesWholeBuffersDirectly) {
    auto created = DownloadFileWriter::create(path.string());
    ASSERT_TRUE(created);
    auto& file = *created;
    // Each step: a piece, then the bytes the file holds after it.
    struct Step {
        std::size_t piece;
        std::uintmax_t on_disk;
    };
    // The steps imply a buffer of 8192 bytes. A piece that fits is kept, a piece that does not fit
    // pushes the buffer out first, and a piece at least as large as the buffer goes to the file
    // once the buffer is empty.
    const std::vector<Step> steps = {
        {100, 0},                  // into the buffer
        {8000, 0},                 // 8100: still fits
        {92, 0},                   // exactly full
        {1, 8192},                 // no room: the buffer goes first, the byte is buffered
        {8191, 8192},              // fits beside the one byte
        {8192, 8192 * 3},          // a whole buffer: out goes the buffer, then the piece
        {20000, 8192 * 3 + 20000}, // empty buffer, big piece: straight to the file
        {10, 8192 * 3 + 20000},
    };
    std::string expected;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string piece(steps[i].piece, static_cast<char>('a' + i));
        expected += piece;
        ASSERT_TRUE(file.write(piece));
        EXPECT_EQ(size_on_disk(), steps[i].on_disk);
    }
    // After the flush the file holds every piece in order: 8192 * 3 + 20000 + 10 = 44586 bytes.
    ASSERT_TRUE(file.flush());
    EXPECT_EQ(size_on_disk(), expected.size());
    file.write("dropped");
    file.close(); // closing drops what the buffer holds
    EXPECT_EQ(size_on_disk(), expected.size());
}

// A file that already exists is cut to zero bytes, a new file takes the process umask, and a
// missing parent folder fails with the OS error text.
TEST_F(DownloadFile, CreatesWithUmaskedModeAndTruncates) {
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs("old content", f);
        std::fclose(f);
    }
    EXPECT_TRUE(DownloadFileWriter::create(path.string()));
    EXPECT_EQ(size_on_disk(), 0u);

    // With the mask 027, group write and all bits for others are cleared, so the new file must
    // read 0640. The mask is put back right after create so that later files are not affected.
    const mode_t old_mask = ::umask(027);
    const auto fresh = tmp.path() / "fresh.bin";
    const bool created = DownloadFileWriter::create(fresh.string()).ok();
    ::umask(old_mask);
    ASSERT_TRUE(created);
    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    const auto missing = DownloadFileWriter::create((tmp.path() / "no" / "x.bin").string());
    ASSERT_FALSE(missing);
    // A missing folder makes the open fail with ENOENT, reported in the same form as
    // os_error_text.
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

// /dev/full accepts the open but fails every write, which separates where each path first touches
// the disk.
TEST(DownloadFileFull, WriteAndFlushFailuresAreReported) {
    auto small = DownloadFileWriter::create("/dev/full");
    ASSERT_TRUE(small);
    EXPECT_TRUE(small->write("fits in the buffer"));
    // The short text only filled the buffer, so the write succeeds and the failure shows up at the
    // flush.
    EXPECT_FALSE(small->flush());

    auto big = DownloadFileWriter::create("/dev/full");
    ASSERT_TRUE(big);
    // A 9000-byte piece is larger than the buffer, so it goes straight to the file and the write
    // itself fails.
    EXPECT_FALSE(big->write(std::string(9000, 'x')));
}

} // namespace
} // namespace velto
