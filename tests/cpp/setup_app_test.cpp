/*
 * Tests how the app data folder is chosen and what prepare_app_state builds from it.
 * app_data_dir_from uses an absolute XDG_DATA_HOME, otherwise HOME's .local/share, and gives an
 * error when neither is available. The SetupApp fixture points XDG_DATA_HOME at a fresh temporary
 * directory for each test and afterwards restores or unsets it.
 */
#include "app/setup_app.hpp"
#include "http/http_client.hpp"
#include "state/app_data_dir.hpp"
#include "support/temp_dir.hpp"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace velto {
namespace {

TEST(AppDataDir, XdgDataHomeOrHomeLocalShare) {
    EXPECT_EQ(app_data_dir_from("/x/data", "/home/a").value(),
              std::filesystem::path("/x/data/com.velto.panel"));
    EXPECT_EQ(app_data_dir_from(nullptr, "/home/a").value(),
              std::filesystem::path("/home/a/.local/share/com.velto.panel"));
    EXPECT_EQ(app_data_dir_from("", "/home/a").value(),
              std::filesystem::path("/home/a/.local/share/com.velto.panel"));
    // A relative XDG_DATA_HOME is ignored just like an empty one.
    EXPECT_EQ(app_data_dir_from("relative", "/home/a").value(),
              std::filesystem::path("/home/a/.local/share/com.velto.panel"));
    const auto none = app_data_dir_from(nullptr, nullptr);
    // With neither variable set there is no folder, and the error carries a message.
    EXPECT_FALSE(none);
    EXPECT_FALSE(none.error().empty());
}

class SetupApp : public ::testing::Test {
  protected:
    test::TempDir tmp;
    std::string saved;
    bool had = false;
    // Whether the variable was set is kept apart from its text, so TearDown can unset it again
    // instead of leaving it empty.
    void SetUp() override {
        if (const char* v = std::getenv("XDG_DATA_HOME")) {
            had = true;
            saved = v;
        }
        ::setenv("XDG_DATA_HOME", tmp.path().c_str(), 1);
    }
    // The folder the shell resolves at start and hands to the setup.
    static std::filesystem::path data_dir() {
        const auto dir = resolve_app_data_dir();
        EXPECT_TRUE(dir) << dir.error();
        // On failure the check is recorded and an empty path is returned, so the test goes on
        // without dereferencing an error.
        return dir ? *dir : std::filesystem::path();
    }
    void TearDown() override {
        if (had)
            ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
};

TEST_F(SetupApp, NoFileGivesNoSessionAndCreatesNothing) {
    const auto result = prepare_app_state({}, data_dir());
    ASSERT_TRUE(result) << result.error();
    const AppState& state = **result;
    EXPECT_EQ(state.data_dir, tmp.path() / "com.velto.panel");
    // Setup with no stored record must not create the data folder.
    EXPECT_FALSE(std::filesystem::exists(state.data_dir));
    EXPECT_EQ(state.cookies.get(), CookieState{});
    EXPECT_TRUE(state.remember_me.get());
    EXPECT_TRUE(state.client);
    EXPECT_FALSE(state.mail_limit.get());
}

TEST_F(SetupApp, ReadsTheStoredRecord) {
    std::filesystem::create_directories(tmp.path() / "com.velto.panel");
    // The record holds only a session key, so the device is read as absent.
    std::ofstream(tmp.path() / "com.velto.panel" / "session.json") << R"({"session":"abc"})";
    const auto result = prepare_app_state({}, data_dir());
    ASSERT_TRUE(result) << result.error();
    const AppState& state = **result;
    EXPECT_EQ(state.cookies.get(), (CookieState{"abc", std::nullopt}));
}

} // namespace
} // namespace velto
