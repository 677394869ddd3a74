#include "commands/mail_attachment.hpp"

#include "lib/glib_ptr.hpp"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <gio/gio.h>
#include <linux/magic.h>
#include <memory>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <system_error>
#include <unistd.h>

namespace velto {

namespace {

// The last component that names something, "." steps dropped; nullopt for an
// empty path, a root, "." or a path ending in "..".
std::optional<std::string_view> last_component(std::string_view path) {
    std::optional<std::string_view> last;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".") last = part;
        start = end + 1;
    }
    if (last && *last == "..") return std::nullopt;
    return last;
}

std::optional<std::string_view> extension(std::string_view path) {
    const auto name = last_component(path);
    if (!name) return std::nullopt;
    const auto dot = name->rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name->substr(dot + 1);
}

using GText = g_string_ptr;

// Faulting a large buffer in page by page can cost more than reading the file
// into it; huge pages, where the system grants them, make that a few faults.
void advise_huge_pages(char* data, std::size_t size) {
    constexpr std::size_t kHugePage = 2u << 20;
    if (size < kHugePage) return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + size) & ~(page - 1);
    if (end > begin) ::madvise(data + (begin - start), end - begin, MADV_HUGEPAGE);
}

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

std::string attachment_file_name(std::string_view path) {
    const auto name = last_component(path);
    return name ? std::string(*name) : std::string(kFallbackAttachmentName);
}

std::string attachment_content_type(std::string_view path) {
    const auto ext = extension(path);
    // The database's own matching is case-blind except for a few globs marked
    // case-sensitive ("*.C"); folding first makes every lookup case-blind.
    // Names that are not UTF-8 cannot be folded or matched safely.
    if (!ext || ext->empty() ||
        !g_utf8_validate(ext->data(), static_cast<gssize>(ext->size()), nullptr))
        return std::string(kFallbackContentType);
    GText folded(g_utf8_strdown(ext->data(), static_cast<gssize>(ext->size())));
    // Only the extension may decide: a bare stem matches nothing but "*.ext"
    // globs, and no data means nothing is sniffed. Among equal matches the
    // database's first listed one wins.
    const std::string probe = std::string("f.") + folded.get();
    GText guessed(g_content_type_guess(probe.c_str(), nullptr, 0, nullptr));
    GText mime(guessed ? g_content_type_get_mime_type(guessed.get()) : nullptr);
    if (!mime || g_content_type_is_unknown(mime.get())) return std::string(kFallbackContentType);
    return mime.get();
}

Result<std::string> read_file_as_reported(int fd, const struct stat& reported) {
    // Read into one buffer of the reported size, so the bytes are held once
    // and never moved by a growing buffer.
    std::string bytes;
    if (S_ISREG(reported.st_mode) && reported.st_size > 0) {
        const auto size = static_cast<std::size_t>(reported.st_size);
        bytes.reserve(size); // allocated, not yet touched
        advise_huge_pages(bytes.data(), size);
        bytes.resize(size);
    }
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Failure{os_error_text(errno)};
        if (n == 0) return Failure{std::string(kFileChangedText)}; // shorter than it said
        filled += static_cast<std::size_t>(n);
    }
    // One byte more must find the end: a file that goes on past its size
    // (some never end) is not read on.
    for (;;) {
        char probe = 0;
        const ssize_t n = ::read(fd, &probe, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Failure{os_error_text(errno)}; // a directory ends here
        if (n > 0) return Failure{std::string(kFileChangedText)};
        break;
    }
    struct stat after {};
    if (::fstat(fd, &after) != 0) return Failure{os_error_text(errno)};
    if (after.st_size != reported.st_size || after.st_mtim.tv_sec != reported.st_mtim.tv_sec ||
        after.st_mtim.tv_nsec != reported.st_mtim.tv_nsec)
        return Failure{std::string(kFileChangedText)};
    return bytes;
}

Result<std::string> read_whole_file(const std::string& path) {
    // A device, pipe or socket is never opened: some never end (/dev/zero would
    // be read until memory runs out), opening others blocks or has effects of
    // its own. A directory goes on to the read, which names it.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return Failure{os_error_text(errno)};
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
        return Failure{std::string(kNotAFileText)};
    if (on_kernel_file_system(path)) return Failure{std::string(kSystemFileText)};
    // Without blocking, in case a pipe took the file's place since the check.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Failure{os_error_text(errno)};
    if (::fstat(fd, &info) != 0 || (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))) {
        ::close(fd);
        return Failure{std::string(kNotAFileText)};
    }
    if (on_kernel_file_system(fd)) {
        ::close(fd);
        return Failure{std::string(kSystemFileText)};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK); // a file: reads as usual
    auto bytes = read_file_as_reported(fd, info);
    ::close(fd);
    return bytes;
}

} // namespace velto
