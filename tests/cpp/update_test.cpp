// The updater's parts: version precedence, minisign verification against
// signatures made by the minisign tool itself, the atomic install, and the
// whole download-verify-install path against a loopback service.
#include "http/http_client.hpp"
#include "support/file_text.hpp"
#include "support/loopback_server.hpp"
#include "support/temp_dir.hpp"
#include "update/install.hpp"
#include "update/minisign.hpp"
#include "update/semver.hpp"
#include "update/updater.hpp"

#include <atomic>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velto::update {
namespace {

using test::file_text;
using test::TempDir;
namespace fs = std::filesystem;

// Binary mode and truncation make the file hold exactly the given bytes, with nothing from an
// earlier content and no newline translation.
void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<long>(bytes.size()));
}

std::string base64(std::string_view bytes) {
    // sodium_base64_ENCODED_LEN counts the NUL that sodium_bin2base64 writes, so the buffer is one
    // longer than the text. For example, 3 input bytes give 4 characters plus the NUL.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    // Drops that trailing NUL so the string holds only the Base64 text.
    out.resize(out.size() - 1);
    return out;
}

void run(const std::string& command) {
    // The redirections keep the tool from waiting on a terminal or writing into the test output. A
    // fatal assertion inside a void helper returns only from the helper, not from the calling
    // test.
    ASSERT_EQ(std::system((command + " </dev/null >/dev/null 2>&1").c_str()), 0) << command;
}

// Key pairs and signatures made by the minisign tool, in a folder of the test's own.
class MinisignTool {
  public:
    // -G makes a key pair and -W leaves the secret key without a password, so signing later needs
    // no input. -f overwrites keys of the same name from an earlier call.
    fs::path keygen(const std::string& name) {
        run(std::string(VELTO_MINISIGN) + " -G -W -f -p " +
            (dir_.path() / (name + ".pub")).string() + " -s " +
            (dir_.path() / (name + ".key")).string());
        return dir_.path() / (name + ".pub");
    }
    // The signature file's text; `legacy` makes a signature over the whole
    // file. An empty comment leaves the tool's own ("timestamp:… file:…").
    std::string sign(const std::string& key, std::string_view bytes, bool legacy = false,
                     const std::string& comment = "velto-panel 4.12.0 linux-x86_64") {
        // Every call reuses the same package and signature paths, so each call's text is read back
        // before the next call overwrites it.
        const fs::path file = dir_.path() / "package", sig = dir_.path() / "package.minisig";
        write_file(file, bytes);
        // -x names the signature file and -t sets the trusted comment. The comment is wrapped in
        // single quotes for the shell, so it must not itself contain one.
        run(std::string(VELTO_MINISIGN) + " -S " + (legacy ? "-l " : "") + "-s " +
            (dir_.path() / (key + ".key")).string() + " -m " + file.string() + " -x " +
            sig.string() + (comment.empty() ? "" : " -t '" + comment + "'"));
        return file_text(sig);
    }
    // A failed parse marks the test as failed through EXPECT_TRUE and returns a default PublicKey,
    // so the test can still run on and report its later checks.
    PublicKey public_key(const std::string& name) {
        // The form the program is built with: Base64 of the whole public-key file.
        auto key = parse_public_key(base64(file_text(dir_.path() / (name + ".pub"))));
        EXPECT_TRUE(key);
        return key.value_or(PublicKey{});
    }

  private:
    TempDir dir_;
};

// The digest is fed in two halves, so verification is also shown to hold for a hash built from
// pieces. An empty or one-byte input makes the first piece empty.
Digest digest_of(std::string_view bytes) {
    Prehash hash;
    hash.update(bytes.substr(0, bytes.size() / 2));
    hash.update(bytes.substr(bytes.size() / 2));
    return hash.finish();
}

// Every file in a folder, for checking that nothing was left behind.
std::vector<std::string> files_in(const fs::path& dir) {
    // Sorting gives a fixed order to compare with, since directory iteration order is unspecified.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Only a well-formed major.minor.patch that ranks above 4.11.0 is newer. "4.12.0-beta" is newer
// because its core is higher, while "4.11.0-rc.1" ranks below its release. Build metadata does not
// affect rank, so "4.11.0+build.7" is equal and not newer. "4.11", a "v" prefix, a leading zero,
// an empty pre-release and the empty string are all refused.
TEST(UpdateVersion, OnlyAStrictlyNewerVersionIsAnOffer) {
    const struct {
        const char* offered;
        bool newer;
    } cases[] = {
        {"4.11.1", true},       {"4.12.0-beta", true}, {"4.10.9", false},         {"4.11.0", false},
        {"4.11.0-rc.1", false}, {"5.0.0", true},       {"4.11.0+build.7", false}, {"4.11", false},
        {"v4.12.0", false},     {"04.12.0", false},    {"4.12.0-", false},        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_newer(c.offered, "4.11.0"), c.newer) << c.offered;
}

TEST(UpdateVersion, PreReleasesOrderByTheirIdentifiers) {
    const char* ascending[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                               "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                               "1.0.0-rc.1",  "1.0.0",         "1.0.1",
                               "1.10.0",      "10.0.0"};
    // Each neighbouring pair is checked both ways, so the list must be strictly ascending. Numeric
    // identifiers compare as numbers (beta.2 < beta.11), a numeric one ranks below an alphanumeric
    // one (alpha.1 < alpha.beta), a shorter list of identifiers with the same prefix ranks lower,
    // and any pre-release ranks below its release.
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        EXPECT_TRUE(is_newer(ascending[i + 1], ascending[i])) << ascending[i + 1];
        EXPECT_FALSE(is_newer(ascending[i], ascending[i + 1])) << ascending[i];
    }
}

TEST(UpdateSignature, VerifiesWhatTheMinisignToolSigned) {
    MinisignTool tool;
    tool.keygen("release");
    tool.keygen("other");
    const std::string package = "new program bytes\n" + std::string(100000, 'x');
    const PublicKey key = tool.public_key("release");

    const std::string good = tool.sign("release", package);
    std::string tampered_comment = good;
    // Changes only the version inside the trusted comment; the file signature line stays intact.
    tampered_comment.replace(tampered_comment.find("4.12.0"), 6, "9.99.9");
    std::string bad_signature = good;
    {
        // One bit of the file signature (the second line's last Base64 digits).
        const auto end = bad_signature.find("\ntrusted comment:");
        // 'A' and 'B' differ in the lowest bit of their six-bit value, so swapping them changes
        // exactly one decoded bit, whatever the character was.
        bad_signature[end - 3] = bad_signature[end - 3] == 'A' ? 'B' : 'A';
    }

    const struct {
        const char* name;
        std::string signature;
        std::string bytes;
        const char* error; // empty: verifies
    } cases[] = {
        {"good", good, package, ""},
        {"good, sent as Base64", base64(good), package, ""},
        {"changed package", good, package + "!", "paketin imzası doğrulanamadı"},
        {"bad signature", bad_signature, package, "paketin imzası doğrulanamadı"},
        {"another key", tool.sign("other", package), package,
         "paket başka bir anahtarla imzalanmış"},
        {"tampered trusted comment", tampered_comment, package,
         "imzanın güvenilir açıklaması doğrulanamadı"},
    };
    // The trusted comment comes back as it was given to -t, without the line's label.
    EXPECT_EQ(parse_signature(good)->trusted_comment, "velto-panel 4.12.0 linux-x86_64");
    for (const auto& c : cases) {
        const auto sig = parse_signature(c.signature);
        ASSERT_TRUE(sig) << c.name << ": " << sig.error();
        // verify takes a Prehash digest, not the bytes themselves. An empty error() means the
        // signature verified.
        EXPECT_EQ(verify(key, *sig, digest_of(c.bytes)).error(), c.error) << c.name;
    }
}

TEST(UpdateSignature, RefusesLegacySignaturesAndMalformedText) {
    MinisignTool tool;
    tool.keygen("release");
    // A legacy signature is refused by parse_signature itself, before any key or digest is
    // involved.
    const auto legacy = parse_signature(tool.sign("release", "bytes", /*legacy=*/true));
    EXPECT_FALSE(legacy);
    EXPECT_EQ(legacy.error(), "imza ön özetli (ED) bir minisign imzası değil");
    // Empty text, text that is not Base64, and a Base64 string that parses as no signature all
    // give the same single error.
    for (const char* text : {"", "not base64 !", "dW50cnVzdGVkIGNvbW1lbnQ6IHgK"}) {
        const auto parsed = parse_signature(text);
        EXPECT_FALSE(parsed) << text;
        EXPECT_EQ(parsed.error(), "imza bir minisign imzası değil") << text;
    }
    EXPECT_FALSE(parse_public_key("RWQMlfZt4v3CXIZrAbHTq4HRV66X1KsPwhI6omvp1QtvOlGvfi8CIjEC"));
}

TEST(UpdateInstall, ReplacesTheFileOnlyAtCommitAndKeepsItsMode) {
    TempDir dir;
    const fs::path target = dir.path() / "velto-panel";
    write_file(target, "old program");
    ::chmod(target.c_str(), 0750);

    // The staged file is created beside the target, as the parent-path check below shows. Writes
    // go only to it until commit.
    auto staged = StagedFile::create(target);
    ASSERT_TRUE(staged) << staged.error();
    EXPECT_EQ(staged->write("new ").error(), "");
    EXPECT_EQ(staged->write("program").error(), "");
    EXPECT_EQ(file_text(target), "old program");
    EXPECT_EQ(staged->temp_path().parent_path(), dir.path());
    EXPECT_EQ(staged->commit().error(), "");

    EXPECT_EQ(file_text(target), "new program");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The committed file keeps the target's 0750 mode. The 07777 mask drops the file-type bits of
    // st_mode.
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    // After commit the temporary file is gone, and only the target remains in the folder.
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"velto-panel"});
}

TEST(UpdateInstall, AnAbandonedInstallLeavesTheOldFileAndNoTemporaryFile) {
    TempDir dir;
    const fs::path target = dir.path() / "velto-panel";
    write_file(target, "old program");
    {
        auto staged = StagedFile::create(target);
        ASSERT_TRUE(staged) << staged.error();
        EXPECT_EQ(staged->write("half of the new").error(), "");
        // While the StagedFile lives, its temporary file sits beside the target. Leaving scope
        // without commit deletes it and leaves the old bytes.
        EXPECT_EQ(files_in(dir.path()).size(), 2u);
    }
    EXPECT_EQ(file_text(target), "old program");
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"velto-panel"});

    // The target must already exist as a regular file; otherwise create fails with an error naming
    // the path.
    const auto missing = StagedFile::create(dir.path() / "missing");
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.error(),
              "program dosyası " + (dir.path() / "missing").string() + " normal bir dosya değil");
}

TEST(UpdateInstall, AStartRemovesOnlyTheTemporaryFilesThatEndedInstallsLeft) {
    TempDir dir;
    const fs::path target = dir.path() / "velto-panel";
    write_file(target, "program");
    // What installs cut short by the program's end left: files of StagedFile's names.
    const std::vector<std::string> abandoned = {".velto-panel.update-a1B2c3",
                                                ".velto-panel.update-ZZZZZZ"};
    // An abandoned name is a dot, the target's name, ".update-" and exactly six letters or digits.
    // The kept names vary one of these: five or seven characters, a hyphen among them, no leading
    // dot, or another program's name.
    for (const std::string& name : abandoned)
        write_file(dir.path() / name, "half of the new");
    // Names that only resemble them, and things of such a name that no install makes.
    std::vector<std::string> kept = {
        "velto-panel",
        ".velto-panel.update-a1B2c",
        ".velto-panel.update-a1B2c34",
        ".velto-panel.update-a1-2c3",
        "velto-panel.update-a1B2c3",
        ".other.update-a1B2c3",
        ".velto-panel.update-folder",
        ".velto-panel.update-link01",
    };
    for (const std::string& name : kept)
        if (!fs::exists(dir.path() / name)) write_file(dir.path() / name, "not an update");
    // "folder" and "link01" do match the pattern, but a directory and a symbolic link of such a
    // name must both stay. The link's target must not be touched either, which the check on
    // "outside" confirms.
    fs::remove(dir.path() / ".velto-panel.update-folder");
    fs::create_directory(dir.path() / ".velto-panel.update-folder");
    fs::remove(dir.path() / ".velto-panel.update-link01");
    write_file(dir.path() / "outside", "not an update");
    fs::create_symlink(dir.path() / "outside", dir.path() / ".velto-panel.update-link01");
    kept.push_back("outside");
    // Only as root can the test give a file another owner (uid 65534). A matching regular file
    // that belongs to someone else must then survive.
    if (::geteuid() == 0) { // another user's file of that name is theirs to remove
        write_file(dir.path() / ".velto-panel.update-others", "theirs");
        ASSERT_EQ(::chown((dir.path() / ".velto-panel.update-others").c_str(), 65534, 65534), 0);
        kept.push_back(".velto-panel.update-others");
    }
    // An install running now holds its file.
    auto running = StagedFile::create(target);
    ASSERT_TRUE(running) << running.error();
    // The staged file of an install still in progress matches the pattern but must be kept, and it
    // still commits afterwards.
    kept.push_back(running->temp_path().filename().string());

    // The return value counts the files removed: here the two abandoned ones.
    EXPECT_EQ(remove_abandoned_staged_files(target), abandoned.size());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(files_in(dir.path()), kept);
    EXPECT_EQ(file_text(dir.path() / "outside"), "not an update");

    EXPECT_EQ(running->write("new program").error(), "");
    EXPECT_EQ(running->commit().error(), "");
    // The same cleanup on a path whose folder does not exist removes nothing and returns 0 rather
    // than failing.
    EXPECT_EQ(file_text(target), "new program");
    // A program whose folder cannot be read has nothing to remove.
    EXPECT_EQ(remove_abandoned_staged_files(dir.path() / "missing" / "velto-panel"), 0u);
}

// StagedFile::create's error, as an unprivileged user would get it: a package
// leaves the program in a root-owned folder that other users cannot write.
std::string staging_error_as_nobody(const fs::path& target) {
    // The child writes its error text into this pipe, and the parent reads it back as the
    // function's result.
    int out[2];
    if (::pipe(out) != 0) return "pipe failed";
    const pid_t child = ::fork();
    // Only the child drops privileges, so the test process keeps running as root.
    if (child == 0) {
        ::close(out[0]);
        std::string error = "cannot become an unprivileged user";
        constexpr uid_t nobody = 65534;
        // Supplementary groups and the gid are dropped before the uid, because once the uid is
        // unprivileged the process can no longer change its groups.
        if (::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0) {
            const auto staged = StagedFile::create(target);
            error = staged ? "staged an update file" : staged.error();
        }
        // _exit ends the child without running the test framework's or the parent's exit handlers.
        // Its status is not examined by the parent.
        const ssize_t written = ::write(out[1], error.data(), error.size());
        ::_exit(written == static_cast<ssize_t>(error.size()) ? 0 : 1);
    }
    ::close(out[1]);
    std::string error;
    char buffer[512];
    // Reading stops at end of file only because the parent closed its own copy of the write end.
    // Once the child exits, no writer is left.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        error.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    return error;
}

TEST(UpdateInstall, AFolderThatIsNotWritableFailsWithAClearText) {
    TempDir dir;
    const fs::path target = dir.path() / "velto-panel";
    write_file(target, "old program");
    std::string error;
    // A root process writes into any folder whatever its mode, so the check runs in a child that
    // has become uid 65534. The folder and file stay root-owned at 0755.
    if (::geteuid() == 0) { // root writes anywhere: try as another user, as after a package install
        ::chmod(dir.path().c_str(), 0755);
        ::chmod(target.c_str(), 0755);
        error = staging_error_as_nobody(target);
    } else {
        ::chmod(dir.path().c_str(), 0555);
        // The folder is made read-only for the check. It is set back to 0755 afterwards so the
        // TempDir can remove its contents.
        const auto staged = StagedFile::create(target);
        EXPECT_FALSE(staged);
        error = staged.error();
        ::chmod(dir.path().c_str(), 0755);
    }
    // Both paths must give this same text, and the program must be left untouched with no
    // temporary file.
    EXPECT_EQ(error, "programın klasörü " + dir.path().string() +
                         " yazılabilir değil (bir paket yöneticisiyle mi kuruldu?); programı "
                         "kurulduğu yoldan güncelleyin");
    EXPECT_EQ(file_text(target), "old program");
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"velto-panel"});
}

// A loopback update service: the package at /package, the endpoint at /updates/….
class UpdateServiceTest : public ::testing::Test {
  protected:
    // Each test gets a fresh client and fresh keys "release" and "other". The target starts as
    // "old program" so every failure case can check that it is unchanged.
    void SetUp() override {
        auto created = HttpClient::create();
        ASSERT_TRUE(created) << created.error();
        client_ = *created;
        tool_.keygen("release");
        tool_.keygen("other");
        target_ = dir_.path() / "velto-panel";
        write_file(target_, "old program");
    }

    // The bytes are captured by value, so the handler does not depend on the caller's string once
    // this call returns.
    void serve_package(std::string bytes) {
        server_.server().Get("/package", [bytes](const httplib::Request&, httplib::Response& res) {
            res.set_content(bytes, "application/octet-stream");
        });
    }

    // The server starts on the first call, after the test has registered its routes. Tests that
    // start it themselves set server_running_ so it is not started twice.
    InstallRequest request_for(std::string signature, std::string path = "/package") {
        if (!server_running_) {
            server_.start();
            server_running_ = true;
        }
        InstallRequest request;
        // The offer carries the version, the package URL on this server and the signature text in
        // Base64, the form the service sends.
        request.offer = {"4.12.0", server_.base() + path, base64(signature), {}, {}};
        request.key = tool_.public_key("release");
        request.service_origin = server_.base();
        request.target = target_;
        request.current_version = "4.11.0";
        request.platform = "linux-x86_64";
        // The 1 MiB cap is the 1048576 that appears in the "too large" errors.
        request.size_cap = 1 << 20;
        return request;
    }

    // Runs before the members are destroyed, so the paced handlers see release_ set and let their
    // connections go.
    void TearDown() override { release_ = true; }

    // started is doubly optional. The outer level is empty if the start callback never ran; the
    // inner level is empty if it ran without a known length.
    struct Seen {
        std::optional<std::optional<std::uint64_t>> started;
        std::uint64_t progress_sum = 0;
        int progress_events = 0;
        bool finished = false;
    };
    // The callbacks hold seen by reference, so seen must outlive the install call that uses them.
    InstallProgress recorder(Seen& seen) {
        return {[&seen](std::optional<std::uint64_t> length) { seen.started = length; },
                [&seen](std::uint64_t n) {
                    seen.progress_sum += n;
                    ++seen.progress_events;
                },
                [&seen] { seen.finished = true; }};
    }

    TempDir dir_;
    MinisignTool tool_;
    // Lets the handlers that hold a connection open go once the test is over
    // (before the server, which waits for them, goes).
    std::atomic<bool> release_{false};
    // Declared after release_, so the server is destroyed first, while release_ still exists for
    // the handlers it waits on. dir_ and tool_ are destroyed last.
    test::LoopbackServer server_;
    bool server_running_ = false;
    std::shared_ptr<HttpClient> client_;
    fs::path target_;
};

TEST_F(UpdateServiceTest, InstallsAVerifiedPackageWithProgressEvents) {
    const std::string package(600000, 'n');
    serve_package(package);
    Seen seen;
    EXPECT_EQ(
        download_and_install(*client_, request_for(tool_.sign("release", package)), recorder(seen))
            .error(),
        "");
    EXPECT_EQ(file_text(target_), package);
    EXPECT_EQ(files_in(dir_.path()), std::vector<std::string>{"velto-panel"});
    ASSERT_TRUE(seen.started);
    // The start callback gets the announced length, 600000.
    EXPECT_EQ(*seen.started, std::optional<std::uint64_t>(600000));
    EXPECT_EQ(seen.progress_sum, 600000u);
    // At least two progress calls show the bytes were reported as they arrived. Their sum equals
    // the whole package.
    EXPECT_GE(seen.progress_events, 2); // reported in pieces, not at the end only
    EXPECT_TRUE(seen.finished);
}

TEST_F(UpdateServiceTest, AnyFailureLeavesTheProgramByteIdentical) {
    const std::string package(300000, 'n');
    serve_package(package);
    // Announces the whole package, then closes the connection half-way.
    server_.server().Get("/truncated", [package](const httplib::Request&, httplib::Response& res) {
        // The length announced is the whole 300000 bytes.
        res.set_content_provider(
            package.size(), "application/octet-stream",
            [package](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // offset is the number of bytes already sent. After the first 150000 the provider
                // returns false, which ends the response short of the announced length.
                if (offset >= package.size() / 2) return false;
                sink.write(package.data(), package.size() / 2);
                return true;
            });
    });
    // Never ends.
    server_.server().Get("/endless", [](const httplib::Request&, httplib::Response& res) {
        // Sends 64 KiB blocks with no end and no announced length, so only the 1 MiB cap can stop
        // the download.
        res.set_chunked_content_provider("application/octet-stream",
                                         [](std::size_t, httplib::DataSink& sink) {
                                             const std::string block(65536, 'e');
                                             return sink.write(block.data(), block.size());
                                         });
    });
    // One byte over the cap.
    server_.server().Get("/large", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string((1 << 20) + 1, 'l'), "application/octet-stream");
    });
    const std::string good = tool_.sign("release", package);
    std::string tampered = good;
    tampered.replace(tampered.find("4.12.0"), 6, "9.99.9");

    const struct {
        const char* name;
        InstallRequest request;
        const char* error_start;
    } cases[] = {
        {"changed package", request_for(tool_.sign("release", package + "x")),
         "paketin imzası doğrulanamadı"},
        {"another key", request_for(tool_.sign("other", package)),
         "paket başka bir anahtarla imzalanmış"},
        {"tampered comment", request_for(tampered), "imzanın güvenilir açıklaması doğrulanamadı"},
        {"not a signature", request_for("garbage"), "imza bir minisign imzası değil"},
        {"truncated", request_for(good, "/truncated"), "paket indirilemedi: "},
        {"endless body", request_for(good, "/endless"), "paket 1048576 bayttan büyük"},
        {"announced too large", request_for(good, "/large"), "paket 1048576 bayttan büyük"},
        {"missing", request_for(good, "/nothing"), "paket indirilemedi: HTTP 404"},
    };
    for (const auto& c : cases) {
        // An empty InstallProgress is passed, so these failure paths must also work without
        // callbacks.
        const std::string error = download_and_install(*client_, c.request, {}).error();
        EXPECT_TRUE(error.starts_with(c.error_start)) << c.name << ": " << error;
        EXPECT_EQ(file_text(target_), "old program") << c.name;
        EXPECT_EQ(files_in(dir_.path()), std::vector<std::string>{"velto-panel"}) << c.name;
    }
}

TEST_F(UpdateServiceTest, PackagesComeOverHttpsOrFromALoopbackServiceItself) {
    // https is allowed from any host. Plain http is allowed only when the service itself is on
    // loopback and the package URL has exactly its origin: another port, another host or a file:
    // URL is refused, and so is plain http to a service that is not on loopback, even at the same
    // origin.
    EXPECT_TRUE(package_url_allowed("https://cdn.example/p", "https://velto.example"));
    EXPECT_FALSE(package_url_allowed("http://velto.example/p", "http://velto.example"));
    EXPECT_TRUE(package_url_allowed("http://127.0.0.1:47600/p", "http://127.0.0.1:47600"));
    EXPECT_FALSE(package_url_allowed("http://127.0.0.1:9/p", "http://127.0.0.1:47600"));
    EXPECT_FALSE(package_url_allowed("http://evil.example/p", "http://127.0.0.1:47600"));
    EXPECT_FALSE(package_url_allowed("file:///tmp/p", "http://127.0.0.1:47600"));

    // request_for gives a plain-http loopback URL. Naming an https service elsewhere makes that
    // URL not allowed, and the install is refused with the target untouched.
    InstallRequest request = request_for(tool_.sign("release", "x"));
    request.service_origin = "https://velto.example";
    EXPECT_EQ(download_and_install(*client_, request, {}).error(),
              "paketin adresine izin verilmiyor: " + request.offer.url);
    EXPECT_EQ(file_text(target_), "old program");
}

TEST_F(UpdateServiceTest, InstallsOnlyANewerReleaseOfThisProgramForThisPlatform) {
    // Every package is the same bytes, signed with the trusted key: only what
    // the signature says the package is, and what it is offered as, differ.
    const std::string package = "some program\n";
    serve_package(package);
    const struct {
        const char* name;
        const char* offered;
        const char* comment; // signed trusted comment; empty: the tool's own
        const char* error;
    } refused[] = {
        {"an older release replayed as newer", "9.9.9", "velto-panel 4.10.9 linux-x86_64",
         "paket 4.10.9 sürümü olarak imzalanmış, ama 9.9.9 olarak sunuldu"},
        {"an older release as itself", "4.10.9", "velto-panel 4.10.9 linux-x86_64",
         "paketin sürümü (4.10.9) kurulu sürümden (4.11.0) yeni değil"},
        {"the running version", "4.11.0", "velto-panel 4.11.0 linux-x86_64",
         "paketin sürümü (4.11.0) kurulu sürümden (4.11.0) yeni değil"},
        {"a pre-release of the running version", "4.11.0-rc.1",
         "velto-panel 4.11.0-rc.1 linux-x86_64",
         "paketin sürümü (4.11.0-rc.1) kurulu sürümden (4.11.0) yeni değil"},
        {"another version than offered", "5.0.0", "velto-panel 4.12.0 linux-x86_64",
         "paket 4.12.0 sürümü olarak imzalanmış, ama 5.0.0 olarak sunuldu"},
        {"other build metadata than offered", "4.12.0", "velto-panel 4.12.0+7 linux-x86_64",
         "paket 4.12.0+7 sürümü olarak imzalanmış, ama 4.12.0 olarak sunuldu"},
        {"another product", "5.0.0", "some-other-tool 1.0 linux-aarch64",
         "paket bu program için değil: imzası \"some-other-tool 1.0 linux-aarch64\" diyor"},
        {"another product of the same version", "5.0.0", "velto-agent 5.0.0 linux-x86_64",
         "paket bu program için değil: imzası \"velto-agent 5.0.0 linux-x86_64\" diyor"},
        {"another architecture", "5.0.0", "velto-panel 5.0.0 linux-aarch64",
         "paket bu sistem için değil: linux-aarch64 için imzalanmış, bu sistem linux-x86_64"},
        {"another system", "5.0.0", "velto-panel 5.0.0 windows-x86_64",
         "paket bu sistem için değil: windows-x86_64 için imzalanmış, bu sistem linux-x86_64"},
        {"no platform", "4.12.0", "velto-panel 4.12.0",
         "paketin imzalı açıklaması bir sürüm bildirmiyor: \"velto-panel 4.12.0\""},
        {"a word too many", "4.12.0", "velto-panel 4.12.0 linux-x86_64 beta",
         "paketin imzalı açıklaması bir sürüm bildirmiyor: "
         "\"velto-panel 4.12.0 linux-x86_64 beta\""},
        {"two spaces", "4.12.0", "velto-panel  4.12.0 linux-x86_64",
         "paketin imzalı açıklaması bir sürüm bildirmiyor: "
         "\"velto-panel  4.12.0 linux-x86_64\""},
        {"the tool's own comment", "4.12.0", "",
         "paketin imzalı açıklaması bir sürüm bildirmiyor: \"timestamp:"},
    };
    // The signed comment must be exactly three fields separated by single spaces: this program's
    // name, a version and the platform. The signed version must equal the offered one exactly,
    // build metadata included, and must rank above 4.11.0. These rows show that each rule is
    // checked from the signature, not from the offer.
    for (const auto& c : refused) {
        InstallRequest request =
            request_for(tool_.sign("release", package, false, c.comment), "/package");
        request.offer.version = c.offered;
        const std::string error = download_and_install(*client_, request, {}).error();
        EXPECT_TRUE(error.starts_with(c.error)) << c.name << ": " << error;
        EXPECT_EQ(file_text(target_), "old program") << c.name;
        EXPECT_EQ(files_in(dir_.path()), std::vector<std::string>{"velto-panel"}) << c.name;
    }
    // Refused on what the signature says alone: nothing was fetched.
    EXPECT_TRUE(server_.requests().empty());

    // The same bytes signed as what they are offered as install.
    InstallRequest request =
        request_for(tool_.sign("release", package, false, "velto-panel 5.0.0-beta.1 linux-x86_64"));
    // "5.0.0-beta.1" is a pre-release, but its core ranks above 4.11.0, and the signed and offered
    // versions agree, so it installs.
    request.offer.version = "5.0.0-beta.1";
    EXPECT_EQ(download_and_install(*client_, request, {}).error(), "");
    EXPECT_EQ(file_text(target_), package);
}

TEST_F(UpdateServiceTest, ASlowOrSilentDownloadEndsAtItsLimitsAndLeavesNothing) {
    // Sends `piece` bytes every `every` of a body of `total` until the client
    // goes or the test ends.
    const auto paced = [this](std::size_t total, std::size_t piece,
                              std::chrono::milliseconds every) {
        // Each request gets its own provider, which sends one piece per call.
        return [this, total, piece, every](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                total, "application/octet-stream",
                [this, total, piece, every](std::size_t offset, std::size_t,
                                            httplib::DataSink& sink) {
                    // Once the test has ended, the provider returns false and the connection
                    // closes.
                    if (release_) return false;
                    // With no piece size, or once everything has been sent, the provider sends
                    // nothing and waits in 20 ms steps, holding the connection open.
                    if (piece == 0 || offset >= total) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        return !release_.load();
                    }
                    const std::string bytes(std::min(piece, total - offset), 'd');
                    // The first piece goes out at once; each later piece waits `every`. /drip thus
                    // runs at 400 bytes/s, below the 1000 bytes/s minimum. /long runs at 40 KB/s,
                    // fast enough but far past the 2 s deadline. /silent sends only the head and
                    // hits the 1 s stall limit.
                    if (offset > 0) std::this_thread::sleep_for(every);
                    return !release_ && sink.write(bytes.data(), bytes.size());
                });
        };
    };
    using namespace std::chrono_literals;
    // 40 bytes every 100 ms: 400 bytes/s, never quiet for long.
    server_.server().Get("/drip", paced(1 << 20, 40, 100ms));
    // 2000 bytes every 50 ms: 40 KB/s, which takes 26 s for the whole.
    server_.server().Get("/long", paced(1 << 20, 2000, 50ms));
    // A head, then nothing.
    server_.server().Get("/silent", paced(1 << 20, 0, 0ms));
    const std::string good = tool_.sign("release", std::string(1 << 20, 'd'));

    // The defaults are a 1 s stall limit, at least 1000 bytes/s over a 1 s window and a 2 s
    // deadline. Each case loosens the limits it is not testing, so exactly one limit can end it.
    const auto limited = [&](const char* path) {
        InstallRequest request = request_for(good, path);
        request.stall_timeout = 1s;
        request.min_rate = 1000;
        request.rate_window = 1s;
        request.deadline = 2s;
        return request;
    };
    const struct {
        const char* name;
        InstallRequest request;
        const char* error;
        // Each bound lies well below the time a loosened limit would take, so finishing in time
        // shows the intended limit ended the download.
        std::chrono::milliseconds ends_by; // well before any other limit would
        const char* error_end = "";
    } cases[] = {
        {"slow drip",
         [&] {
             // The drip is never quiet for more than about 100 ms. With the stall limit and
             // deadline at 60 s, only the rate can end it.
             auto r = limited("/drip");
             r.deadline = 60s;
             r.stall_timeout = 60s;
             return r;
         }(),
         "paket indirilemedi: bağlantı çok yavaş (", 30s,
         " bayt geldi; en az 1000 bayt/sn gerekir)"},
        {"no byte after the head",
         [&] {
             // The rate minimum is turned off, so only the 1 s without a byte ends the download.
             auto r = limited("/silent");
             r.deadline = 60s;
             r.min_rate = 0;
             return r;
         }(),
         "paket indirilemedi: 1 saniye boyunca hiç veri gelmedi", 30s},
        {"fast enough, never done", limited("/long"),
         "paket indirilemedi: indirme 2 saniye içinde bitmedi", 20s},
    };
    // Every limit must also leave the program unchanged and no temporary file behind.
    for (const auto& c : cases) {
        const auto began = std::chrono::steady_clock::now();
        const std::string error = download_and_install(*client_, c.request, {}).error();
        const auto took = std::chrono::steady_clock::now() - began;
        EXPECT_TRUE(error.starts_with(c.error)) << c.name << ": " << error;
        EXPECT_TRUE(error.ends_with(c.error_end)) << c.name << ": " << error;
        EXPECT_LT(took, c.ends_by) << c.name;
        EXPECT_EQ(file_text(target_), "old program") << c.name;
        EXPECT_EQ(files_in(dir_.path()), std::vector<std::string>{"velto-panel"}) << c.name;
    }
}

// The build stops on a service origin that would carry the update check, and
// the API, over plain http to anywhere but this machine.
TEST(UpdateBuildSettings, APlainHttpServiceOriginBuildsOnlyOnLoopback) {
    const struct {
        const char* origin;
        bool builds;
    } cases[] = {
        {"https://velto.example", true},
        {"https://velto.example:8443", true},
        {"http://127.0.0.1:47600", true},
        {"http://127.8.9.10", true},
        {"http://localhost:47600", true},
        {"http://[::1]:47600", true},
        {"http://velto.example", false},
        {"http://10.0.0.1:47600", false},
        {"http://127.0.0.1.evil.example", false},
        {"http://localhost.evil.example", false},
        {"http://[::2]:47600", false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // Runs the build-settings generator into the temp folder, with the origin in single
        // quotes. Only its exit status is checked.
        const std::string command =
            std::string(VELTO_GEN_BUILD_CONFIG) + " " + (dir.path() / "config.hpp").string() + " " +
            (dir.path() / "permissions.cpp").string() +
            " " VELTO_CONFIG_DIR "/capabilities.json '" + c.origin +
            "' https://speed.velto.example/x destek@velto.example '' " VELTO_CONFIG_DIR
            "/update-key.pub >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()) == 0, c.builds) << c.origin;
    }
}

TEST_F(UpdateServiceTest, ChecksTheEndpointForAStrictlyNewerVersion) {
    std::string answer;
    int status = 200;
    // status and answer are captured by reference, and check sets them before each request, so one
    // route serves every case.
    server_.server().Get(R"(/updates/(.*))", [&](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        if (status == 200) res.set_content(answer, "application/json");
    });
    server_.start();
    server_running_ = true;
    // The {{target}}, {{arch}} and {{current_version}} placeholders are replaced by the three
    // given values.
    const std::string endpoint =
        endpoint_url(server_.base() + "/updates/{{target}}/{{arch}}/{{current_version}}", "linux",
                     "x86_64", "4.11.0");
    EXPECT_EQ(endpoint, server_.base() + "/updates/linux/x86_64/4.11.0");

    const auto check = [&](int s, std::string body) {
        status = s;
        answer = std::move(body);
        return check_for_update(*client_, endpoint, "4.11.0", std::chrono::seconds(5));
    };
    auto outcome = check(200, R"({"version":"4.12.0","url":"https://x/p","signature":"c2ln",)"
                              R"("notes":"Yenilikler","pub_date":"2026-12-01T00:00:00Z"})");
    // The outer level holds an error and the inner level an optional offer, so both must be set
    // for an offer.
    ASSERT_TRUE(outcome && *outcome) << outcome.error();
    const Offer& offer = **outcome;
    EXPECT_EQ(offer.version, "4.12.0");
    EXPECT_EQ(offer.url, "https://x/p");
    EXPECT_EQ(offer.signature, "c2ln");
    EXPECT_EQ(offer.notes, "Yenilikler");

    // A 204 reply, or a version that is not newer, gives neither an offer nor an error. A reply
    // with no signature, text that is not JSON, or an HTTP error gives an error.
    const struct {
        int status;
        const char* body;
        const char* error; // empty: no offer and no error
    } none[] = {
        {204, "", ""},
        {200, R"({"version":"4.11.0","url":"https://x/p","signature":"c2ln"})", ""},
        {200, R"({"version":"4.10.9","url":"https://x/p","signature":"c2ln"})", ""},
        {200, R"({"version":"4.12.0","url":"https://x/p"})",
         "güncelleme sunucusunun yanıtı bir güncelleme teklifi değil"},
        {200, "not json", "güncelleme sunucusunun yanıtı bir güncelleme teklifi değil"},
        {500, "", "güncelleme sunucusu HTTP 500 yanıtı verdi"},
    };
    for (const auto& c : none) {
        outcome = check(c.status, c.body);
        EXPECT_FALSE(outcome && *outcome) << c.body;
        EXPECT_EQ(outcome.error(), c.error) << c.body;
    }
}

TEST_F(UpdateServiceTest, ACheckEndsAtItsTimeout) {
    // The handler takes 1500 ms, five times the check's 300 ms timeout.
    server_.server().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        res.status = 204;
    });
    server_.start();
    server_running_ = true;
    const auto started = std::chrono::steady_clock::now();
    const auto outcome = check_for_update(*client_, server_.base() + "/slow", "4.11.0",
                                          std::chrono::milliseconds(300));
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(outcome && *outcome);
    EXPECT_TRUE(outcome.error().starts_with("güncelleme sunucusuna ulaşılamadı: "))
        << outcome.error();
    EXPECT_NE(outcome.error().find("timed out"), std::string::npos) << outcome.error();
    // Under 1200 ms shows the check returned at its own timeout rather than waiting for the slow
    // handler.
    EXPECT_LT(elapsed, std::chrono::milliseconds(1200));
}

} // namespace
} // namespace velto::update
