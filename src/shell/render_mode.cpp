/*
 * Decides whether this machine paints in software, cheapest check first: Mesa's
 * LIBGL_ALWAYS_SOFTWARE override, then whether any /dev/dri render node exists, then the GL
 * renderer name. That name comes from a throwaway surfaceless EGL context using GLES 2 and is
 * matched against known software rasterizer names. The EGL display and context are released before
 * gl_renderer returns.
 */
#include "render_mode.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <glob.h>
#include <string>
#include <string_view>

namespace velto::shell {

namespace {

// As Mesa reads LIBGL_ALWAYS_SOFTWARE: 1/true/yes/y switch software on.
bool mesa_told_software() {
    const char* value = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (!value) return false;
    std::string text(value);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Matched after lowercasing, so "TRUE" and "Yes" count, while "on" or "2" do not.
    return text == "1" || text == "true" || text == "yes" || text == "y";
}

bool has_render_node() {
    glob_t found{};
    const bool any =
        glob("/dev/dri/renderD*", GLOB_NOSORT, nullptr, &found) == 0 && found.gl_pathc > 0;
    // found starts zeroed, so freeing it is harmless even when glob matched nothing.
    globfree(&found);
    return any;
}

// The renderer GL reports on this machine, from a context of no window (empty
// when none could be made).
std::string gl_renderer() {
    // The surfaceless platform needs no display server, so this probe can run before GTK opens
    // one.
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) return {};
    EGLDisplay display =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return {};
    std::string renderer;
    if (epoxy_has_egl_extension(display, "EGL_KHR_no_config_context") &&
        epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context") &&
        eglBindAPI(EGL_OPENGL_ES_API)) {
        const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        EGLContext context =
            eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        if (context != EGL_NO_CONTEXT) {
            if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
                if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER)))
                    renderer = name;
                // The context is unbound first, because EGL only marks a context that is still
                // current for deletion.
                eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            }
            eglDestroyContext(display, context);
        }
    }
    eglTerminate(display);
    return renderer;
}

bool software_renderer(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Substring match on the lowercased name, so "Mesa Software Rasterizer" becomes "mesa software
    // rasterizer" and counts as software.
    for (std::string_view soft : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (name.find(soft) != std::string::npos) return true;
    return false;
}

} // namespace

bool renders_without_gpu() {
    // Short-circuits, so the costlier EGL probe runs only when a render node exists and Mesa was
    // not told to use software.
    if (mesa_told_software() || !has_render_node()) return true;
    // A renderer that cannot be told counts as a GPU: nothing changes then.
    return software_renderer(gl_renderer());
}

} // namespace velto::shell
