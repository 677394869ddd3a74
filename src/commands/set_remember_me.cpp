#include "commands/commands.hpp"
#include "state/session_file.hpp"

namespace velto {
// Turning it off forgets the stored session at once; the values in memory stay
// until the process ends. Turning it on writes nothing: the next cookie
// capture does. The flag changes and the file goes under the cookies lock, as
// the capture reads the flag and writes the file under it: a capture that read
// "on" has written its file before this deletes it, and one that comes after
// reads "off".
CommandResult set_remember_me(AppState& state, bool enabled) {
    state.cookies.with([&](const CookieState&) {
        state.remember_me.set(enabled); // cookies, then remember_me
        if (!enabled) delete_session_file(state.data_dir);
    });
    return CommandResult::success(nullptr);
}
} // namespace velto
