#pragma once
// The file a download writes: created (or truncated) with 0666 less the
// process's umask, written through an 8192-byte buffer.
#include "lib/result.hpp"
#include "state/file_stamp.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velto {

// "No such file or directory (os error 2)": the system's text and the number.
std::string os_error_text(int error_number);

class DownloadFileWriter {
  public:
    static constexpr std::size_t kBufferSize = 8192;

    // Opens `path` for writing, creating or truncating it. Blocks on the disk:
    // never call it on the main thread. A failure carries the OS error text.
    static Result<DownloadFileWriter> create(const std::string& path);

    DownloadFileWriter(DownloadFileWriter&& other) noexcept;
    DownloadFileWriter& operator=(DownloadFileWriter&& other) noexcept;
    DownloadFileWriter(const DownloadFileWriter&) = delete;
    DownloadFileWriter& operator=(const DownloadFileWriter&) = delete;
    ~DownloadFileWriter(); // closes without writing out the buffer

    // Takes the whole piece: when it does not fit into the buffer's free room
    // the buffer goes to the file first; a piece of a whole buffer or more then
    // goes to the file directly, a smaller one into the buffer. False when a
    // write fails or the file takes no byte.
    bool write(std::string_view piece);

    // Writes out the buffer. False on failure.
    bool flush();

    // Closes the file, dropping whatever the buffer still holds.
    void close();

    bool is_open() const { return fd_ >= 0; }
    // The open file's identity, size and modification time, as the file system
    // has them now (the buffer not counted); nullopt once closed.
    std::optional<FileStamp> stamp() const;

  private:
    explicit DownloadFileWriter(int fd);
    bool write_all(const char* data, std::size_t size);

    int fd_ = -1;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

} // namespace velto
