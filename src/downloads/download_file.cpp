/*
 * Buffered writer over a raw POSIX descriptor. create opens the file and retries on EINTR. write
 * gathers small pieces in the buffer and passes large ones to write_all, and flush empties the
 * buffer. close and the destructor release the descriptor and drop any bytes not yet flushed. A
 * move hands over the descriptor and leaves the source with fd -1.
 */
#include "downloads/download_file.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace velto {

std::string os_error_text(int error_number) {
    return std::generic_category().message(error_number) + " (os error " +
           std::to_string(error_number) + ")";
}

Result<DownloadFileWriter> DownloadFileWriter::create(const std::string& path) {
    int fd = -1;
    do {
        // The 0666 mode is reduced by the umask, and O_CLOEXEC keeps the descriptor out of spawned
        // child processes.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Failure{os_error_text(errno)};
    return DownloadFileWriter(fd);
}

DownloadFileWriter::DownloadFileWriter(int fd)
    : fd_(fd), buffer_(std::make_unique<char[]>(kBufferSize)) {}

DownloadFileWriter::DownloadFileWriter(DownloadFileWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), buffer_(std::move(other.buffer_)),
      used_(std::exchange(other.used_, 0)) {}

DownloadFileWriter& DownloadFileWriter::operator=(DownloadFileWriter&& other) noexcept {
    if (this != &other) {
        // The file this writer holds is closed first so its descriptor is not leaked; a self-move
        // changes nothing.
        close();
        fd_ = std::exchange(other.fd_, -1);
        buffer_ = std::move(other.buffer_);
        used_ = std::exchange(other.used_, 0);
    }
    return *this;
}

DownloadFileWriter::~DownloadFileWriter() {
    close();
}

bool DownloadFileWriter::write(std::string_view piece) {
    // With used_ at 8000, a 500-byte piece exceeds the 192 free bytes, so the buffer is flushed
    // first and the piece is then copied in. A 9000-byte piece goes straight to the file.
    if (piece.size() > kBufferSize - used_ && !flush()) return false;
    if (piece.size() >= kBufferSize) return write_all(piece.data(), piece.size());
    std::memcpy(buffer_.get() + used_, piece.data(), piece.size());
    used_ += piece.size();
    return true;
}

bool DownloadFileWriter::flush() {
    if (used_ == 0) return true;
    const bool ok = write_all(buffer_.get(), used_);
    // used_ is reset even when the write fails, so those bytes are dropped, not retried.
    used_ = 0;
    return ok;
}

void DownloadFileWriter::close() {
    if (fd_ >= 0) ::close(fd_); // a close failure has nothing left to report to
    fd_ = -1;
    used_ = 0;
}

std::optional<FileStamp> DownloadFileWriter::stamp() const {
    return fd_ < 0 ? std::nullopt : file_stamp_of(fd_);
}

bool DownloadFileWriter::write_all(const char* data, std::size_t size) {
    if (fd_ < 0) return false;
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR) continue;
        // A zero return would loop forever, so it counts as a failure, like any error other than
        // EINTR.
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace velto
