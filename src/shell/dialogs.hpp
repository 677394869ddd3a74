#pragma once
// The shell's own file chooser for the pages' <input type=file>, and the
// folders the user has chosen in a file dialog.
#include "lib/invoke.hpp"

#include <functional>
#include <gtk/gtk.h>
#include <string>
#include <vector>
#include <webkit2/webkit2.h>

namespace velto::shell {

// Shows the shell's chooser, with the program's own texts, whenever the page
// of `view` asks for files.
void install_file_chooser(WebKitWebView* view);

// The chooser a page's <input type=file> gets; `done` receives the paths
// chosen, none when cancelled. `filter` may be null.
void choose_files_for_page(GtkWindow* parent, bool multiple, GtkFileFilter* filter,
                           std::function<void(const std::vector<std::string>&)> done);

// An answer of a file dialog (a path, a list of paths, or null): the folders it
// names count as chosen by the user from now on, so a save dialog may start in
// one of them again. `directories`: the paths are folders themselves.
void remember_chosen(const Json& answer, bool directories);

} // namespace velto::shell
