/*
 * Turns download records into the text and JSON that pages receive, makes download ids from the
 * clock, and looks up and removes entries in the id-keyed map. The JSON builder writes every field
 * in a fixed order and turns empty optionals into null, and the text form is that same object
 * dumped compactly.
 */
#include "state/download_record.hpp"

namespace velto {

const char* download_status_text(DownloadStatus status) {
    switch (status) {
    case DownloadStatus::downloading:
        return "DOWNLOADING";
    case DownloadStatus::paused:
        return "PAUSED";
    case DownloadStatus::completed:
        return "COMPLETED";
    case DownloadStatus::cancelled:
        return "CANCELLED";
    case DownloadStatus::failed:
        return "FAILED";
    }
    // Reached only for a value outside the enum's named cases.
    return "FAILED";
}

std::string make_download_id(std::chrono::system_clock::time_point now) {
    const auto since_epoch = now.time_since_epoch();
    // A time before the epoch gives 0; 1.5 s after the epoch gives "dl_1500000000".
    const std::uint64_t nanos =
        since_epoch.count() < 0
            ? 0
            : static_cast<std::uint64_t>(
                  std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
    return "dl_" + std::to_string(nanos);
}

DownloadEntry* find_download(DownloadEntries& entries, const std::string& id) {
    auto it = entries.find(id);
    return it == entries.end() ? nullptr : &it->second;
}

std::optional<DownloadEntry> remove_download(DownloadEntries& entries, const std::string& id) {
    // extract unlinks the node without copying the entry, so the entry is moved out; an unknown id
    // gives nullopt and leaves the map unchanged.
    auto node = entries.extract(id);
    if (node.empty()) return std::nullopt;
    return std::move(node.mapped());
}

OrderedJson download_info_json(const DownloadInfo& info) {
    OrderedJson record = OrderedJson::object();
    record["id"] = info.id;
    record["filename"] = info.filename;
    record["save_path"] = info.save_path;
    record["total_bytes"] = info.total_bytes ? OrderedJson(*info.total_bytes) : OrderedJson();
    record["downloaded_bytes"] = info.downloaded_bytes;
    record["status"] = download_status_text(info.status);
    record["error"] = info.error ? OrderedJson(*info.error) : OrderedJson();
    return record;
}

std::string download_info_text(const DownloadInfo& info) {
    // Compact output with non-ASCII kept as UTF-8; invalid UTF-8 in a field becomes U+FFFD instead
    // of throwing.
    return download_info_json(info).dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

} // namespace velto
