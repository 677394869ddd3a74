// The updater's operations. updater:check asks the update endpoint and keeps
// the offer it found; updater:download_and_install fetches that offer, verifies
// it against the compiled-in key and only then replaces the program file, and
// only with a package signed as this program, for this platform, in a newer
// version. Failures the page shows a user are Turkish; argument errors keep
// the shell's own form. The page never names what is downloaded. Network and
// file work run on the task pool; the download's events go to the calling
// page only.
#include "update/updater.hpp"

#include "bridge.hpp"
#include "events.hpp"
#include "http/http_client.hpp"
#include "lib/task_executor.hpp"
#include "ops.hpp"
#include "process_control.hpp"
#include "shell.hpp"

#include <mutex>
#include <sys/utsname.h>

namespace velto::shell {

namespace {

constexpr const char* kDownloadEvent = "updater://download";
constexpr std::chrono::milliseconds kDefaultCheckTimeout{30000};
constexpr std::string_view kTarget = "linux";

struct UpdaterState {
    std::mutex mutex;
    std::optional<update::Offer> offer; // from the last check
    std::shared_ptr<HttpClient> client;
};

UpdaterState& updater_state() {
    static auto* state = new UpdaterState; // used by workers until the process ends
    return *state;
}

Result<std::shared_ptr<HttpClient>> updater_client() {
    UpdaterState& state = updater_state();
    std::lock_guard lock(state.mutex);
    if (!state.client) {
        auto created = HttpClient::create();
        if (!created) return created;
        state.client = std::move(*created);
    }
    return state.client;
}

std::string machine() {
    utsname name{};
    return uname(&name) == 0 ? name.machine : "x86_64";
}

// The test build trusts the key pair made in its build folder, so the
// end-to-end tests can sign packages; the shipped program only the configured one.
std::string_view trusted_key() {
#if VELTO_AUTOMATION
    return VELTO_UPDATE_TEST_PUBKEY;
#else
    return the_shell().app.updater.pubkey;
#endif
}

void check(OpCall&& call) {
    std::chrono::milliseconds timeout = kDefaultCheckTimeout;
    if (call.args.contains("timeout")) {
        const Json& t = call.args["timeout"];
        if (!t.is_number() || t.get<double>() <= 0 || t.get<double>() > 3'600'000) {
            call.reply(CommandResult::failure("updater:check needs a timeout in milliseconds"));
            return;
        }
        timeout = std::chrono::milliseconds(static_cast<long long>(t.get<double>()));
    }
    const AppContext& app = the_shell().app;
    if (app.updater.endpoints.empty()) {
        call.reply(CommandResult::failure("güncelleme adresi yapılandırılmamış"));
        return;
    }
    const std::string version(app.product.version);
    const std::string endpoint =
        update::endpoint_url(app.updater.endpoints.front(), kTarget, machine(), version);
    task_executor().submit([endpoint, version, timeout, reply = std::move(call.reply)] {
        auto client = updater_client();
        if (!client) {
            reply(CommandResult::failure(client.error()));
            return;
        }
        update::CheckOutcome outcome =
            update::check_for_update(**client, endpoint, version, timeout);
        if (!outcome) {
            reply(CommandResult::failure(outcome.error()));
            return;
        }
        std::optional<update::Offer>& offer = *outcome;
        Json answer = nullptr;
        if (offer) {
            answer = {{"version", offer->version}, {"currentVersion", version}};
            if (offer->notes) answer["notes"] = *offer->notes;
            if (offer->pub_date) answer["pub_date"] = *offer->pub_date;
        }
        {
            UpdaterState& state = updater_state();
            std::lock_guard lock(state.mutex);
            state.offer = std::move(offer);
        }
        reply(CommandResult::success(std::move(answer)));
    });
}

void download_and_install(OpCall&& call) {
    std::optional<update::Offer> offer;
    {
        UpdaterState& state = updater_state();
        std::lock_guard lock(state.mutex);
        offer = state.offer;
    }
    if (!offer) {
        call.reply(
            CommandResult::failure("kurulacak güncelleme yok; önce güncellemeleri denetleyin"));
        return;
    }
    const auto key = update::parse_public_key(trusted_key());
    if (!key) {
        call.reply(CommandResult::failure("programdaki güncelleme anahtarı geçersiz"));
        return;
    }
    if (executable_path().empty()) {
        call.reply(CommandResult::failure("programın kendi dosyası bulunamadı"));
        return;
    }
    update::InstallRequest request;
    request.offer = std::move(*offer);
    request.key = *key;
    request.service_origin = std::string(the_shell().app.service_origin);
    request.target = executable_path();
    // The same running version the check compared the offer with.
    request.current_version = std::string(the_shell().app.product.version);
    request.platform = update::platform_name(kTarget, machine());
    task_executor().submit(
        [request = std::move(request), label = call.label, reply = std::move(call.reply)] {
            const auto emit = [label](Json payload) {
                post_to_main([label, payload = std::move(payload)] {
                    emit_to_window(label, kDownloadEvent, payload);
                });
            };
            update::InstallProgress events{
                [emit](std::optional<std::uint64_t> length) {
                    Json data = Json::object();
                    if (length) data["contentLength"] = *length;
                    emit({{"event", "Started"}, {"data", std::move(data)}});
                },
                [emit](std::uint64_t chunk) {
                    emit({{"event", "Progress"}, {"data", {{"chunkLength", chunk}}}});
                },
                [emit] {
                    emit({{"event", "Finished"}});
                },
            };
            auto client = updater_client();
            if (!client) {
                reply(CommandResult::failure(client.error()));
                return;
            }
            const auto installed = update::download_and_install(**client, request, events);
            reply(installed ? CommandResult::success(nullptr)
                            : CommandResult::failure(installed.error()));
        });
}

} // namespace

void install_updater_ops(OpTable& ops) {
    ops["updater:check"] = check;
    ops["updater:download_and_install"] = download_and_install;
    // Downloading without installing, and installing a download later, are
    // not offered: the package goes straight from verification into place.
    for (const char* name : {"updater:download", "updater:install"})
        ops[name] = [name](OpCall&& call) {
            call.reply(CommandResult::failure(std::string(name) + " is not supported"));
        };
}

} // namespace velto::shell
