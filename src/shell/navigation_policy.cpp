/*
 * Each web view's decide-policy signal is handled here. A navigation to the app's own origin goes
 * ahead, while any other navigation and every new-window request, even one to the app, is ignored.
 * Responses are left to WebKit's default.
 */
#include "navigation_policy.hpp"

#include "app_origin.hpp"
#include "opener.hpp"

namespace velto::shell {

namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && is_app_uri(uri)) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    webkit_policy_decision_ignore(decision);
    // Only a link click the user made is handed to the opener. A scripted navigation or redirect
    // to an outside address is simply dropped, and the opener's answer is discarded.
    const bool followed_link =
        webkit_navigation_action_is_user_gesture(action) &&
        webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    if (followed_link && uri && !is_app_uri(uri)) open_url(uri, [](const CommandResult&) {});
    return TRUE;
}

} // namespace

void install_navigation_policy(WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

} // namespace velto::shell
