#pragma once
// Starting the program while it already runs is the user asking for its
// window (from the menu, say, while it sits closed to the tray): the running
// copy listens on a socket beside its instance lock, in the user's private
// data folder, and a second start asks it to bring its main window to the
// front, then ends. A ring means "show the main window" and nothing else; all
// it may carry is the launcher's startup-notification id, which only lets the
// window take the focus and ends the launcher's busy pointer.
#include <functional>
#include <string>

namespace velto::shell {

// Called on the main thread for each second start of the same user, with the
// launcher's startup-notification id (empty when it sent none).
using SecondStartFn = std::function<void(const std::string& startup_id)>;

// Starts listening (served by the main loop). The caller holds the instance
// lock, so a socket left by an earlier run is its own to replace. False when
// no socket could be made there (the program then runs without it).
bool listen_for_second_starts(const std::string& data_dir, SecondStartFn on_start);

// From a second start (no GTK needed): asks the running copy to show its main
// window. True once it has answered that it did; false when it cannot be
// reached or does not answer within a few seconds.
bool ask_running_copy_to_show(const std::string& data_dir);

} // namespace velto::shell
