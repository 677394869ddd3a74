#include "commands/attachment_file.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <system_error>
#include <unistd.h>

namespace velto {

namespace {

std::string os_error_text(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// The kernel's attribute file systems (what is mounted on /proc and /sys):
// their files are made up as they are read, report sizes that say nothing
// (pagemap says 0 and reads for ever) and some reads have effects.
bool is_kernel_file_system(const struct statfs& fs) {
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

bool on_kernel_file_system(const std::string& path) {
    struct statfs fs {};
    return ::statfs(path.c_str(), &fs) == 0 && is_kernel_file_system(fs);
}

bool on_kernel_file_system(int fd) {
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && is_kernel_file_system(fs);
}

} // namespace

Result<std::unique_ptr<AttachmentFile>> AttachmentFile::open(const std::string& path) {
    // A device, pipe or socket is never opened: some never end (/dev/zero would
    // be sent for ever), opening others blocks or has effects of its own.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return Failure{os_error_text(errno)};
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
        return Failure{std::string(kNotAFileText)};
    if (on_kernel_file_system(path)) return Failure{std::string(kSystemFileText)};
    // Without blocking, in case a pipe took the file's place since the check.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Failure{os_error_text(errno)};
    std::string refused;
    if (::fstat(fd, &info) != 0 || (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)))
        refused = kNotAFileText;
    else if (on_kernel_file_system(fd))
        refused = kSystemFileText;
    else if (S_ISDIR(info.st_mode))
        refused = os_error_text(EISDIR); // what reading it would say
    if (!refused.empty()) {
        ::close(fd);
        return Failure{std::move(refused)};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK); // a file: reads as usual
    return adopt(fd, info);
}

Result<std::unique_ptr<AttachmentFile>> AttachmentFile::adopt(int fd, const struct stat& reported) {
    std::unique_ptr<AttachmentFile> file(new AttachmentFile(fd, reported));
    // No read is asked for a part of no bytes, so its end is checked now.
    if (file->size() == 0 && !file->ends_as_reported()) return Failure{file->failure_};
    return file;
}

AttachmentFile::~AttachmentFile() {
    ::close(fd_);
}

std::uint64_t AttachmentFile::size() const {
    return reported_.st_size > 0 ? static_cast<std::uint64_t>(reported_.st_size) : 0;
}

bool AttachmentFile::fail(std::string why) {
    failure_ = std::move(why);
    return false;
}

std::optional<std::size_t> AttachmentFile::read(char* buffer, std::size_t capacity) {
    if (!failure_.empty()) return std::nullopt;
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(capacity, size() - position_));
    std::size_t filled = 0;
    while (filled < wanted) {
        const ssize_t n =
            ::pread(fd_, buffer + filled, wanted - filled, static_cast<off_t>(position_ + filled));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fail(os_error_text(errno));
            return std::nullopt;
        }
        if (n == 0) { // shorter than it said
            fail(std::string(kFileChangedText));
            return std::nullopt;
        }
        filled += static_cast<std::size_t>(n);
    }
    position_ += filled;
    // Past the last bytes the form is complete: they are given out only once
    // the file is known to end here as it was, so a changed file never makes
    // a whole request, only one cut short.
    if (filled > 0 && position_ == size() && !ends_as_reported()) return std::nullopt;
    return filled;
}

bool AttachmentFile::seek(std::uint64_t offset) {
    if (offset > size()) return false;
    position_ = offset;
    return true;
}

bool AttachmentFile::ends_as_reported() {
    // One byte more must find the end: a file that goes on past its size
    // (some never end) is not read on.
    ssize_t n = 0;
    char probe = 0;
    do {
        n = ::pread(fd_, &probe, 1, static_cast<off_t>(size()));
    } while (n < 0 && errno == EINTR);
    if (n < 0) return fail(os_error_text(errno));
    if (n > 0) return fail(std::string(kFileChangedText));
    struct stat now {};
    if (::fstat(fd_, &now) != 0) return fail(os_error_text(errno));
    if (now.st_size != reported_.st_size || now.st_mtim.tv_sec != reported_.st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != reported_.st_mtim.tv_nsec)
        return fail(std::string(kFileChangedText));
    return true;
}

} // namespace velto
