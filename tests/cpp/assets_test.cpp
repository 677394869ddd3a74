/*
 * Exercises the embedded asset table in two ways. A fixture site of Brotli-compressed files covers
 * key resolution from request paths, content types by extension, the Content-Security-Policy
 * attached to page documents, and shared one-time decompression. A final test runs the same
 * lookups on the real embedded build. It finds the script bundle the page document names and
 * recomputes that bundle's SHA-256 hash source, then checks that the hash appears in the page's
 * script-src.
 */
#include "lib/app_context.hpp"
#include "lib/assets.hpp"
#include "lib/csp.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <regex>
#include <sodium.h>
#include <thread>

namespace velto {
namespace {

std::vector<std::uint8_t> compress(std::string_view text) {
    // The buffer takes the encoder's worst-case size plus slack. BrotliEncoderCompress lowers size
    // to the actual output length, and the vector is trimmed to that.
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = out.size();
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                          reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
    out.resize(size);
    return out;
}

std::string text_of(const AssetBytes& bytes) {
    // A missing body shows as "<null>" in a failure message instead of being dereferenced.
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<null>");
}

// Builds a CSP hash source: the base64 SHA-256 digest of the bytes, wrapped as 'sha256-…' with
// quotes.
std::string sha256_source(const std::vector<std::uint8_t>& bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, bytes.data(), bytes.size());
    char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    return "'sha256-" + std::string(b64) + "'";
}

// A small site with every kind of key the lookup distinguishes.
class FixtureSite : public ::testing::Test {
  protected:
    struct File {
        std::string key, text;
        std::vector<std::uint8_t> packed;
    };
    std::vector<File> files{
        {"/index.html", "<!doctype html><title>page</title>", {}},
        {"/about.html", "about", {}},
        {"/docs/index.html", "docs", {}},
        {"/assets/app.js", "console.log(1)", {}},
        {"/assets/style.css", "body{}", {}},
        {"/assets/font.woff2", "w2", {}},
        {"/assets/font.woff", "w1", {}},
        {"/logo.svg", "<svg/>", {}},
        {"/logo.png", "png", {}},
        {"/data.json", "{}", {}},
        {"/blob.bin", "bin", {}},
        {"/with space.txt", "space", {}},
    };
    std::vector<EmbeddedAsset> assets;
    std::vector<std::string_view> global{"'sha256-bundle'"};
    std::vector<std::string_view> about_hashes{"'sha256-about'"};
    std::vector<PageScriptHashes> pages;
    ContentSecurityPolicy policy = build_page_policy("https://velto.example");

    void SetUp() override {
        for (File& f : files) {
            f.packed = compress(f.text);
            // Each asset gets its key, its compressed bytes and its uncompressed length.
            assets.push_back({f.key, f.packed, f.text.size()});
        }
        // Only these two keys are page documents with their own script hashes. /docs/index.html is
        // not listed here.
        pages = {{"/index.html", {}}, {"/about.html", about_hashes}};
    }
    AssetTable table() const { return AssetTable(assets, global, pages); }
};

// Query strings and fragments are dropped, and escapes are decoded. A path without an extension
// tries ".html" and then "/index.html". Anything unresolved falls back to the page document.
TEST_F(FixtureSite, RequestPathsMapToAssets) {
    const AssetTable t = table();
    const std::pair<const char*, const char*> cases[] = {
        {"", "/index.html"},
        {"/", "/index.html"},
        {"/index.html", "/index.html"},
        {"/index.html#ribbon", "/index.html"},
        {"/#ribbon", "/index.html"},
        {"/assets/app.js?v=2", "/assets/app.js"},
        {"/about", "/about.html"},
        {"/about/", "/about.html"},
        {"/docs", "/docs/index.html"},
        {"/docs/", "/docs/index.html"},
        {"/assets/st%79le.css", "/assets/style.css"},
        {"/with%20space.txt", "/with space.txt"},
        {"/mail", "/index.html"},              // a section name typed as a path
        {"/assets/missing.js", "/index.html"}, // no such asset: the page document
        {"/%zz", "/index.html"},               // malformed escape kept literally
        {"assets/app.js", "/assets/app.js"},   // no leading slash
        {"//assets/app.js", "/index.html"},    // a key has exactly one leading slash
    };
    for (const auto& [path, key] : cases) {
        EXPECT_EQ(resolve_asset_key(t, path).value_or("<none>"), key) << path;
    }
}

TEST_F(FixtureSite, ContentTypeFollowsTheFoundKey) {
    const AssetTable t = table();
    const std::pair<const char*, const char*> cases[] = {
        {"/", "text/html"},
        {"/about", "text/html"},
        {"/assets/app.js", "text/javascript"},
        {"/assets/style.css", "text/css"},
        {"/assets/font.woff2", "font/woff2"},
        {"/assets/font.woff", "font/woff"},
        {"/logo.svg", "image/svg+xml"},
        {"/logo.png", "image/png"},
        {"/data.json", "application/json"},
        {"/blob.bin", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) {
        const auto r = serve_asset(t, policy, path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->content_type, type) << path;
    }
}

// The page policy's script-src lists the global bundle hash, then the page's own hashes, then any
// nonces passed in. Non-page assets carry no policy.
TEST_F(FixtureSite, PageDocumentsCarryThePolicyWithTheirHashes) {
    const AssetTable t = table();
    const auto page = serve_asset(t, policy, "/");
    ASSERT_TRUE(page);
    EXPECT_EQ(text_of(page->body), "<!doctype html><title>page</title>");
    // The connect-src origin is the https origin given to build_page_policy with its scheme
    // switched to wss.
    EXPECT_EQ(page->csp, "default-src 'self'; script-src 'self' 'sha256-bundle'; style-src 'self'; "
                         "font-src 'self'; img-src 'self' data:; connect-src 'self' "
                         "wss://velto.example; object-src 'none'; base-uri 'self'; frame-src "
                         "'none'");

    const std::vector<std::string> nonces{"'nonce-abc'"};
    const auto about = serve_asset(t, policy, "/about", nonces);
    ASSERT_TRUE(about.value().csp);
    EXPECT_NE(about->csp->find("script-src 'self' 'sha256-bundle' 'sha256-about' 'nonce-abc';"),
              std::string::npos);

    const auto script = serve_asset(t, policy, "/assets/app.js");
    EXPECT_FALSE(script.value().csp);
}

TEST_F(FixtureSite, MissingPageDocumentFailsWithThePath) {
    const std::vector<EmbeddedAsset> rest(assets.begin() + 1, assets.end()); // no "/index.html"
    const AssetTable t(rest, global, pages);
    // With no "/index.html" there is nothing to fall back to. The error names the request path
    // without its leading and trailing slashes: "/mail/inbox/" becomes "mail/inbox".
    const auto r = serve_asset(t, policy, "/mail/inbox/");
    EXPECT_FALSE(r);
    EXPECT_EQ(r.error(), "asset not found: mail/inbox");
}

// Eight threads fetch the same key at once. All must get the same pointer, so the asset is
// decompressed a single time and the result shared. An unknown key yields nullptr.
TEST_F(FixtureSite, EachAssetIsDecompressedOnceAndShared) {
    const AssetTable t = table();
    std::vector<AssetBytes> seen(8);
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back([&] { slot = t.get("/assets/app.js"); });
    for (auto& th : threads)
        th.join();
    for (const auto& bytes : seen)
        EXPECT_EQ(bytes.get(), seen[0].get());
    EXPECT_EQ(text_of(seen[0]), "console.log(1)");
    EXPECT_EQ(t.get("/nope"), nullptr);
}

TEST(EmbeddedAssets, ServeTheWebBuildUnderItsPolicy) {
    ASSERT_GE(sodium_init(), 0);
    const AppContext ctx = build_app_context();
    // The empty path, the root, a section name and a fragment all resolve to the page document,
    // and each carries a policy.
    for (const char* path : {"", "/", "/mail", "/index.html#ribbon"}) {
        const auto r = serve_asset(ctx, path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->key, "/index.html") << path;
        EXPECT_EQ(r->content_type, "text/html");
        ASSERT_TRUE(r->csp) << path;
    }

    // The page document names its bundle; the policy lists that bundle's hash,
    // computed here independently over the bytes actually served.
    const auto page = serve_asset(ctx, "/");
    std::smatch m;
    const std::string html = text_of(page.value().body);
    ASSERT_TRUE(std::regex_search(html, m, std::regex(R"re(src="(/assets/[^"]+\.js)")re")));
    const auto bundle = serve_asset(ctx, m[1].str());
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->key, m[1].str());
    EXPECT_EQ(bundle->content_type, "text/javascript");
    const std::string hash = sha256_source(*bundle->body);
    const std::string policy = *page->csp;
    // The hash is searched only from script-src up to its closing semicolon, so a match elsewhere
    // in the policy would not count.
    const auto script_src = policy.substr(policy.find("script-src 'self' "));
    EXPECT_NE(script_src.substr(0, script_src.find(';')).find(hash), std::string::npos) << policy;
    const auto listed = ctx.assets->script_hashes("/index.html");
    EXPECT_NE(std::find(listed.begin(), listed.end(), hash), listed.end());

    ASSERT_TRUE(std::regex_search(html, m, std::regex(R"re(href="(/assets/[^"]+\.css)")re")));
    EXPECT_EQ(serve_asset(ctx, m[1].str()).value().content_type, "text/css");
}

} // namespace
} // namespace velto
