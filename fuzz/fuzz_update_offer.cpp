// The update endpoint's 200 answer against a fixed running version.
#include "fuzz_check.hpp"
#include "update/semver.hpp"
#include "update/updater.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velto::update;
    constexpr std::string_view kCurrent = "4.11.0";
    const CheckOutcome outcome = parse_offer(velto::fuzz::as_text(data, size), kCurrent);
    if (!outcome.offer) return 0;
    FUZZ_CHECK(outcome.error.empty());
    const Offer& offer = *outcome.offer;
    FUZZ_CHECK(!offer.url.empty() && !offer.signature.empty());
    FUZZ_CHECK(parse_semver(offer.version).has_value());
    FUZZ_CHECK(is_newer(offer.version, kCurrent));
    FUZZ_CHECK(!is_newer(kCurrent, offer.version));
    // What the installer does next with the offer's signature must not fail
    // in any other way than with a text.
    std::string error;
    if (!parse_signature(offer.signature, error)) FUZZ_CHECK(!error.empty());
    (void)package_url_allowed(offer.url, "http://127.0.0.1:47600");
    return 0;
}
