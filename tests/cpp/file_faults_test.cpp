// Files that cannot be written the way the program expects: a disk that fills
// up (a small tmpfs, so it is a real file system and not just /dev/full), a
// folder nobody may write to, a directory where a file should be. Downloads
// fail with their own texts; the session file and the installed program keep
// their last good content and no temporary file is left behind.
#include "commands/commands.hpp"
#include "http/http_client.hpp"
#include "state/session_cookies.hpp"
#include "state/session_file.hpp"
#include "support/file_text.hpp"
#include "support/loopback_server.hpp"
#include "support/scratch_mount.hpp"
#include "support/temp_dir.hpp"
#include "update/install.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace velto {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Fills the file system holding `dir` to the last byte.
void fill(const fs::path& dir) {
    std::FILE* f = std::fopen((dir / "filler").c_str(), "wb");
    ASSERT_TRUE(f);
    const std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    std::fclose(f);
}

// A folder the current user cannot create files in: its mode bits for an
// ordinary user; a read-only mount for root, which ignores mode bits.
class UnwritableFolder {
  public:
    UnwritableFolder() {
        if (::geteuid() != 0) {
            tmp_ = std::make_unique<test::TempDir>();
            ::chmod(tmp_->path().c_str(), 0555);
        } else {
            mount_ = std::make_unique<test::ScratchMount>("size=64k", MS_RDONLY);
        }
    }
    ~UnwritableFolder() {
        if (tmp_) ::chmod(tmp_->path().c_str(), 0755);
    }
    bool ok() const { return tmp_ || mount_->ok(); }
    std::string why() const { return mount_ ? mount_->why() : ""; }
    const fs::path& path() const { return tmp_ ? tmp_->path() : mount_->path(); }

  private:
    std::unique_ptr<test::TempDir> tmp_;
    std::unique_ptr<test::ScratchMount> mount_;
};

TEST(DownloadTargetFaults, FullDiskAndUnwritableFolderFailWithTheirTexts) {
    test::LoopbackServer server;
    server.server().Get("/api/files/big", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(256 << 10, 'b'), "application/pdf");
    });
    server.start();
    AppState state;
    auto created = HttpClient::create();
    ASSERT_TRUE(created) << created.error();
    state.client = *created;
    state.app.emit_text = [](const std::string&, const std::string&) {};
    state.service.api_base = server.base() + "/api";
    state.service.limits.download = 10s;

    test::ScratchMount small("size=64k");
    if (!small.ok()) GTEST_SKIP() << small.why();
    UnwritableFolder locked;
    if (!locked.ok()) GTEST_SKIP() << locked.why();

    const struct {
        const char* name;
        fs::path save;
        const char* error; // a regular expression
        bool file_left;    // the partial file stays, as after any failed write
    } cases[] = {
        {"disk fills up", small.path() / "big.pdf", "Diske yazılamadı\\.", true},
        {"unwritable folder", locked.path() / "big.pdf",
         "(Permission denied \\(os error 13\\)|Read-only file system \\(os error 30\\))", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started = download_start(state, "/files/big", c.save, "big.pdf");
        ASSERT_TRUE(started.ok && started.record);
        const std::string id = (*started.record)["id"].get<std::string>();
        std::shared_future<void> writer;
        state.download_entries.with(
            [&](DownloadEntries& entries) { writer = find_download(entries, id)->writer_done; });
        ASSERT_EQ(writer.wait_for(10s), std::future_status::ready);
        const DownloadInfo info = state.download_entries.with(
            [&](DownloadEntries& entries) { return find_download(entries, id)->info; });
        const Json record = Json::parse(download_info_json(info).dump());
        EXPECT_EQ(record["status"], "FAILED");
        EXPECT_TRUE(std::regex_match(record["error"].get<std::string>(), std::regex(c.error)))
            << record["error"];
        EXPECT_EQ(fs::exists(c.save), c.file_left);
    }
}

TEST(SessionFileFaults, AFailedWriteKeepsTheLastRecordAndLeavesNoTemporaryFile) {
    const CookieState old_record{"old-session", "old-device"};
    const CookieState new_record{"new-session", "new-device"};

    test::ScratchMount small("size=64k");
    if (!small.ok()) GTEST_SKIP() << small.why();
    UnwritableFolder locked;
    if (!locked.ok()) GTEST_SKIP() << locked.why();
    test::TempDir plain;

    struct Case {
        const char* name;
        fs::path data_dir;
        std::function<void(const fs::path&)> arrange; // after the old record is written
        bool old_record_readable;
    };
    const std::vector<Case> cases = {
        {"disk full", small.path() / "com.velto.panel",
         [](const fs::path& dir) { fill(dir.parent_path()); }, true},
        {"session.json is a directory", plain.path() / "a",
         [](const fs::path& dir) {
             fs::remove(dir / kSessionFileName);
             fs::create_directory(dir / kSessionFileName);
         },
         false},
        {"data folder is a file", plain.path() / "b",
         [](const fs::path& dir) {
             fs::remove_all(dir);
             std::ofstream(dir) << "not a folder";
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_session_file(c.data_dir, old_record));
        c.arrange(c.data_dir);
        const auto before =
            fs::is_directory(c.data_dir) ? names_in(c.data_dir) : std::vector<std::string>{};

        EXPECT_FALSE(write_session_file(c.data_dir, new_record));
        if (c.old_record_readable) {
            EXPECT_EQ(read_session_file(c.data_dir), old_record);
        }
        if (fs::is_directory(c.data_dir)) {
            EXPECT_EQ(names_in(c.data_dir), before);
        }
    }

    // A data folder that cannot be created: nothing on disk, but the answer's
    // cookies still hold in memory for this run.
    AppState state;
    state.data_dir = locked.path() / "com.velto.panel";
    HttpResponse head{200,
                      {{"Set-Cookie", "velto_session=fresh; Path=/"}},
                      "https://velto.example/api/auth/login",
                      {}};
    capture_set_cookies(state, "https://velto.example/api", head);
    EXPECT_EQ(state.cookies.get().session, std::optional<std::string>("fresh"));
    EXPECT_FALSE(fs::exists(state.data_dir));
}

TEST(UpdateTemporaryFileFaults, AFullDiskOrADirectoryLeavesTheProgramAsItWas) {
    test::ScratchMount small("size=64k");
    if (!small.ok()) GTEST_SKIP() << small.why();
    const fs::path target = small.path() / "velto-panel";
    { std::ofstream(target) << "old program"; }

    {
        auto staged = update::StagedFile::create(target);
        ASSERT_TRUE(staged) << staged.error();
        std::string failure;
        for (int i = 0; i < 64 && failure.empty(); ++i)
            failure = staged->write(std::string(4096, 'n')).error();
        EXPECT_FALSE(failure.empty()) << "64 KiB more fitted on a 64 KiB disk";
        EXPECT_TRUE(failure.starts_with("güncelleme dosyasına yazılamadı (" +
                                        small.path().string() + "/.velto-panel.update-"))
            << failure;
    } // abandoned, as after any failure
    EXPECT_EQ(test::file_text(target), "old program");
    EXPECT_EQ(names_in(small.path()), std::vector<std::string>{"velto-panel"});

    const fs::path folder_target = small.path() / "a-folder";
    fs::create_directory(folder_target);
    const auto staged = update::StagedFile::create(folder_target);
    EXPECT_FALSE(staged);
    EXPECT_EQ(staged.error(),
              "program dosyası " + folder_target.string() + " normal bir dosya değil");
    EXPECT_EQ(names_in(small.path()), (std::vector<std::string>{"a-folder", "velto-panel"}));
}

} // namespace
} // namespace velto
