/*
 * Turns a service answer's raw bytes into the value a command replies with: decode_utf8_lossy
 * first makes the bytes valid UTF-8, then reply_value reads that text as JSON when it is one whole
 * document within the nesting limit, and otherwise keeps it as a string.
 */
#include "commands/reply_value.hpp"

#include "lib/json_nesting.hpp"

namespace velto {

std::string decode_utf8_lossy(std::string_view bytes) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char lead = at(i);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        std::size_t need = 0;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F; // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            out += kReplacement;
            ++i;
            continue;
        }
        std::size_t taken = 1;
        bool valid = true;
        // taken counts the lead byte plus each continuation byte accepted, and stops at the first
        // bad or missing one. For example, E0 80 gives one replacement for E0 alone (80 is below
        // A0), then another when 80 is read as a lead byte.
        for (; taken <= need; ++taken) {
            if (i + taken >= bytes.size()) {
                valid = false;
                break;
            }
            const unsigned char c = at(i + taken);
            // Only the second byte's range depends on the lead: E0 and F0 shut out overlong forms,
            // and F4 shuts out values beyond the Unicode range.
            const unsigned char lo = taken == 1 ? low : 0x80;
            const unsigned char hi = taken == 1 ? high : 0xBF;
            if (c < lo || c > hi) {
                valid = false;
                break;
            }
        }
        if (valid) {
            out.append(bytes.substr(i, need + 1));
            i += need + 1;
        } else {
            out += kReplacement; // the valid prefix so far counts as one subpart
            i += taken;
        }
    }
    return out;
}

Json reply_value(const std::string& text) {
    if (text.empty()) return nullptr;
    // A byte-order mark is not part of a JSON document; such a body is text.
    if (!text.starts_with("\xEF\xBB\xBF")) {
        // The nesting check runs before the parser ever sees a deeply nested body, so such a body
        // falls through to the string.
        if (check_json_nesting(text) == JsonNesting::within) {
            // The false turns off exceptions, so a parse error gives a discarded value instead of
            // throwing.
            Json value = Json::parse(text, nullptr, false);
            if (!value.is_discarded()) return value;
        }
    }
    // Braces would make a one-element array.
    return Json(text); // NOLINT(modernize-return-braced-init-list)
}

} // namespace velto
