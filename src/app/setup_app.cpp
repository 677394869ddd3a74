#include "app/setup_app.hpp"

#include "http/http_client.hpp"
#include "state/session_file.hpp"

namespace velto {

Result<std::shared_ptr<AppState>> prepare_app_state(AppHandle app, std::filesystem::path data_dir) {
    // A missing, unreadable or damaged file only means that there is no session.
    CookieState cookies = read_session_file(data_dir);

    auto client = HttpClient::create();
    if (!client) return Failure{"build http client: " + client.error()};

    auto state = std::make_shared<AppState>();
    state->app = std::move(app);
    state->data_dir = std::move(data_dir);
    state->client = std::move(*client);
    state->cookies.set(std::move(cookies));
    state->remember_me.set(true); // every start; the choice is not stored here
    return state;
}

} // namespace velto
