#include "commands/commands.hpp"
#include "state/session_file.hpp"

namespace velto {
// Turning it off forgets the stored session at once; the values in memory stay
// until the process ends. Turning it on writes nothing: the next cookie
// capture does. The file is removed after the flag's lock is released.
CommandResult set_remember_me(AppState& state, bool enabled) {
    state.remember_me.set(enabled);
    if (!enabled) delete_session_file(state.data_dir);
    return CommandResult::success(nullptr);
}
} // namespace velto
