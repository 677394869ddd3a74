#pragma once
// An attachment opened for the mail form: a regular file, held open from its
// checks until the request is done, whose bytes are read as the request goes
// out, so that a file of any size costs the program no more than curl's
// upload buffer. Exactly the size it reported when it was opened is sent, and
// only while the file stays as it was.
#include "http/http_client.hpp"
#include "lib/result.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace velto {

// Why a path that names no regular file (a device, a pipe, a socket) is not read.
inline constexpr std::string_view kNotAFileText = "Yalnızca normal dosyalar eklenebilir.";
// Why a file of the kernel's own file systems is not read.
inline constexpr std::string_view kSystemFileText = "Sistem dosyaları (/proc, /sys) eklenemez.";
// Why a file that did not end at the size it reported, or changed while it
// was read, is not sent.
inline constexpr std::string_view kFileChangedText =
    "Dosya okunurken değişti ya da bildirdiği boyutta değil.";

class AttachmentFile final : public HttpPartSource {
  public:
    // The file at `path`, opened and checked; a failure carries the operating
    // system's text for why it cannot be read (a directory's included),
    // kNotAFileText for what is neither a file nor a directory,
    // kSystemFileText for a file of /proc, /sys and their kind.
    static Result<std::unique_ptr<AttachmentFile>> open(const std::string& path);

    // Takes the open regular file `fd`, which fstat gave as `reported` when
    // it was opened (closed here whatever the answer). A file that reports no
    // bytes must have none: kFileChangedText when one can be read.
    static Result<std::unique_ptr<AttachmentFile>> adopt(int fd, const struct stat& reported);

    ~AttachmentFile() override;
    AttachmentFile(const AttachmentFile&) = delete;
    AttachmentFile& operator=(const AttachmentFile&) = delete;

    std::uint64_t size() const override;
    // The next bytes of the reported size. Ends the send (nullopt) when the
    // file cannot be read, ends early, or, before its last bytes are given
    // out, goes on past the size or has another size or modification time.
    std::optional<std::size_t> read(char* buffer, std::size_t capacity) override;
    bool seek(std::uint64_t offset) override;

    // Why a read ended the send; empty while none has.
    const std::string& failure() const { return failure_; }

  private:
    AttachmentFile(int fd, const struct stat& reported) : fd_(fd), reported_(reported) {}
    // Keeps why the send ends; false, for the checks' answers.
    bool fail(std::string why);
    // The file ends at the reported size and still has that size and time.
    bool ends_as_reported();

    int fd_;
    struct stat reported_;
    std::uint64_t position_ = 0;
    std::string failure_;
};

} // namespace velto
