// Desktop notifications over the freedesktop notification service (D-Bus,
// asynchronous through GIO). Linux has no per-application permission: it counts
// as granted whenever a notification service answers.
#include "lib/config.hpp"
#include "lib/glib_ptr.hpp"
#include "lib/text_clip.hpp"
#include "ops.hpp"
#include "shell.hpp"

#include <gio/gio.h>
#include <memory>
#include <string>
#include <vector>

namespace velto::shell {

namespace {

constexpr const char* kBusName = "org.freedesktop.Notifications";
constexpr const char* kObjectPath = "/org/freedesktop/Notifications";
constexpr int kCallTimeoutMs = 5000;
// The same bounds as the message dialogs: a notice shows a few lines, and an
// oversized message would make the bus drop the connection.
constexpr std::size_t kMaxTitleBytes = 200;
constexpr std::size_t kMaxBodyBytes = 2000;
constexpr std::size_t kMaxBodyLines = 25;

using Done = std::function<void(GDBusConnection*, const char* error)>;

// The program's own connection to the session bus, not GIO's shared one: when
// the shared one closes (the bus ends, or drops us for a message it refuses)
// GIO ends the whole process. This one only closes; the next call opens a new
// one. Main thread only.
struct Bus {
    g_object_ptr<GDBusConnection> connection;
    bool connecting = false;
    std::vector<Done> waiting;
};

Bus& bus() {
    static Bus state;
    return state;
}

void on_closed(GDBusConnection* connection, gboolean, GError*, gpointer) {
    if (bus().connection.get() == connection) bus().connection.reset();
}

void finish_connecting(GDBusConnection* connection, const char* error) {
    Bus& state = bus();
    state.connecting = false;
    state.connection.reset(connection);
    std::vector<Done> waiting = std::move(state.waiting);
    state.waiting.clear();
    for (Done& next : waiting)
        next(connection, error);
}

void on_address_found(GObject*, GAsyncResult* result, gpointer) {
    g_error_ptr error;
    const g_string_ptr address(
        static_cast<gchar*>(g_task_propagate_pointer(G_TASK(result), error.out())));
    if (!address) {
        finish_connecting(nullptr, error.message_or("no session bus"));
        return;
    }
    g_dbus_connection_new_for_address(
        address.get(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr,
        [](GObject*, GAsyncResult* connected, gpointer) {
            g_error_ptr connect_error;
            GDBusConnection* connection =
                g_dbus_connection_new_for_address_finish(connected, connect_error.out());
            if (connection) {
                g_dbus_connection_set_exit_on_close(connection, FALSE);
                g_signal_connect(connection, "closed", G_CALLBACK(on_closed), nullptr);
            }
            finish_connecting(connection,
                              connection ? nullptr : connect_error.message_or("no session bus"));
        },
        nullptr);
}

void with_connection(Done done) {
    Bus& state = bus();
    if (state.connection && !g_dbus_connection_is_closed(state.connection.get())) {
        done(state.connection.get(), nullptr);
        return;
    }
    state.waiting.push_back(std::move(done));
    if (state.connecting) return;
    state.connecting = true;
    // Finding the session bus may start a bus of its own (dbus-launch) and
    // wait for it: done off the main thread, so the windows never stall.
    const g_object_ptr<GTask> task(g_task_new(nullptr, nullptr, on_address_found, nullptr));
    g_task_run_in_thread(task.get(), [](GTask* found, gpointer, gpointer, GCancellable*) {
        GError* error = nullptr;
        if (gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error))
            g_task_return_pointer(found, address, g_free);
        else
            g_task_return_error(found, error);
    });
}

// Calls one method of the notification service; `done` gets the reply or null.
void call_service(const char* method, GVariant* parameters, const GVariantType* reply_type,
                  std::function<void(GVariant*, const char* error)> done) {
    // Shared: the callback must be copyable, and the parameters are released
    // whether or not a connection comes.
    std::shared_ptr<GVariant> held(parameters ? g_variant_ref_sink(parameters) : nullptr,
                                   GVariantUnref{});
    with_connection([method, held = std::move(held), reply_type,
                     done = std::move(done)](GDBusConnection* connection, const char* error) {
        if (!connection) {
            done(nullptr, error ? error : "no session bus");
            return;
        }
        using Reply = std::function<void(GVariant*, const char*)>;
        auto pending = std::make_unique<Reply>(done);
        g_dbus_connection_call(
            connection, kBusName, kObjectPath, kBusName, method, held.get(), reply_type,
            G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
            [](GObject* source, GAsyncResult* res, gpointer inner) {
                const std::unique_ptr<Reply> reply_fn(static_cast<Reply*>(inner));
                g_error_ptr call_error;
                const g_variant_ptr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source),
                                                                        res, call_error.out()));
                (*reply_fn)(reply.get(), call_error.message_or(nullptr));
            },
            pending.release());
    });
}

void service_reachable(std::function<void(bool)> done) {
    call_service(
        "GetServerInformation", nullptr, G_VARIANT_TYPE("(ssss)"),
        [done = std::move(done)](GVariant* reply, const char*) { done(reply != nullptr); });
}

// Text fit for a D-Bus string: well-formed UTF-8.
std::string well_formed(std::string text) {
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
    const g_string_ptr valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
    return valid.get();
}

// Whether the service reads the body as markup; asked before each notice, as
// another service may have taken the name since.
void reads_body_markup(std::function<void(bool)> done) {
    call_service("GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
                 [done = std::move(done)](GVariant* reply, const char*) {
                     bool markup = false;
                     if (reply) {
                         GVariantIter* names = nullptr;
                         g_variant_get(reply, "(as)", &names);
                         const gchar* name = nullptr;
                         while (g_variant_iter_next(names, "&s", &name))
                             markup = markup || g_strcmp0(name, "body-markup") == 0;
                         g_variant_iter_free(names);
                     }
                     done(markup);
                 });
}

} // namespace

void install_notification_ops(OpTable& ops) {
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
        // Notices carry the service's texts: shown as plain text, even by a
        // notification service that reads markup.
        std::string title = well_formed(clip_utf8(string_arg(call.args, "title"), kMaxTitleBytes));
        std::string body = well_formed(
            clip_for_display(string_arg(call.args, "body"), kMaxBodyBytes, kMaxBodyLines));
        reads_body_markup([title = std::move(title), body = std::move(body),
                           reply = std::move(call.reply)](bool markup) mutable {
            const std::string app_name(PRODUCT_NAME);
            const std::string desktop_entry(IDENTIFIER);
            GVariantBuilder hints;
            g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
            g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                                  g_variant_new_string(desktop_entry.c_str()));
            const std::string shown_body = markup ? escape_markup(body) : body;
            GVariant* parameters = g_variant_new(
                "(susss@asa{sv}i)", app_name.c_str(), 0u, desktop_entry.c_str(), title.c_str(),
                shown_body.c_str(), g_variant_new_strv(nullptr, 0), &hints, -1);
            call_service("Notify", parameters, G_VARIANT_TYPE("(u)"),
                         [reply = std::move(reply)](GVariant* answer, const char* error) {
                             if (answer)
                                 reply(CommandResult::success(nullptr));
                             else
                                 reply(
                                     CommandResult::failure(error ? error : "notification failed"));
                         });
        });
    };
}

} // namespace velto::shell
