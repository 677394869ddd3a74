// The update endpoint's 200 answer against a fixed running version, and the
// same bytes as a signature's trusted comment: only the one form that names
// this program, this platform and the offered version passes.
#include "fuzz_check.hpp"
#include "update/semver.hpp"
#include "update/updater.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velto::update;
    constexpr std::string_view kCurrent = "4.11.0", kPlatform = "linux-x86_64";
    const std::string_view text = velto::fuzz::as_text(data, size);
    FUZZ_CHECK(check_release(text, "4.12.0", kCurrent, kPlatform).ok() ==
               (text == "velto-panel 4.12.0 linux-x86_64"));
    const CheckOutcome outcome = parse_offer(text, kCurrent);
    if (!outcome) FUZZ_CHECK(!outcome.error().empty());
    if (!outcome || !*outcome) return 0;
    const Offer& offer = **outcome;
    FUZZ_CHECK(!offer.url.empty() && !offer.signature.empty());
    FUZZ_CHECK(parse_semver(offer.version).has_value());
    FUZZ_CHECK(is_newer(offer.version, kCurrent));
    FUZZ_CHECK(!is_newer(kCurrent, offer.version));
    // A package signed as exactly what was offered is never refused.
    FUZZ_CHECK(check_release("velto-panel " + offer.version + " linux-x86_64", offer.version,
                             kCurrent, kPlatform)
                   .ok());
    // What the installer does next with the offer's signature must not fail
    // in any other way than with a text.
    const auto signature = parse_signature(offer.signature);
    if (!signature) FUZZ_CHECK(!signature.error().empty());
    (void)package_url_allowed(offer.url, "http://127.0.0.1:47600");
    return 0;
}
