#include "bridge.hpp"

#include "app_origin.hpp"
#include "lib/permissions.hpp"

#include <atomic>
#include <memory>
#include <string>

namespace velto::shell {

namespace {

constexpr const char* kHandlerName = "velto";

// One pending page call. Replies may come from any thread; they are delivered
// on the main thread, exactly once.
class PendingReply {
  public:
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)),
          context_(JSC_CONTEXT(g_object_ref(context))) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply() {
        // WebKit objects belong to the main thread; release them there.
        WebKitScriptMessageReply* reply = reply_;
        JSCContext* context = context_;
        post_to_main([reply, context] {
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        });
    }

    void send(CommandResult result) {
        if (sent_.exchange(true)) return;
        Json envelope = result.ok ? Json{{"ok", true}, {"value", std::move(result.value)}}
                                  : Json{{"ok", false}, {"error", std::move(result.error)}};
        std::string text = envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
        // The queued job holds references of its own: the last ReplyFn copy may
        // be dropped on the main thread (releasing ours at once) before it runs.
        WebKitScriptMessageReply* reply = webkit_script_message_reply_ref(reply_);
        JSCContext* context = JSC_CONTEXT(g_object_ref(context_));
        post_to_main([reply, context, text = std::move(text)] {
            JSCValue* value = jsc_value_new_from_json(context, text.c_str());
            webkit_script_message_reply_return_value(reply, value);
            g_object_unref(value);
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        });
    }

  private:
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
    std::atomic<bool> sent_{false};
};

ReplyFn make_reply_fn(WebKitScriptMessageReply* reply, JSCContext* context) {
    auto pending = std::make_shared<PendingReply>(reply, context);
    return [pending](CommandResult result) { pending->send(std::move(result)); };
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer user_data) {
    auto* view = static_cast<WebKitWebView*>(user_data);
    ShellWindow* window = find_window(view);
    const char* uri = webkit_web_view_get_uri(view);
    if (!window || !uri || !is_app_uri(uri)) {
        webkit_script_message_reply_return_error_message(reply,
                                                         "calls are refused outside the app");
        return TRUE;
    }

    char* raw = jsc_value_to_string(value);
    Json message = Json::parse(raw ? raw : "", nullptr, false);
    g_free(raw);
    if (!message.is_object() || !message.contains("name") || !message["name"].is_string()) {
        webkit_script_message_reply_return_error_message(reply, "malformed call");
        return TRUE;
    }
    std::string kind = message.value("kind", "");
    std::string name = message["name"].get<std::string>();
    Json args = message.contains("args") ? message["args"] : Json::object();

    ReplyFn respond = make_reply_fn(reply, jsc_value_get_context(value));
    if (kind == "invoke") {
        InvokeMessage call{std::move(name), std::move(args), window->label, std::move(respond)};
        the_shell().command_handler(std::move(call));
    } else if (kind == "op") {
        run_op(OpCall{std::move(name), window->label, window, std::move(args), std::move(respond)},
               origin_of(uri));
    } else {
        respond(CommandResult::failure("malformed call"));
    }
    return TRUE;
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
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void install_bridge(ShellWindow& window) {
    webkit_user_content_manager_register_script_message_handler_with_reply(window.content,
                                                                           kHandlerName, nullptr);
    g_signal_connect(window.content, "script-message-with-reply-received::velto",
                     G_CALLBACK(on_script_message), window.view);
}

void run_op(OpCall&& call, const std::string& origin) {
    Shell& shell = the_shell();
    const bool test_op = VELTO_AUTOMATION && call.name.starts_with("e2e:");
    if (!test_op) {
        const PermissionSet& granted =
            shell.app.permissions ? *shell.app.permissions : granted_permissions();
        if (auto refusal = check_permission(granted, call.name, call.label, origin)) {
            call.reply(CommandResult::failure(*refusal));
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

void invoke_handler_entry(InvokeMessage&& message) {
    std::string name = message.command;
    ReplyFn reply = message.reply;
    if (!dispatch_command(std::move(message), *the_shell().dispatch))
        reply(CommandResult::failure(command_not_found_text(name)));
}

} // namespace velto::shell
