/*
 * Stages a replacement for an existing regular file in a temporary file created beside it,
 * renaming it over the target only in commit, after copying the target's permission bits and
 * syncing the data. A StagedFile comes from create, is filled through write and is then committed.
 * discard, which the destructor also runs, closes the descriptor and unlinks the temporary unless
 * commit has already marked it done. remove_abandoned_staged_files scans the target's folder for
 * names built from staged_prefix plus six letters or digits, and deletes only those whose
 * exclusive flock it can take without waiting.
 */
#include "update/install.hpp"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velto::update {

namespace {

// What failed, where, and the system's reason.
std::string os_error(std::string_view what, const std::filesystem::path& path) {
    // Reads errno when it is called, so each caller builds the message right after the failing
    // system call, before anything else can change errno.
    return std::string(what) + " (" + path.string() + "): " + std::strerror(errno);
}

constexpr std::string_view kStagedInfix = ".update-";
// mkostemp's six characters, letters and digits.
constexpr std::size_t kStagedSuffixLength = 6;

// The name StagedFile gives the temporary files for `target_name`, without
// its last six characters.
std::string staged_prefix(const std::string& target_name) {
    // For a target named app this gives ".app.update-". mkostemp then replaces the appended
    // XXXXXX, so staged files are hidden names like ".app.update-a1B2c3".
    return "." + target_name + std::string(kStagedInfix);
}

// Matches only the prefix followed by exactly six letters or digits. With the 12-character prefix
// ".app.update-", only 18-character names qualify, so files that merely share the prefix are kept.
bool is_staged_name(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix) || name.size() != prefix.size() + kStagedSuffixLength)
        return false;
    // The cast to unsigned char keeps bytes above 0x7F from reaching isalnum as negative values.
    for (const char c : name.substr(prefix.size()))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

} // namespace

std::size_t remove_abandoned_staged_files(const std::filesystem::path& target) {
    const std::string prefix = staged_prefix(target.filename().string());
    DIR* folder = ::opendir(target.parent_path().c_str());
    // A folder that cannot be opened counts as nothing removed rather than as an error.
    if (!folder) return 0;
    const int folder_fd = ::dirfd(folder);
    std::size_t removed = 0;
    // Entries are opened relative to the folder's descriptor with O_NOFOLLOW, so a symbolic link
    // with a staged name fails to open and is skipped; O_NONBLOCK keeps a FIFO from blocking the
    // open.
    while (const dirent* entry = ::readdir(folder)) {
        if (!is_staged_name(entry->d_name, prefix)) continue;
        const int fd =
            ::openat(folder_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // Unlinking happens only after all of these hold: a regular file, owned by the effective
        // user, and an exclusive lock taken without waiting. Because create locks its file at
        // once, the lock is refused while that StagedFile keeps its descriptor open.
        struct stat st {};
        // A file that a running install holds is locked: it is left to it.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlinkat(folder_fd, entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(folder);
    return removed;
}

Result<StagedFile> StagedFile::create(const std::filesystem::path& given) {
    std::error_code ec;
    // If absolute fails, ec is set and the empty path it returns then fails the stat below, which
    // reports the target as not a regular file.
    const std::filesystem::path target = std::filesystem::absolute(given, ec);
    struct stat st {};
    // Rejects a missing target as well as a directory or device: an existing regular file is
    // required, and commit later copies its mode.
    if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return Failure{"program dosyası " + target.string() + " normal bir dosya değil"};
    const std::filesystem::path folder = target.parent_path();
    std::string pattern =
        (folder / (staged_prefix(target.filename().string()) + "XXXXXX")).string();
    // mkostemp fills the six X's in place, so pattern becomes the temporary's real path. O_CLOEXEC
    // keeps the descriptor out of any child process.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        // These errno values mean the folder refuses writes, which gets its own message pointing
        // to a package-managed install; any other error gets the system's reason.
        if (errno == EACCES || errno == EPERM || errno == EROFS)
            return Failure{"programın klasörü " + folder.string() +
                           " yazılabilir değil (bir paket yöneticisiyle mi kuruldu?); programı "
                           "kurulduğu yoldan güncelleyin"};
        return Failure{os_error("programın klasöründe dosya oluşturulamadı", folder)};
    }
    // Held until the file is closed: a new file nobody else knows of yet.
    ::flock(fd, LOCK_EX | LOCK_NB);
    return StagedFile(target, pattern, fd);
}

StagedFile::StagedFile(std::filesystem::path target, std::filesystem::path temp, int fd)
    : target_(std::move(target)), temp_(std::move(temp)), fd_(fd) {}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)), temp_(std::move(other.temp_)), fd_(other.fd_),
      committed_(other.committed_) {
    other.fd_ = -1;
    other.committed_ = true; // the moved-from object owns nothing
}

StagedFile::~StagedFile() {
    discard();
}

// Idempotent: after the first call fd_ is -1 and committed_ is true, so a second call, including
// the destructor's after a failed commit, does nothing more.
void StagedFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!committed_) ::unlink(temp_.c_str());
    committed_ = true;
}

// Loops because write may accept fewer bytes than asked. A call interrupted by a signal (EINTR) is
// retried; any other error fails, leaving the partial temporary for discard to remove.
Result<void> StagedFile::write(std::string_view bytes) {
    if (fd_ < 0) return Failure{"güncelleme dosyası kapalı"};
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return Failure{os_error("güncelleme dosyasına yazılamadı", temp_)};
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// The steps run in a set order: permissions and fsync while the descriptor is open, then close,
// which releases the lock, then rename. committed_ is set only after rename succeeds, so each
// earlier failure ends with the temporary unlinked and the target untouched.
Result<void> StagedFile::commit() {
    if (fd_ < 0) return Failure{"güncelleme dosyası kapalı"};
    struct stat st {};
    std::string error;
    // Masking st_mode with 07777 keeps the permission, setuid, setgid and sticky bits and drops
    // the file-type bits.
    if (::stat(target_.c_str(), &st) != 0)
        error = os_error("program dosyası okunamadı", target_);
    else if (::fchmod(fd_, st.st_mode & 07777) != 0)
        error = os_error("güncelleme dosyasının izinleri ayarlanamadı", temp_);
    else if (::fsync(fd_) != 0)
        error = os_error("güncelleme dosyasına yazılamadı", temp_);
    if (!error.empty()) {
        discard();
        return Failure{std::move(error)};
    }
    ::close(fd_);
    fd_ = -1;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        // The failure text is built before discard, so the unlink inside discard cannot change the
        // errno that os_error reports.
        Failure failure{os_error("program dosyası değiştirilemedi", target_)};
        discard();
        return failure;
    }
    committed_ = true;
    // Make the rename itself durable.
    const int dir = ::open(target_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // If the folder cannot be opened or synced, the commit still succeeds, since the rename has
    // already taken place.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

} // namespace velto::update
