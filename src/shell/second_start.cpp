#include "second_start.hpp"

#include "lib/glib_ptr.hpp"

#include <cstdlib>
#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <optional>
#include <string_view>
#include <unistd.h>

namespace velto::shell {

namespace {

// A startup-notification id is printable ASCII ("launcher/Velto Panel/123-0-host_TIME456");
// a message is one, possibly empty, ended by a line feed.
constexpr std::size_t kMaxStartupIdBytes = 255;
constexpr std::size_t kMaxMessageBytes = kMaxStartupIdBytes + 1;
// A caller that has not said its piece by then is dropped (others are served
// meanwhile).
constexpr guint kReadLimitSeconds = 10;
// How long a second start waits for the running copy's answer.
constexpr guint kAnswerWaitSeconds = 5;
constexpr char kShown = '1';

std::string socket_path(const std::string& data_dir) {
    return data_dir + "/instance.socket";
}

bool is_startup_id(std::string_view text) {
    if (text.size() > kMaxStartupIdBytes) return false;
    for (const char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// The startup id of a message, or nothing when the message is not one.
std::optional<std::string> startup_id_of(std::string_view message) {
    if (message.empty() || message.back() != '\n') return std::nullopt;
    message.remove_suffix(1);
    if (!is_startup_id(message)) return std::nullopt;
    return std::string(message);
}

bool is_same_user(GSocket* socket) {
    g_error_ptr error;
    const g_object_ptr<GCredentials> peer(g_socket_get_credentials(socket, error.out()));
    if (!peer) return false;
    const uid_t uid = g_credentials_get_unix_user(peer.get(), nullptr);
    return uid != static_cast<uid_t>(-1) && uid == getuid();
}

// One second start's connection while the running copy reads its message.
struct Caller {
    g_object_ptr<GSocketConnection> connection;
    g_object_ptr<GCancellable> cancel{g_cancellable_new()};
    guint limit = 0;
    std::string message;
    char buffer[kMaxMessageBytes] = {};
    const SecondStartFn* on_start = nullptr;

    ~Caller() {
        if (limit) g_source_remove(limit);
    }
};

void read_more(Caller* caller);

// The message is complete: the main window comes to the front and the caller
// hears so; an ill-formed one changes nothing and hears nothing.
void answer(Caller* caller) {
    if (const auto id = startup_id_of(caller->message)) {
        (*caller->on_start)(*id);
        GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(caller->connection.get()));
        (void)g_output_stream_write(out, &kShown, 1, nullptr, nullptr);
    }
    delete caller; // closes the connection
}

void on_read(GObject* stream, GAsyncResult* result, gpointer data) {
    auto* caller = static_cast<Caller*>(data);
    const gssize got = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, nullptr);
    if (got <= 0) { // the end (a caller that said nothing more), a failure or the time limit
        if (got == 0)
            answer(caller);
        else
            delete caller;
        return;
    }
    caller->message.append(caller->buffer, static_cast<std::size_t>(got));
    if (caller->message.back() == '\n' || caller->message.size() >= kMaxMessageBytes)
        answer(caller);
    else
        read_more(caller);
}

void read_more(Caller* caller) {
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(caller->connection.get()));
    g_input_stream_read_async(in, caller->buffer, kMaxMessageBytes - caller->message.size(),
                              G_PRIORITY_DEFAULT, caller->cancel.get(), on_read, caller);
}

gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
    // Only the user's own programs: the folder is the user's alone, and the
    // peer is checked all the same.
    if (!is_same_user(g_socket_connection_get_socket(connection))) return TRUE;
    auto* caller = new Caller;
    caller->connection.reset(G_SOCKET_CONNECTION(g_object_ref(connection)));
    caller->on_start = static_cast<const SecondStartFn*>(data);
    caller->limit = g_timeout_add_seconds(
        kReadLimitSeconds,
        [](gpointer c) {
            auto* late = static_cast<Caller*>(c);
            late->limit = 0;
            g_cancellable_cancel(late->cancel.get()); // its read ends, and with it the caller
            return G_SOURCE_REMOVE;
        },
        caller);
    read_more(caller);
    return TRUE;
}

// The id the launcher gave this start, to be handed on: the X11 startup
// notification's, or a Wayland activation token.
std::string own_startup_id() {
    for (const char* name : {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"}) {
        const char* value = std::getenv(name);
        if (value && *value && is_startup_id(value)) return value;
    }
    return {};
}

} // namespace

bool listen_for_second_starts(const std::string& data_dir, SecondStartFn on_start) {
    const std::string path = socket_path(data_dir);
    // Left by an earlier run (or a restart of this one): nobody listens on it.
    (void)unlink(path.c_str());
    const g_object_ptr<GSocketAddress> address(g_unix_socket_address_new(path.c_str()));
    // Lives as long as the process, as does the socket it serves.
    GSocketService* service = g_socket_service_new();
    if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service), address.get(),
                                       G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, nullptr,
                                       nullptr, nullptr)) {
        g_object_unref(service);
        return false;
    }
    g_signal_connect(service, "incoming", G_CALLBACK(on_incoming),
                     new SecondStartFn(std::move(on_start)));
    g_socket_service_start(service);
    return true;
}

bool ask_running_copy_to_show(const std::string& data_dir) {
    const g_object_ptr<GSocket> socket(g_socket_new(G_SOCKET_FAMILY_UNIX, G_SOCKET_TYPE_STREAM,
                                                    G_SOCKET_PROTOCOL_DEFAULT, nullptr));
    if (!socket) return false;
    g_socket_set_timeout(socket.get(), kAnswerWaitSeconds);
    const g_object_ptr<GSocketAddress> address(
        g_unix_socket_address_new(socket_path(data_dir).c_str()));
    if (!g_socket_connect(socket.get(), address.get(), nullptr, nullptr)) return false;
    if (!is_same_user(socket.get())) return false;
    const std::string message = own_startup_id() + "\n";
    for (std::size_t sent = 0; sent < message.size();) {
        const gssize n = g_socket_send(socket.get(), message.data() + sent, message.size() - sent,
                                       nullptr, nullptr);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    char answer = 0;
    return g_socket_receive(socket.get(), &answer, 1, nullptr, nullptr) == 1 && answer == kShown;
}

} // namespace velto::shell
