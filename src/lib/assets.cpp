/*
 * Serves the web assets compiled into the program. AssetTable looks entries up by key,
 * decompresses each Brotli blob on its first get into a cache slot that later calls return
 * directly, and lists the script hashes a page's policy needs. resolve_asset_key turns a request
 * path into a table key, and serve_asset adds the content type and, for HTML, the rendered policy.
 * The cache sits behind a pointer, so const methods can fill it.
 */
#include "lib/assets.hpp"

#include "lib/app_context.hpp"
#include "lib/csp.hpp"

#include <algorithm>
#include <brotli/decode.h>
#include <mutex>

namespace velto {

// One slot per table entry, filled on the first get and returned to every later caller; guarded by
// mutex.
struct AssetTable::Cache {
    std::mutex mutex;
    std::vector<AssetBytes> slots; // decompressed assets by table index
};

AssetTable::AssetTable(std::span<const EmbeddedAsset> assets,
                       std::span<const std::string_view> global_hashes,
                       std::span<const PageScriptHashes> page_hashes)
    : assets_(assets), global_hashes_(global_hashes), page_hashes_(page_hashes),
      cache_(std::make_shared<Cache>()) {
    cache_->slots.resize(assets_.size());
}

const EmbeddedAsset* AssetTable::find(std::string_view key) const {
    // Linear scan by exact key; the first matching entry wins.
    auto it = std::ranges::find(assets_, key, &EmbeddedAsset::key);
    return it == assets_.end() ? nullptr : &*it;
}

bool AssetTable::contains(std::string_view key) const {
    return find(key) != nullptr;
}

AssetBytes AssetTable::get(std::string_view key) const {
    const EmbeddedAsset* asset = find(key);
    if (!asset) return nullptr;
    // The entry's position in assets_, which is also its cache slot.
    const auto index = static_cast<std::size_t>(asset - assets_.data());

    // Decompressing under the lock keeps each asset decoded exactly once; the
    // whole build is a few hundred kilobytes, so waiters are not held long.
    std::lock_guard lock(cache_->mutex);
    AssetBytes& slot = cache_->slots[index];
    if (slot) return slot;
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(asset->size);
    std::size_t decoded = asset->size;
    const auto status = BrotliDecoderDecompress(asset->brotli.size(), asset->brotli.data(),
                                                &decoded, bytes->data());
    // A failed or short decode leaves the slot empty, so a later call tries again; the decoded
    // length must equal the declared size exactly.
    if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset->size) return nullptr;
    slot = std::move(bytes);
    return slot;
}

std::vector<std::string> AssetTable::script_hashes(std::string_view key) const {
    // Global hashes come first, then those of every page entry whose page equals the key exactly.
    std::vector<std::string> out(global_hashes_.begin(), global_hashes_.end());
    for (const PageScriptHashes& page : page_hashes_) {
        if (page.page == key) out.insert(out.end(), page.hashes.begin(), page.hashes.end());
    }
    return out;
}

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Malformed escapes are kept as they are.
std::string percent_decode(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        // Example: a%20b gives a b, while %zz and a trailing %2 are copied unchanged, since
        // decoding needs two hex digits after the sign.
        if (in[i] == '%' && i + 2 < in.size()) {
            const int hi = hex_value(in[i + 1]);
            const int lo = hex_value(in[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += in[i];
    }
    return out;
}

} // namespace

// Example: /ribbon/?x=1#top becomes ribbon, then /ribbon, /ribbon.html, /ribbon/index.html and
// finally /index.html are tried in that order, so any path resolves while /index.html exists.
// normalized gets the decoded path without its leading slash, for error messages.
std::optional<std::string> resolve_asset_key(const AssetTable& table, std::string_view url_path,
                                             std::string* normalized) {
    // The fragment ("#ribbon") and the query are not part of the path.
    url_path = url_path.substr(0, url_path.find('#'));
    url_path = url_path.substr(0, url_path.find('?'));
    if (url_path.ends_with('/')) url_path.remove_suffix(1);
    std::string path = percent_decode(url_path);
    // An empty path, such as the bare root, names index.html.
    if (path.empty()) {
        path = "index.html";
    } else if (path.front() == '/') {
        path.erase(0, 1);
    }
    if (normalized) *normalized = path;

    for (std::string key : {"/" + path, "/" + path + ".html", "/" + path + "/index.html",
                            std::string("/index.html")}) {
        if (table.contains(key)) return key;
    }
    return std::nullopt;
}

std::string_view content_type_for(std::string_view key) {
    struct Type {
        std::string_view extension, type;
    };
    // Matched by suffix in this order; keys with no listed extension are served as
    // application/octet-stream.
    static constexpr Type kTypes[] = {
        {".html", "text/html"},    {".js", "text/javascript"}, {".mjs", "text/javascript"},
        {".css", "text/css"},      {".woff2", "font/woff2"},   {".woff", "font/woff"},
        {".svg", "image/svg+xml"}, {".png", "image/png"},      {".json", "application/json"},
    };
    for (const Type& t : kTypes) {
        if (key.ends_with(t.extension)) return t.type;
    }
    return "application/octet-stream";
}

// Fails with the normalized path when nothing resolves and with the key when decompression fails.
// Only HTML answers carry a policy, built from the table's hashes for that key plus
// extra_script_sources.
Result<ServedAsset> serve_asset(const AssetTable& table, const ContentSecurityPolicy& policy,
                                std::string_view url_path,
                                std::span<const std::string> extra_script_sources) {
    std::string path;
    auto key = resolve_asset_key(table, url_path, &path);
    if (!key) return Failure{"asset not found: " + path};
    ServedAsset served;
    served.body = table.get(*key);
    if (!served.body) return Failure{"asset could not be decompressed: " + *key};
    served.content_type = std::string(content_type_for(*key));
    if (key->ends_with(".html")) {
        auto sources = table.script_hashes(*key);
        sources.insert(sources.end(), extra_script_sources.begin(), extra_script_sources.end());
        served.csp = policy.render(sources);
    }
    served.key = std::move(*key);
    return served;
}

// ctx.assets must be set, since it is dereferenced here.
Result<ServedAsset> serve_asset(const AppContext& ctx, std::string_view url_path,
                                std::span<const std::string> extra_script_sources) {
    return serve_asset(*ctx.assets, ctx.csp, url_path, extra_script_sources);
}

} // namespace velto
