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

CommandResult download_start(AppState&, const std::string&, const std::string&,
                             const std::string&) {
    return not_available("download_start");
}
CommandResult download_pause(AppState&, const std::string&) {
    return not_available("download_pause");
}
CommandResult download_resume(AppState&, const std::string&) {
    return not_available("download_resume");
}
CommandResult download_cancel(AppState&, const std::string&) {
    return not_available("download_cancel");
}
CommandResult download_dismiss(AppState&, const std::string&) {
    return not_available("download_dismiss");
}
CommandResult download_list(AppState&) {
    return not_available("download_list");
}

CommandResult mail_send(AppState&, const std::vector<std::string>&, const std::string&,
                        const std::string&, const std::vector<std::string>&) {
    return not_available("mail_send");
}
CommandResult contact_support(AppState&, const std::string&, const std::string&) {
    return not_available("contact_support");
}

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
