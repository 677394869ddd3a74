#include "update/install.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velto::update {

namespace {

// What failed, where, and the system's reason.
std::string os_error(std::string_view what, const std::filesystem::path& path) {
    return std::string(what) + " (" + path.string() + "): " + std::strerror(errno);
}

} // namespace

Result<StagedFile> StagedFile::create(const std::filesystem::path& given) {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::absolute(given, ec);
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return Failure{"program dosyası " + target.string() + " normal bir dosya değil"};
    const std::filesystem::path folder = target.parent_path();
    std::string pattern = (folder / ("." + target.filename().string() + ".update-XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM || errno == EROFS)
            return Failure{"programın klasörü " + folder.string() +
                           " yazılabilir değil (bir paket yöneticisiyle mi kuruldu?); programı "
                           "kurulduğu yoldan güncelleyin"};
        return Failure{os_error("programın klasöründe dosya oluşturulamadı", folder)};
    }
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

void StagedFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!committed_) ::unlink(temp_.c_str());
    committed_ = true;
}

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

Result<void> StagedFile::commit() {
    if (fd_ < 0) return Failure{"güncelleme dosyası kapalı"};
    struct stat st {};
    std::string error;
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
        Failure failure{os_error("program dosyası değiştirilemedi", target_)};
        discard();
        return failure;
    }
    committed_ = true;
    // Make the rename itself durable.
    const int dir = ::open(target_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

} // namespace velto::update
