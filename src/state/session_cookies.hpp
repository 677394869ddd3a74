#pragma once
// The session cookies as we send them and take them in. The record lives in
// AppState::cookies; lock order is cookies, then remember_me.
#include "http/http_client.hpp"
#include "state/app_state.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace velto {

// The Cookie header value for the record: device part first, then session,
// joined by "; "; nullopt when both are absent. The caller holds the lock.
std::optional<std::string> build_cookie_header(const CookieState& cookies);

// build_cookie_header of the state's record, under its lock.
std::optional<std::string> session_cookie_header(AppState& state);

// Applies one Set-Cookie value to the record; true when it assigned one of
// our two cookies. Values with bytes outside visible ASCII and tab, or
// without "=", are skipped.
bool apply_set_cookie(CookieState& cookies, std::string_view set_cookie);

// Takes in the Set-Cookie headers of an answer's head, in order, when the
// answer came from the service itself: the origin of its final URL and of
// every redirect on the way to it equals that of `service_url`. Anything else
// may not set or clear the session. When one of our cookies was assigned, rewrites session.json
// (remember-me on) or deletes it (off), keeping the cookies lock for the file
// work. Never fails. Every command that takes in cookies goes through here.
void capture_set_cookies(AppState& state, const std::string& service_url, const HttpResponse& head);

// Adds the Cookie header of the state's record to `request`, if there is one.
void send_session_cookies(AppState& state, HttpRequest& request);

// A request to the API in the session: it carries the stored cookies, and
// takes in the answer's as soon as its head is there (capture_set_cookies),
// whatever the status and whether or not the body then arrives. Sets
// request.on_head; `state` must outlive the request.
void send_in_session(AppState& state, HttpRequest& request);

} // namespace velto
