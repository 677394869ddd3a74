/*
 * Turns off WebKit's DMA-BUF renderer when the session looks like X11 and the NVIDIA driver's
 * /proc entry exists.
 */
#include "render_guard.hpp"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace velto::shell {

namespace {

bool env_set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

bool running_on_x11() {
    // This is a prefix match, so "x11,wayland" counts as X11 but "wayland,x11" does not.
    if (const char* backend = std::getenv("GDK_BACKEND"); backend && *backend)
        return std::strncmp(backend, "x11", 3) == 0;
    return env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY");
}

} // namespace

void guard_dmabuf_renderer() {
    if (running_on_x11() && access("/proc/driver/nvidia", F_OK) == 0)
        setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0); // the user's own choice wins
}

} // namespace velto::shell
