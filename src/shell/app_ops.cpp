// Application information for the pages.
#include "ops.hpp"
#include "shell.hpp"

namespace velto::shell {

void install_app_ops(OpTable& ops) {
    ops["app:version"] = [](OpCall&& call) {
        call.reply(CommandResult::success(std::string(the_shell().app.product.version)));
    };
}

} // namespace velto::shell
