/*
 * Works out the per-user data and cache folders, and creates and checks them with owner-only
 * permissions. Resolving prefers an absolute XDG variable, then HOME, then the password database,
 * and appends IDENTIFIER. The other helpers act on paths the caller passes in: they create missing
 * levels as 0700, test whether anything exists at a path, narrow an owned folder's mode, and check
 * ownership and write bits.
 */
#include "state/app_data_dir.hpp"

#include "lib/config.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velto {

namespace {

// HOME, or the password database's entry when HOME is unset or empty.
std::string home_dir() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    passwd entry{};
    passwd* found = nullptr;
    // A password entry that does not fit this buffer makes getpwuid_r fail, and then no home is
    // found.
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return found->pw_dir;
    // An empty home makes user_dir_from fail unless the XDG variable is set and absolute.
    return {};
}

// An XDG base directory (ignored unless absolute), else `home`/`fallback`;
// then the application's own folder inside it.
Result<std::filesystem::path> user_dir_from(const char* xdg, const char* home,
                                            const std::filesystem::path& fallback) {
    const std::filesystem::path identifier{std::string(IDENTIFIER)};
    // A relative XDG value is ignored: XDG_DATA_HOME="data" with HOME=/home/u gives
    // /home/u/.local/share/IDENTIFIER.
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / identifier;
    if (home && *home && std::filesystem::path(home).is_absolute())
        return std::filesystem::path(home) / fallback / identifier;
    return Failure{"no home directory"};
}

} // namespace

Result<std::filesystem::path> app_data_dir_from(const char* xdg_data_home, const char* home) {
    return user_dir_from(xdg_data_home, home, ".local/share");
}

Result<std::filesystem::path> resolve_app_data_dir() {
    // The temporary from home_dir() lives until the end of the full expression, so its c_str()
    // stays valid for the whole call.
    return app_data_dir_from(std::getenv("XDG_DATA_HOME"), home_dir().c_str());
}

Result<std::filesystem::path> resolve_app_cache_dir() {
    return user_dir_from(std::getenv("XDG_CACHE_HOME"), home_dir().c_str(), ".cache");
}

Result<void> create_private_dir(const std::filesystem::path& dir) {
    std::error_code ec;
    // The error_code overload keeps a missing or unreadable path from throwing; an existing folder
    // returns at once, whatever its mode.
    if (std::filesystem::is_directory(dir, ec)) return {};
    // Top down, so that no parent made here is ever open to others.
    std::filesystem::path made;
    // Iterating the path yields the root and then each name. Levels that already exist fail with
    // EEXIST and are skipped unchanged, and each new level is made 0700 (the umask can only narrow
    // that).
    for (const auto& part : dir) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
            return Failure{made.string() + ": " + std::strerror(errno)};
    }
    // mkdir also reports EEXIST when a plain file holds the name, so this final test is what
    // catches it.
    if (!std::filesystem::is_directory(dir, ec)) return Failure{dir.string() + ": not a folder"};
    return {};
}

bool something_at(const std::filesystem::path& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling link counts as present. Errors other than ENOENT
    // and EACCES also count as present.
    return ::lstat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != EACCES);
}

Result<void> restrict_to_owner(const std::filesystem::path& dir) {
    // One descriptor for the look and the change: the folder checked is the
    // folder changed.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Failure{dir.string() + ": " + std::strerror(errno)};
    struct stat st {};
    const bool looked = ::fstat(fd, &st) == 0;
    // A folder of another user, or one whose group and other bits are already 0, is left unchanged
    // and counts as success. Otherwise mode 0755 becomes 0700, and masking with 0700 also drops
    // the file-type and special bits.
    const bool left_as_is = looked && (st.st_uid != ::geteuid() || (st.st_mode & 077) == 0);
    const bool restricted = left_as_is || (looked && ::fchmod(fd, st.st_mode & 0700) == 0);
    // errno is saved before close can overwrite it; it matters only when fstat or fchmod failed.
    const int reason = errno;
    ::close(fd);
    if (!restricted) return Failure{dir.string() + ": " + std::strerror(reason)};
    return {};
}

Result<void> check_private_dir(const std::filesystem::path& dir) {
    struct stat st {};
    // stat follows links, so a link to a private folder of this user passes.
    if (::stat(dir.c_str(), &st) != 0) return Failure{dir.string() + ": " + std::strerror(errno)};
    if (!S_ISDIR(st.st_mode)) return Failure{dir.string() + " is not a folder"};
    if (st.st_uid != ::geteuid()) return Failure{dir.string() + " belongs to another user"};
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return Failure{dir.string() + " can be written by other users"};
    return {};
}

} // namespace velto
