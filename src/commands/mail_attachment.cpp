#include "commands/mail_attachment.hpp"

#include "lib/glib_ptr.hpp"

#include <gio/gio.h>
#include <memory>
#include <optional>

namespace velto {

namespace {

// The last component that names something, "." steps dropped; nullopt for an
// empty path, a root, "." or a path ending in "..".
std::optional<std::string_view> last_component(std::string_view path) {
    std::optional<std::string_view> last;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".") last = part;
        start = end + 1;
    }
    if (last && *last == "..") return std::nullopt;
    return last;
}

std::optional<std::string_view> extension(std::string_view path) {
    const auto name = last_component(path);
    if (!name) return std::nullopt;
    const auto dot = name->rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name->substr(dot + 1);
}

using GText = g_string_ptr;

} // namespace

std::string attachment_file_name(std::string_view path) {
    const auto name = last_component(path);
    return name ? std::string(*name) : std::string(kFallbackAttachmentName);
}

std::string attachment_content_type(std::string_view path) {
    const auto ext = extension(path);
    // The database's own matching is case-blind except for a few globs marked
    // case-sensitive ("*.C"); folding first makes every lookup case-blind.
    // Names that are not UTF-8 cannot be folded or matched safely.
    if (!ext || ext->empty() ||
        !g_utf8_validate(ext->data(), static_cast<gssize>(ext->size()), nullptr))
        return std::string(kFallbackContentType);
    GText folded(g_utf8_strdown(ext->data(), static_cast<gssize>(ext->size())));
    // Only the extension may decide: a bare stem matches nothing but "*.ext"
    // globs, and no data means nothing is sniffed. Among equal matches the
    // database's first listed one wins.
    const std::string probe = std::string("f.") + folded.get();
    GText guessed(g_content_type_guess(probe.c_str(), nullptr, 0, nullptr));
    GText mime(guessed ? g_content_type_get_mime_type(guessed.get()) : nullptr);
    if (!mime || g_content_type_is_unknown(mime.get())) return std::string(kFallbackContentType);
    return mime.get();
}

} // namespace velto
