// Desktop notifications over the freedesktop notification service (D-Bus,
// asynchronous through GIO). Linux has no per-application permission: it counts
// as granted whenever a notification service answers.
#include "lib/config.hpp"
#include "ops.hpp"
#include "page_scripts.hpp"
#include "shell.hpp"

#include <gio/gio.h>

namespace velto::shell {

namespace {

constexpr const char* kBusName = "org.freedesktop.Notifications";
constexpr const char* kObjectPath = "/org/freedesktop/Notifications";
constexpr int kCallTimeoutMs = 5000;

// Calls one method of the notification service; `done` gets the reply or null.
void call_service(const char* method, GVariant* parameters, const GVariantType* reply_type,
                  std::function<void(GVariant*, const char* error)> done) {
    struct Pending {
        const char* method;
        GVariant* parameters;
        const GVariantType* reply_type;
        std::function<void(GVariant*, const char*)> done;
    };
    auto* pending = new Pending{method, parameters ? g_variant_ref_sink(parameters) : nullptr,
                                reply_type, std::move(done)};
    g_bus_get(
        G_BUS_TYPE_SESSION, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            auto* p = static_cast<Pending*>(data);
            GError* error = nullptr;
            GDBusConnection* bus = g_bus_get_finish(result, &error);
            if (!bus) {
                p->done(nullptr, error ? error->message : "no session bus");
                g_clear_error(&error);
                if (p->parameters) g_variant_unref(p->parameters);
                delete p;
                return;
            }
            g_dbus_connection_call(
                bus, kBusName, kObjectPath, kBusName, p->method, p->parameters, p->reply_type,
                G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
                [](GObject* source, GAsyncResult* res, gpointer inner) {
                    auto* q = static_cast<Pending*>(inner);
                    GError* call_error = nullptr;
                    GVariant* reply =
                        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &call_error);
                    q->done(reply, call_error ? call_error->message : nullptr);
                    if (reply) g_variant_unref(reply);
                    g_clear_error(&call_error);
                    if (q->parameters) g_variant_unref(q->parameters);
                    delete q;
                },
                p);
            g_object_unref(bus);
        },
        pending);
}

void service_reachable(std::function<void(bool)> done) {
    call_service(
        "GetServerInformation", nullptr, G_VARIANT_TYPE("(ssss)"),
        [done = std::move(done)](GVariant* reply, const char*) { done(reply != nullptr); });
}

void install(OpTable& ops) {
    ops["notification:is_permission_granted"] = [](OpCall&& call) {
        service_reachable([reply = std::move(call.reply)](bool reachable) {
            reply(CommandResult::success(reachable));
        });
    };
    ops["notification:request_permission"] = [](OpCall&& call) {
        service_reachable([reply = std::move(call.reply)](bool reachable) {
            reply(CommandResult::success(reachable ? "granted" : "denied"));
        });
    };
    ops["notification:notify"] = [](OpCall&& call) {
        const std::string app_name(PRODUCT_NAME);
        const std::string desktop_entry(IDENTIFIER);
        GVariantBuilder hints;
        g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                              g_variant_new_string(desktop_entry.c_str()));
        GVariant* parameters = g_variant_new(
            "(susss@asa{sv}i)", app_name.c_str(), 0u, desktop_entry.c_str(),
            string_arg(call.args, "title").c_str(), string_arg(call.args, "body").c_str(),
            g_variant_new_strv(nullptr, 0), &hints, -1);
        call_service("Notify", parameters, G_VARIANT_TYPE("(u)"),
                     [reply = std::move(call.reply)](GVariant* answer, const char* error) {
                         if (answer)
                             reply(CommandResult::success(nullptr));
                         else
                             reply(CommandResult::failure(error ? error : "notification failed"));
                     });
    };
}

} // namespace

ShellPlugin notifications_plugin() {
    return {"notification", page_scripts::notifications, install};
}

} // namespace velto::shell
