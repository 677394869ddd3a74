#include "commands/commands.hpp"

#include <vector>

namespace velto {

// Copies under the lock, writes the JSON after releasing it.
CommandResult download_list(AppState& state) {
    const auto infos = state.download_entries.with([](DownloadEntries& entries) {
        std::vector<DownloadInfo> copies;
        copies.reserve(entries.size());
        for (const auto& [id, entry] : entries)
            copies.push_back(entry.info);
        return copies;
    });
    OrderedJson list = OrderedJson::array();
    for (const auto& info : infos)
        list.push_back(download_info_json(info));
    return CommandResult::success_record(std::move(list));
}

} // namespace velto
