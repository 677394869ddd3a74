// The updater's operations are granted to the pages; installing updates comes
// with the update service support. Until then every call fails plainly.
#include "ops.hpp"

namespace velto::shell {

namespace {

void install(OpTable& ops) {
    for (const char* name :
         {"updater:check", "updater:download", "updater:install", "updater:download_and_install"}) {
        ops[name] = [](OpCall&& call) {
            call.reply(CommandResult::failure("updates are not available yet"));
        };
    }
}

} // namespace

ShellPlugin updater_plugin() {
    return {"updater", {}, install};
}

} // namespace velto::shell
