// Commands whose real bodies are not built yet. Each fails with a plain text
// (never a made-up success) and moves to its own file, named after the command,
// when it is built; delete its stub here in the same change.
#include "commands/commands.hpp"

namespace velto {

namespace {
CommandResult not_available(const char* name) {
    return CommandResult::failure(std::string(name) + " is not available yet");
}
} // namespace

CommandResult avatar_upload(AppState&, const std::vector<std::uint8_t>&) {
    return not_available("avatar_upload");
}
CommandResult avatar_fetch(AppState&, const std::string&) {
    return not_available("avatar_fetch");
}

CommandResult network_probe(AppState&) {
    return not_available("network_probe");
}
CommandResult system_status() {
    return not_available("system_status");
}
CommandResult open_ribbon_window(AppHandle&) {
    return not_available("open_ribbon_window");
}
CommandResult close_ribbon_window(AppHandle&) {
    return not_available("close_ribbon_window");
}
CommandResult restart_app(AppHandle&) {
    return not_available("restart_app");
}

} // namespace velto
