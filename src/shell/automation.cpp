/*
 * Turns on WebKit automation for a web context and answers each automation session. It names the
 * program to the driver by its package name and version, and hands the driver browsing contexts:
 * the main window first, then new numbered windows.
 */
#include "automation.hpp"

#include "lib/config.hpp"
#include "shell.hpp"
#include "window.hpp"

#include <cstdio>
#include <string>

namespace velto::shell {

namespace {

// The driver asks for a browsing context when its session starts: it gets the
// main window; later requests (new windows) get windows of their own.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer) {
    // These are process-wide, not per session: once the main window's view has been handed out,
    // every later request in any session opens a new window.
    static bool main_handed_out = false;
    static int opened = 0;
    if (!main_handed_out) {
        if (ShellWindow* main = find_window("main")) {
            main_handed_out = true;
            return main->view;
        }
    }
    WindowSpec spec;
    // Labels count up from 1 and are never reused, so the second new window is "webdriver-2".
    spec.label = "webdriver-" + std::to_string(++opened);
    spec.page = "index.html";
    spec.title = "Velto Panel";
    auto window = create_window(spec);
    return window ? (*window)->view : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(PACKAGE_NAME).c_str());
    unsigned major = 0, minor = 0, micro = 0;
    // Any part sscanf cannot read keeps its 0, so a VERSION of "2.1" is reported as 2.1.0.
    std::sscanf(std::string(VERSION).c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, static_cast<guint64>(major),
                                        static_cast<guint64>(minor), static_cast<guint64>(micro));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), nullptr);
}

} // namespace

void enable_automation(WebKitWebContext* context) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
}

} // namespace velto::shell
