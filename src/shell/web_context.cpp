/*
 * Builds the web context every window shares, storing website data and caches under a webkit
 * folder of the given data and cache directories, with the app scheme registered and, in an
 * automation build, automation enabled when asked; the caller receives the new context.
 */
#include "web_context.hpp"

#include "app_scheme.hpp"
#include "automation.hpp"
#include "lib/glib_ptr.hpp"

namespace velto::shell {

WebKitWebContext* create_web_context(const std::string& data_dir, const std::string& cache_dir,
                                     [[maybe_unused]] bool automation) {
    const std::string storage = data_dir + "/webkit";
    const std::string cache = cache_dir + "/webkit";
    // This pointer drops only this function's reference at return; the context holds the manager
    // itself.
    const g_object_ptr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
        "base-data-directory", storage.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data.get());
    // One app, a few pages from memory: no need for a large page cache.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    register_app_scheme(context);
#if VELTO_AUTOMATION
    // In a shipped build this is compiled out, so the flag goes unused.
    if (automation) enable_automation(context);
#endif
    return context;
}

} // namespace velto::shell
