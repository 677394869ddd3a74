#pragma once
// The web build compiled into the program: each file Brotli-compressed, the
// script-hash table the page policy needs, and how a request of the app's own
// origin maps to one of them.
#include "lib/result.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

struct EmbeddedAsset {
    std::string_view key;                 // "/index.html", "/assets/index-<hash>.js"
    std::span<const std::uint8_t> brotli; // stored bytes
    std::size_t size;                     // bytes when decompressed
};

struct PageScriptHashes {
    std::string_view page; // "/index.html"
    std::span<const std::string_view> hashes;
};

using AssetBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

class AssetTable {
  public:
    AssetTable(std::span<const EmbeddedAsset> assets,
               std::span<const std::string_view> global_hashes,
               std::span<const PageScriptHashes> page_hashes);

    // The decompressed bytes of the asset under `key`, or null. Each asset is
    // decompressed on first use and kept; thread-safe.
    AssetBytes get(std::string_view key) const;
    bool contains(std::string_view key) const;

    // The hashes for every page document followed by those listed for `key`.
    std::vector<std::string> script_hashes(std::string_view key) const;

    std::span<const EmbeddedAsset> assets() const { return assets_; }

  private:
    const EmbeddedAsset* find(std::string_view key) const;

    std::span<const EmbeddedAsset> assets_;
    std::span<const std::string_view> global_hashes_;
    std::span<const PageScriptHashes> page_hashes_;
    struct Cache;
    std::shared_ptr<Cache> cache_;
};

// The assets of the web build this program was compiled with.
const AssetTable& embedded_assets();

struct ServedAsset {
    AssetBytes body; // never null
    std::string content_type;
    std::optional<std::string> csp; // Content-Security-Policy header, page documents only
    std::string key;                // the asset that answered
};

struct AppContext;

// Answers one request of the app's own origin. `url_path` is the request's path,
// fragment and query allowed (they are ignored). `extra_script_sources` are
// added to the policy's script-src after the bundle hashes (the shell's
// per-load nonces, if it uses any). Fails with "asset not found: <path>" or
// "asset could not be decompressed: <key>".
Result<ServedAsset> serve_asset(const AppContext& ctx, std::string_view url_path,
                                std::span<const std::string> extra_script_sources = {});

// The same over any table and policy (tests).
struct ContentSecurityPolicy;
Result<ServedAsset> serve_asset(const AssetTable& table, const ContentSecurityPolicy& policy,
                                std::string_view url_path,
                                std::span<const std::string> extra_script_sources = {});

// The path lookup steps alone: the key that answers `url_path`, or nullopt
// (then the failure text names `normalized`).
std::optional<std::string> resolve_asset_key(const AssetTable& table, std::string_view url_path,
                                             std::string* normalized = nullptr);

// Content type by the key's extension ("application/octet-stream" otherwise).
std::string_view content_type_for(std::string_view key);

} // namespace velto
