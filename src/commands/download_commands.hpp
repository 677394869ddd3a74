#pragma once
// What the download commands share.
namespace velto {

inline constexpr const char* kDownloadNotFoundText = "NOT_FOUND";

} // namespace velto
