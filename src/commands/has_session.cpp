#include "commands/commands.hpp"

namespace velto {
// The device value plays no part: only a session means signed in.
CommandResult has_session(AppState& state) {
    return CommandResult::success(
        state.cookies.with([](const CookieState& c) { return c.session.has_value(); }));
}
} // namespace velto
