// The app origin's path lookup (query and fragment cut, percent-decoding, the
// .html / index.html / page fallbacks) over the web build compiled into this
// build: fuzz/web-dist.
#include "fuzz_check.hpp"
#include "lib/assets.hpp"
#include "lib/config.hpp"
#include "lib/csp.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velto;
    static const AssetTable& table = embedded_assets();
    static const ContentSecurityPolicy policy = build_page_policy(SERVICE_ORIGIN);
    const std::string_view url_path = fuzz::as_text(data, size);

    std::string normalized;
    const auto key = resolve_asset_key(table, url_path, &normalized);
    // The page is the last fallback: every path answers with some asset.
    FUZZ_CHECK(key.has_value());
    FUZZ_CHECK(table.contains(*key));
    FUZZ_CHECK(key->front() == '/');

    const auto served = serve_asset(table, policy, url_path);
    FUZZ_CHECK(served.ok());
    FUZZ_CHECK(served->key == *key);
    FUZZ_CHECK(served->body != nullptr);
    FUZZ_CHECK(served->content_type == content_type_for(*key));
    FUZZ_CHECK(served->csp.has_value() == key->ends_with(".html"));
    return 0;
}
