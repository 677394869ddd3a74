/*
 * Tests the session record's text form and the file functions around it. parse_cookie_state is
 * checked against a table of accepted and rejected texts, and encode_cookie_state against exact
 * output strings. write_session_file is checked for directory and file modes, whole-file
 * replacement and its handling of a leftover temporary file. read_session_file falls back to an
 * empty state on a missing or damaged file, and delete_session_file removes only the record. Each
 * file test works in its own TempDir.
 */
#include "state/session_file.hpp"
#include "support/file_text.hpp"
#include "support/temp_dir.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace velto {
namespace {

using Opt = std::optional<std::string>;

// One table row: the input, whether parsing must succeed, and the session and device expected,
// which are only compared for rows that parse.
struct ReadCase {
    const char* name;
    std::string text;
    bool valid;
    Opt session;
    Opt device;
};

TEST(SessionFileRead, AcceptsOnlyWellFormedRecords) {
    // Keys may come in any order, and null and a missing key both mean absent, while an empty
    // string is a present session. Unknown keys are skipped even when their values nest a
    // "session" key. A repeated key, a value that is neither string nor null, text after the
    // object, invalid UTF-8 anywhere or a leading byte-order mark reject the whole record.
    const std::vector<ReadCase> cases = {
        {"written form", R"({"session":"s1","device":"d1"})", true, "s1", "d1"},
        {"either order and blanks", " {\n \"device\" : \"d1\" ,\t\"session\":\"s1\" }\n", true,
         "s1", "d1"},
        {"nulls", R"({"session":null,"device":null})", true, {}, {}},
        {"missing keys", "{}", true, {}, {}},
        {"session only", R"({"session":"s1"})", true, "s1", {}},
        {"unknown keys skipped",
         R"({"x":[1,{"session":5}],"session":"s","y":{"a":true}})",
         true,
         "s",
         {}},
        {"empty session is present", R"({"session":"","device":null})", true, "", {}},
        {"non-ASCII text", "{\"device\":\"ğüş\"}", true, {}, "ğüş"},
        {"escapes", R"({"session":"a\"b\u00e7"})", true, "a\"b\xC3\xA7", {}},
        {"duplicate session", R"({"session":"a","session":"b"})", false, {}, {}},
        {"duplicate device with null", R"({"device":null,"device":"d"})", false, {}, {}},
        {"number value", R"({"session":1})", false, {}, {}},
        {"object value", R"({"device":{}})", false, {}, {}},
        {"bool value", R"({"session":"s","device":true})", false, {}, {}},
        {"trailing text", R"({"session":"s"} x)", false, {}, {}},
        {"second document", R"({"session":"s"}{})", false, {}, {}},
        {"truncated", R"({"session":"s","dev)", false, {}, {}},
        {"empty file", "", false, {}, {}},
        {"array", R"(["session"])", false, {}, {}},
        {"string", R"("session")", false, {}, {}},
        {"invalid UTF-8 in value", "{\"session\":\"\xC3\x28\"}", false, {}, {}},
        {"invalid UTF-8 outside strings", "{\"session\":\"s\"}\xFF", false, {}, {}},
        {"byte-order mark", "\xEF\xBB\xBF{\"session\":\"s\"}", false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parse_cookie_state(c.text);
        // An ASSERT ends the whole test at the first row given the wrong verdict, so its fields
        // are never compared.
        ASSERT_EQ(parsed.has_value(), c.valid);
        if (!parsed) continue;
        EXPECT_EQ(parsed->session, c.session);
        EXPECT_EQ(parsed->device, c.device);
    }
}

TEST(SessionFileWrite, CompactFormWithSessionFirst) {
    // Session always comes before device, absent values are written as null, "=" passes through
    // unchanged, quote, backslash and tab are escaped, and "ğ" stays raw UTF-8.
    EXPECT_EQ(encode_cookie_state({}), R"({"session":null,"device":null})");
    EXPECT_EQ(encode_cookie_state({"s=1", std::nullopt}), R"({"session":"s=1","device":null})");
    EXPECT_EQ(encode_cookie_state({"a\"b\\", "ğ\t"}),
              "{\"session\":\"a\\\"b\\\\\",\"device\":\"ğ\\t\"}");
}

TEST(SessionFileWrite, CreatesPrivateDirectoryAndFileAndReadsBack) {
    test::TempDir tmp;
    // Neither "deep" nor the folder under it exists yet, so the write must create missing parents
    // as well.
    const auto dir = tmp.path() / "deep" / "com.velto.panel";
    const CookieState record{"sess", "dev"};
    ASSERT_TRUE(write_session_file(dir, record));

    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    // The mask keeps only the permission bits, dropping the file-type bits from st_mode.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((dir / "session.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_EQ(test::file_text(dir / "session.json"), R"({"session":"sess","device":"dev"})");
    EXPECT_EQ(read_session_file(dir), record);

    // A rewrite replaces the whole file and leaves no temporary file behind.
    ASSERT_TRUE(write_session_file(dir, {std::nullopt, "dev"}));
    EXPECT_EQ(test::file_text(dir / "session.json"), R"({"session":null,"device":"dev"})");
    // Exactly one directory entry, session.json itself, proves that no temporary file was left
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(SessionFileWrite, ALeftoverTemporaryFileGivesTheRecordNeitherItsModeNorItsTarget) {
    test::TempDir tmp;
    const auto temp = tmp.path() / ".session.json.tmp";
    const auto outside = tmp.path() / "outside";
    struct Leftover {
        const char* name;
        // Leaves it at the first path; the second is a file outside.
        void (*make)(const std::filesystem::path&, const std::filesystem::path&);
    };
    const Leftover leftovers[] = {
        {"a file open to all",
         [](const auto& at, const auto&) {
             // A truncated record with mode 0644: a writer that kept this file as it is would give
             // the record that mode.
             std::ofstream(at) << "{\"session\":\"old\"";
             ::chmod(at.c_str(), 0644);
         }},
        {"a link to another file",
         [](const auto& at, const auto& elsewhere) {
             std::ofstream(elsewhere) << "not the record";
             // A writer that followed this link would write into "outside", and session.json would
             // become a link; lstat below sees a link itself, not its target.
             std::filesystem::create_symlink(elsewhere, at);
         }},
    };
    for (const Leftover& leftover : leftovers) {
        leftover.make(temp, outside);
        ASSERT_TRUE(write_session_file(tmp.path(), {"sess", std::nullopt})) << leftover.name;
        struct stat st {};
        ASSERT_EQ(::lstat((tmp.path() / "session.json").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << leftover.name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << leftover.name;
        EXPECT_EQ(read_session_file(tmp.path()), (CookieState{"sess", std::nullopt}));
        // symlink_status makes a dangling link count as present, so a link left behind would still
        // fail this check.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temp)));
    }
    EXPECT_EQ(test::file_text(outside), "not the record");
}

TEST(SessionFileRead, MissingOrDamagedFileMeansNoSessionAndIsLeftAlone) {
    test::TempDir tmp;
    // A folder that does not exist gives the empty state, not an error.
    EXPECT_EQ(read_session_file(tmp.path() / "absent"), CookieState{});

    const auto file = tmp.path() / "session.json";
    // A truncated record reads as no session, and the file must stay byte for byte as it was.
    std::ofstream(file) << R"({"session":"s")";
    EXPECT_EQ(read_session_file(tmp.path()), CookieState{});
    EXPECT_EQ(test::file_text(file), R"({"session":"s")");
}

TEST(SessionFileDelete, RemovesOnlyTheRecordAndIgnoresEveryError) {
    test::TempDir tmp;
    ASSERT_TRUE(write_session_file(tmp.path(), {"s", std::nullopt}));
    std::ofstream(tmp.path() / "other") << "kept";
    delete_session_file(tmp.path());
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "session.json"));
    EXPECT_EQ(test::file_text(tmp.path() / "other"), "kept");

    EXPECT_NO_THROW(delete_session_file(tmp.path()));          // no file
    EXPECT_NO_THROW(delete_session_file(tmp.path() / "nope")); // no folder
    // Deleting in a missing folder must not create that folder.
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "nope"));
    // Something that cannot be removed by name: a folder with content.
    std::filesystem::create_directories(tmp.path() / "session.json" / "inside");
    // session.json is now a non-empty folder, so removing it by name fails; the error is swallowed
    // and the folder stays.
    EXPECT_NO_THROW(delete_session_file(tmp.path()));
    EXPECT_TRUE(std::filesystem::exists(tmp.path() / "session.json" / "inside"));
}

} // namespace
} // namespace velto
