#pragma once
// How an attachment part of the mail form is labelled: the file's name and
// its content type by extension (attachment_file.hpp gives its bytes).
#include <string>
#include <string_view>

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

} // namespace velto
