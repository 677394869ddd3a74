// Minimal GTK + WebKitGTK program: one window, one web view, the embedded page
// served from a custom scheme, a message handler that answers every call at
// once with `false`. Automation is on so the benchmark can drive it like the
// test build of the real program. With the argument "blank" it shows a blank
// page in the default theme's background colour instead of the app's page:
// the least any page costs. It paints the way the real program would on this
// machine (without compositing where there is no GPU): a floor in another mode
// weighs another set of buffers.
#include "lib/assets.hpp"
#include "shell/render_mode.hpp"

#include <cstdio>
#include <string>
#include <string_view>
#include <webkit2/webkit2.h>

namespace {

WebKitWebView* main_view = nullptr;

// Empty, but coloured: its first frame differs from the view's white on screen.
constexpr std::string_view kBlankPage =
    R"(<!doctype html><html style="background:#0b1d3a"><head><meta charset="utf-8">)"
    R"(<title>blank</title></head><body></body></html>)";

constexpr const char* kStub = R"js(
(() => {
  const call = (name, args) =>
    window.webkit.messageHandlers.floor.postMessage(JSON.stringify({ name, args }))
      .then((r) => (r.ok ? r.value : Promise.reject(r.error)));
  window.__VELTO_IPC__ = { invoke: call, op: call, listen: async () => () => {}, dispatch() {} };
})();
)js";

void finish(WebKitURISchemeRequest* request, std::string_view body, const std::string& type) {
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

void on_request(WebKitURISchemeRequest* request, gpointer) {
    const velto::AssetTable& table = velto::embedded_assets();
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path == "/blank.html") {
        finish(request, kBlankPage, "text/html");
        return;
    }
    if (path.empty() || path == "/") path = "/index.html";
    velto::AssetBytes body = table.get(path);
    if (!body) {
        path = "/index.html";
        body = table.get(path);
    }
    finish(request, std::string_view(reinterpret_cast<const char*>(body->data()), body->size()),
           std::string(velto::content_type_for(path)));
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer) {
    JSCValue* answer =
        jsc_value_new_from_json(jsc_value_get_context(value), R"({"ok":true,"value":false})");
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer) {
    return main_view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "velto-shell-floor");
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), nullptr);
}

} // namespace

int main(int argc, char** argv) {
    const bool blank = argc > 1 && std::string_view(argv[1]) == "blank";
    gtk_init(nullptr, nullptr);
    std::string home = g_get_home_dir();
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", (home + "/floor/data").c_str(), "base-cache-directory",
        (home + "/floor/cache").c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    webkit_web_context_register_uri_scheme(context, "floor", on_request, nullptr, nullptr);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "floor",
                                                                           nullptr);
    g_signal_connect(content, "script-message-with-reply-received::floor", G_CALLBACK(on_message),
                     nullptr);
    WebKitUserScript* stub =
        webkit_user_script_new(kStub, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, stub);

    WebKitSettings* settings = webkit_settings_new();
    if (velto::shell::renders_without_gpu())
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    main_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                             "user-content-manager", content, "settings", settings,
                                             "is-controlled-by-automation", TRUE, nullptr));
    g_object_unref(settings);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(main_view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(main_view,
                             blank ? "floor://app/blank.html" : "floor://app/index.html");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
