#pragma once
// What an attachment part of the mail form is made of: the file's name, its
// content type by extension, and its bytes read whole from disk.
#include "lib/result.hpp"

#include <string>
#include <string_view>
#include <sys/stat.h>

namespace velto {

inline constexpr std::string_view kFallbackAttachmentName = "attachment";
inline constexpr std::string_view kFallbackContentType = "application/octet-stream";

// The path's last ordinary component (trailing separators and "." steps
// skipped); "attachment" when there is none or it is "..".
std::string attachment_file_name(std::string_view path);

// The first type the shared-mime-info database lists for the extension of the
// path's last component (the text after its last "." unless that "." leads the
// name), compared without regard to case; "application/octet-stream" when
// there is no extension or the database knows none.
std::string attachment_content_type(std::string_view path);

// Why a path that names no regular file (a device, a pipe, a socket) is not read.
inline constexpr std::string_view kNotAFileText = "Yalnızca normal dosyalar eklenebilir.";
// Why a file of the kernel's own file systems is not read.
inline constexpr std::string_view kSystemFileText = "Sistem dosyaları (/proc, /sys) eklenemez.";
// Why a file that did not end at the size it reported, or changed while it
// was read, is not sent.
inline constexpr std::string_view kFileChangedText =
    "Dosya okunurken değişti ya da bildirdiği boyutta değil.";

// The whole file; a failure carries the operating system's text for why it
// cannot be read, kNotAFileText for what is neither a file nor a directory,
// kSystemFileText for a file of /proc, /sys and their kind, kFileChangedText
// as read_file_as_reported gives it.
Result<std::string> read_whole_file(const std::string& path);

// Exactly the `reported.st_size` bytes of the open file `fd`, which fstat gave
// as `reported` when it was opened: kFileChangedText when the file ends before
// that, goes on past it, or has another size or modification time once read.
Result<std::string> read_file_as_reported(int fd, const struct stat& reported);

} // namespace velto
