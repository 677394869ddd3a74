#include "bridge.hpp"

#include "app_origin.hpp"
#include "fatal.hpp"
#include "lib/bridge_message.hpp"
#include "lib/glib_ptr.hpp"
#include "lib/permissions.hpp"
#include "ops.hpp"
#include "page_scripts.hpp"

#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

namespace velto::shell {

namespace {

constexpr const char* kHandlerName = "velto";
// Stands in ipc.js for the window's secret.
constexpr std::string_view kSecretSlot = "@VELTO_BRIDGE_SECRET@";

// The reply envelope as the page script parses it: {"ok":true,"value":…} or
// {"ok":false,"error":"…"}. A record keeps its declared key order.
std::string envelope_text(const CommandResult& result) {
    const auto text_of = [](const auto& json) {
        return json.dump(-1, ' ', false, Json::error_handler_t::replace);
    };
    if (!result.ok) return R"({"ok":false,"error":)" + text_of(Json(result.error)) + "}";
    return R"({"ok":true,"value":)" +
           (result.record ? text_of(*result.record) : text_of(result.value)) + "}";
}

// One pending page call. Replies may come from any thread; they are delivered
// on the main thread, exactly once.
class PendingReply {
  public:
    explicit PendingReply(WebKitScriptMessageReply* reply)
        : reply_(webkit_script_message_reply_ref(reply)) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply() {
        // WebKit objects belong to the main thread; release them there.
        WebKitScriptMessageReply* reply = reply_;
        post_to_main([reply] { webkit_script_message_reply_unref(reply); });
    }

    void send(const CommandResult& result) {
        if (sent_.exchange(true)) return;
        // The page gets the envelope as text and parses it itself: turned into
        // a JavaScript object here, the reply's objects would lose their key
        // order on the way.
        //
        // It travels as the reply's message text, the one form of reply that
        // needs no JavaScript value in this process. A value needs a script
        // context: WebKit's own (the message's) is released on WebKit's
        // schedule, so holding it past the handler ends a VM WebKit already let
        // go of; one of our own brings a second VM onto the main thread, whose
        // string table WebKit's serialiser then mixes up with its own (heap
        // corruption, seen as crashes in WTF::AtomStringImpl). Text crosses to
        // the page untouched; the page script tells an envelope from WebKit's
        // own failure texts by its opening.
        std::string text = envelope_text(result);
        // The queued job holds a reference of its own: the last ReplyFn copy may
        // be dropped on the main thread (releasing ours at once) before it runs.
        WebKitScriptMessageReply* reply = webkit_script_message_reply_ref(reply_);
        post_to_main([reply, text = std::move(text)] {
            webkit_script_message_reply_return_error_message(reply, text.c_str());
            webkit_script_message_reply_unref(reply);
        });
    }

  private:
    WebKitScriptMessageReply* reply_;
    std::atomic<bool> sent_{false};
};

ReplyFn make_reply_fn(WebKitScriptMessageReply* reply) {
    auto pending = std::make_shared<PendingReply>(reply);
    return [pending](const CommandResult& result) { pending->send(result); };
}

void refuse(WebKitScriptMessageReply* reply, std::string_view text) {
    webkit_script_message_reply_return_error_message(reply, std::string(text).c_str());
}

// What a window's message handler knows: its view and its secret.
struct Endpoint {
    WebKitWebView* view;
    std::string secret;
};

// A program command goes to the dispatcher; a name that is not a command is
// answered "Command … not found".
void dispatch_now(InvokeMessage&& message) {
    std::string name = message.command;
    ReplyFn reply = message.reply;
    if (!dispatch_command(std::move(message), *the_shell().dispatch))
        reply(CommandResult::failure(command_not_found_text(name)));
}

// A test build may hold a command's call back for a while first.
void dispatch_invoke(InvokeMessage&& message) {
    if (const unsigned hold_ms = take_invoke_hold_ms(message.command)) {
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, hold_ms,
            [](gpointer data) -> gboolean {
                auto* held = static_cast<InvokeMessage*>(data);
                const std::string name = held->command;
                ReplyFn reply = held->reply;
                // As a call answered at once: a failure is the caller's answer.
                try {
                    dispatch_now(std::move(*held));
                } catch (const std::exception& e) {
                    reply(CommandResult::failure(name + " failed: " + e.what()));
                } catch (...) {
                    reply(CommandResult::failure(name + " failed"));
                }
                return G_SOURCE_REMOVE;
            },
            new InvokeMessage(std::move(message)),
            [](gpointer data) { delete static_cast<InvokeMessage*>(data); });
        return;
    }
    dispatch_now(std::move(message));
}

void handle_message(const Endpoint& endpoint, ShellWindow& window, const std::string& uri,
                    JSCValue* value, WebKitScriptMessageReply* reply) {
    if (!jsc_value_is_string(value)) {
        refuse(reply, kMalformedCallText);
        return;
    }
    const g_string_ptr raw(jsc_value_to_string(value));
    auto read = read_bridge_message(raw ? raw.get() : "", endpoint.secret);
    if (!read) {
        refuse(reply, read.error());
        return;
    }
    auto& call = *read;
    ReplyFn respond = make_reply_fn(reply);
    try {
        if (call.kind == BridgeKind::invoke) {
            InvokeMessage message{call.name, std::move(call.args), window.label, respond};
            dispatch_invoke(std::move(message));
        } else {
            run_op(OpCall{call.name, window.label, &window, std::move(call.args), respond},
                   origin_of(uri));
        }
    } catch (const std::exception& e) {
        respond(CommandResult::failure(call.name + " failed: " + e.what()));
    } catch (...) {
        respond(CommandResult::failure(call.name + " failed"));
    }
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer user_data) {
    // An exception leaving a GLib callback ends the program: none may.
    try {
        const auto& endpoint = *static_cast<const Endpoint*>(user_data);
        ShellWindow* window = find_window(endpoint.view);
        const char* uri = webkit_web_view_get_uri(endpoint.view);
        if (!window || !uri || !is_app_uri(uri)) {
            refuse(reply, kRefusedCallText);
            return TRUE;
        }
        handle_message(endpoint, *window, uri, value, reply);
    } catch (...) {
        // Reading the message failed (memory): the call was not handed on.
        refuse(reply, kMalformedCallText);
    }
    return TRUE;
}

// The shell's page scripts as one document-start script of the top frame only,
// the bridge's own first, carrying the window's secret.
std::string page_script_source(const std::string& secret) {
    std::string source;
    for (std::string_view script : the_shell().page_scripts) {
        if (script.data() == page_scripts::ipc.data()) {
            const std::size_t slot = script.find(kSecretSlot);
            if (slot == std::string_view::npos) fatal_stop("the bridge script has no secret slot");
            source.append(script.substr(0, slot));
            source.append(secret);
            source.append(script.substr(slot + kSecretSlot.size()));
        } else {
            source.append(script);
        }
        source += '\n';
    }
    return source;
}

} // namespace

void post_to_main(std::function<void()> work) {
    if (on_main_thread()) {
        work();
        return;
    }
    auto* job = new std::function<void()>(std::move(work));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            try {
                (*static_cast<std::function<void()>*>(data))();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "velto: a main-thread job failed: %s\n", e.what());
            } catch (...) {
                std::fprintf(stderr, "velto: a main-thread job failed\n");
            }
            return G_SOURCE_REMOVE;
        },
        job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void install_bridge(ShellWindow& window) {
    // One secret per window, for its life: the top frame's page script holds
    // it in a closure and sends it with every message; frames inside the page
    // get no page script, so they cannot.
    auto* endpoint = new Endpoint{window.view, new_bridge_secret()};
    if (endpoint->secret.empty()) fatal_stop("Failed to setup app: no secure random source");
    const std::string source = page_script_source(endpoint->secret);
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(window.content.get(), script);
    webkit_user_script_unref(script);

    webkit_user_content_manager_register_script_message_handler_with_reply(window.content.get(),
                                                                           kHandlerName, nullptr);
    g_signal_connect_data(
        window.content.get(), "script-message-with-reply-received::velto",
        G_CALLBACK(on_script_message), endpoint,
        [](gpointer data, GClosure*) { delete static_cast<Endpoint*>(data); }, GConnectFlags{});
}

void run_op(OpCall&& call, const std::string& origin) {
    Shell& shell = the_shell();
    const bool test_op = VELTO_AUTOMATION && call.name.starts_with("e2e:");
    if (!test_op) {
        const PermissionSet& granted =
            shell.app.permissions ? *shell.app.permissions : granted_permissions();
        if (auto allowed = check_permission(granted, call.name, call.label, origin); !allowed) {
            call.reply(CommandResult::failure(allowed.error()));
            return;
        }
    }
    auto handler = shell.ops.find(call.name);
    if (handler == shell.ops.end()) {
        call.reply(CommandResult::failure(call.name + " is not supported"));
        return;
    }
    handler->second(std::move(call));
}

} // namespace velto::shell
