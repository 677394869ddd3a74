#include "commands/commands.hpp"

namespace velto {

// A task still running for the record writes its file to the end but finds no
// record to update any more.
CommandResult download_dismiss(AppState& state, const std::string& id) {
    state.download_entries.with([&](DownloadEntries& entries) { remove_download(entries, id); });
    return CommandResult::success(nullptr);
}

} // namespace velto
