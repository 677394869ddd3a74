/*
 * Unsets both WebKit inspector-server variables in this process's environment unless automation is
 * set.
 */
#include "inspector_guard.hpp"

#include <cstdlib>
#include <initializer_list>

namespace velto::shell {

void refuse_remote_inspector(bool automation) {
    if (automation) return;
    for (const char* name : {"WEBKIT_INSPECTOR_SERVER", "WEBKIT_INSPECTOR_HTTP_SERVER"})
        unsetenv(name);
}

} // namespace velto::shell
