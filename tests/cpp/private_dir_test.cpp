/*
 * Tests the folder helpers in app_data_dir. create_private_dir makes a folder and any missing
 * parents with mode 0700. check_private_dir accepts only a folder owned by the user that no one
 * else can write. restrict_to_owner strips group and other bits from the user's own folder.
 * something_at reports whether anything occupies a path. Each helper returns a result whose
 * error() is empty on success and otherwise holds a reason that the tests search for. mode_of
 * reads the permission bits back; the steps that need another owner run only as root and skip
 * otherwise.
 */
#include "state/app_data_dir.hpp"
#include "support/temp_dir.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velto {
namespace {

namespace fs = std::filesystem;

// stat follows links, so a link reports the mode of the folder it leads to. A failed stat returns
// 0, which matches no expected mode. Masking with 07777 keeps the setuid, setgid and sticky bits,
// so 01777 stays visible.
mode_t mode_of(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

TEST(PrivateDir, CreatesTheFolderAndEveryMissingParentPrivate) {
    test::TempDir tmp;
    // Fixes the parent's mode first, so the later check of that mode does not depend on how the
    // temporary folder was made.
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
    const fs::path dir = tmp.path() / "cache" / "com.velto.panel";
    EXPECT_EQ(create_private_dir(dir).error(), "");
    EXPECT_EQ(mode_of(dir), 0700u);
    // The parent "cache" did not exist before the call, so it is created private too.
    EXPECT_EQ(mode_of(tmp.path() / "cache"), 0700u);
    // A parent that was there keeps its own mode.
    EXPECT_EQ(mode_of(tmp.path()), 0755u);
    // A folder the create call made passes the check.
    EXPECT_EQ(check_private_dir(dir).error(), "");
}

TEST(PrivateDir, LeavesAnExistingFolderAsItIsAndNamesWhatIsInTheWay) {
    test::TempDir tmp;
    const fs::path open = tmp.path() / "open";
    ASSERT_TRUE(fs::create_directory(open));
    ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
    EXPECT_EQ(create_private_dir(open).error(), "");
    // An existing folder counts as success and keeps its 0755: create does not tighten a folder it
    // did not make.
    EXPECT_EQ(mode_of(open), 0755u);

    const fs::path file = tmp.path() / "file";
    std::ofstream(file) << "x";
    // Creating at a path that holds a file fails.
    EXPECT_NE(create_private_dir(file).error(), "");
    const std::string under_file = create_private_dir(file / "below").error();
    // Creating below a file fails too, and the reason names that file's path, so the user sees
    // what is in the way.
    EXPECT_NE(under_file.find(file.string()), std::string::npos) << under_file;
}

TEST(PrivateDir, AcceptsOnlyAFolderNobodyElseCanWrite) {
    struct Case {
        mode_t mode;
        const char* refusal; // part of the reason, or nullptr when accepted
    };
    // Any group or other write bit is refused, even with the sticky bit in 01777. Read and search
    // bits for others (0755) and an owner without write (0500) are accepted.
    const Case cases[] = {
        {0700, nullptr},
        {0755, nullptr},
        {0500, nullptr},
        {0770, "written by other users"},
        {0720, "written by other users"},
        {0702, "written by other users"},
        {0777, "written by other users"},
        {01777, "written by other users"},
    };
    test::TempDir tmp;
    for (const Case& c : cases) {
        const fs::path dir = tmp.path() / std::to_string(c.mode);
        ASSERT_TRUE(fs::create_directory(dir));
        ASSERT_EQ(::chmod(dir.c_str(), c.mode), 0);
        const std::string reason = check_private_dir(dir).error();
        if (!c.refusal)
            EXPECT_EQ(reason, "") << std::oct << c.mode;
        else
            EXPECT_NE(reason.find(c.refusal), std::string::npos)
                << std::oct << c.mode << ": " << reason;
        ::chmod(dir.c_str(), 0700);
    }
}

TEST(PrivateDir, RefusesWhatIsNotAFolderOfThisUser) {
    test::TempDir tmp;
    const fs::path file = tmp.path() / "file";
    std::ofstream(file) << "x";
    // A regular file is refused as "not a folder"; a missing path is refused with some reason.
    EXPECT_NE(check_private_dir(file).error().find("not a folder"), std::string::npos);
    EXPECT_NE(check_private_dir(tmp.path() / "missing").error(), "");

    // A link to a private folder of the user's own is that folder.
    const fs::path own = tmp.path() / "own";
    ASSERT_TRUE(fs::create_directory(own));
    ASSERT_EQ(::chmod(own.c_str(), 0700), 0);
    fs::create_directory_symlink(own, tmp.path() / "link");
    // The check follows the link and judges the folder behind it.
    EXPECT_EQ(check_private_dir(tmp.path() / "link").error(), "");

    // Skipping here leaves the expectations checked above in force.
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    const fs::path theirs = tmp.path() / "theirs";
    ASSERT_TRUE(fs::create_directory(theirs));
    ASSERT_EQ(::chmod(theirs.c_str(), 0700), 0);
    // Hands the folder to another owner, so the running user no longer owns it.
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_NE(check_private_dir(theirs).error().find("belongs to another user"), std::string::npos);
    fs::create_directory_symlink(theirs, tmp.path() / "link-to-theirs");
    // A link does not hide the owner: the folder it leads to is still refused.
    EXPECT_NE(
        check_private_dir(tmp.path() / "link-to-theirs").error().find("belongs to another user"),
        std::string::npos);
}

TEST(PrivateDir, RestrictsAFolderOfTheUserToTheUser) {
    struct Case {
        mode_t mode, restricted;
    };
    // Group and other bits are cleared and owner bits are kept, never added: 0755 and 0711 become
    // 0700, while 0500 stays 0500.
    const Case cases[] = {
        {0755, 0700}, {0750, 0700}, {0711, 0700}, {0777, 0700}, {0700, 0700}, {0500, 0500},
    };
    test::TempDir tmp;
    for (const Case& c : cases) {
        const fs::path dir = tmp.path() / std::to_string(c.mode);
        ASSERT_TRUE(fs::create_directory(dir));
        ASSERT_EQ(::chmod(dir.c_str(), c.mode), 0);
        EXPECT_EQ(restrict_to_owner(dir).error(), "") << std::oct << c.mode;
        EXPECT_EQ(mode_of(dir), c.restricted) << std::oct << c.mode;
    }
    // Through a link, the folder it leads to.
    const fs::path open = tmp.path() / "open";
    ASSERT_TRUE(fs::create_directory(open));
    ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
    fs::create_directory_symlink(open, tmp.path() / "link");
    EXPECT_EQ(restrict_to_owner(tmp.path() / "link").error(), "");
    // restrict_to_owner follows the link, and the change lands on the target folder.
    EXPECT_EQ(mode_of(open), 0700u);

    const fs::path file = tmp.path() / "file";
    std::ofstream(file) << "x";
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    // A file is refused, the reason names its path, and its mode stays 0644.
    EXPECT_NE(restrict_to_owner(file).error().find(file.string()), std::string::npos);
    EXPECT_EQ(mode_of(file), 0644u);
    EXPECT_NE(restrict_to_owner(tmp.path() / "missing").error(), "");

    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    const fs::path theirs = tmp.path() / "theirs";
    ASSERT_TRUE(fs::create_directory(theirs));
    ASSERT_EQ(::chmod(theirs.c_str(), 0755), 0);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    // Another user's folder is left as it is, and no error is reported.
    EXPECT_EQ(restrict_to_owner(theirs).error(), "");
    EXPECT_EQ(mode_of(theirs), 0755u);
}

// Only a path where nothing exists at any step counts as free.
TEST(PrivateDir, SomethingAtAPathIsAnythingButNothing) {
    test::TempDir tmp;
    const fs::path file = tmp.path() / "file";
    std::ofstream(file) << "x";
    fs::create_symlink(tmp.path() / "nowhere", tmp.path() / "dangling");
    EXPECT_TRUE(something_at(tmp.path()));
    EXPECT_TRUE(something_at(file));
    // A dangling link still counts, so the link itself is examined, not its missing target.
    EXPECT_TRUE(something_at(tmp.path() / "dangling"));
    // A file where a folder on the way should be is something in the way too.
    EXPECT_TRUE(something_at(file / "below"));
    // A missing folder on the way makes the path free; a file on the way, as tested above, does
    // not.
    EXPECT_FALSE(something_at(tmp.path() / "missing"));
    EXPECT_FALSE(something_at(tmp.path() / "missing" / "below"));
}

} // namespace
} // namespace velto
