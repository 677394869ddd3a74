/*
 * Implements the typed readers of CommandArgs. Each one looks its key up in the argument object,
 * checks the JSON type and throws ArgumentError with a text naming the key, the command and the
 * type found. type_mismatch_text and out_of_range_text build the detail, and fail wraps it in the
 * invalid-args frame.
 */
#include "lib/command_args.hpp"

#include <string>

namespace velto {

namespace {

// Signed and unsigned integers both read as "integer"; a discarded value falls through to "invalid
// value".
std::string_view type_name(const Json& v) {
    switch (v.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "integer";
    case Json::value_t::number_float:
        return "floating point";
    case Json::value_t::string:
        return "string";
    case Json::value_t::array:
        return "array";
    case Json::value_t::object:
        return "object";
    case Json::value_t::binary:
        return "binary";
    case Json::value_t::discarded:
        break;
    }
    return "invalid value";
}

// Takes the number already formatted so the signed and unsigned branches share it, e.g. "invalid
// value: integer 300, expected an integer from 0 to 255".
std::string out_of_range_text(const std::string& number) {
    return "invalid value: integer " + number + ", expected an integer from 0 to 255";
}

} // namespace

std::string type_mismatch_text(const Json& found, std::string_view expected) {
    std::string out = "invalid type: ";
    out += type_name(found);
    out += ", expected ";
    out += expected;
    return out;
}

// Always throws, e.g. "invalid args `flag` for command `open`: invalid type: string, expected a
// boolean".
void CommandArgs::fail(std::string_view key, const std::string& detail) const {
    std::string text = "invalid args `";
    text += key;
    text += "` for command `";
    text += command_;
    text += "`: ";
    text += detail;
    throw ArgumentError(text);
}

// A non-object args value has no keys, so a required lookup in it throws the missing-key text and
// an optional one gives null.
const Json* CommandArgs::lookup(std::string_view key, bool optional) const {
    if (args_.is_object()) {
        auto it = args_.find(key);
        if (it != args_.end()) return &*it;
    }
    if (optional) return nullptr;
    // fail is [[noreturn]], so control never reaches the end of this non-void function.
    fail(key, "command " + std::string(command_) + " missing required key " + std::string(key));
}

std::string CommandArgs::text(std::string_view key) const {
    // The dereference holds because a required lookup either returns a pointer or throws.
    const Json& v = *lookup(key, false);
    if (!v.is_string()) fail(key, type_mismatch_text(v, "a string"));
    return v.get<std::string>();
}

bool CommandArgs::boolean(std::string_view key) const {
    const Json& v = *lookup(key, false);
    if (!v.is_boolean()) fail(key, type_mismatch_text(v, "a boolean"));
    return v.get<bool>();
}

std::vector<std::string> CommandArgs::texts(std::string_view key) const {
    const Json& v = *lookup(key, false);
    // The value is checked as an array first, then item by item; the first non-string item aborts
    // with its own type named.
    if (!v.is_array()) fail(key, type_mismatch_text(v, "an array of strings"));
    std::vector<std::string> out;
    out.reserve(v.size());
    for (const Json& item : v) {
        if (!item.is_string()) fail(key, type_mismatch_text(item, "a string"));
        out.push_back(item.get<std::string>());
    }
    return out;
}

std::vector<std::uint8_t> CommandArgs::bytes(std::string_view key) const {
    const Json& v = *lookup(key, false);
    if (!v.is_array()) fail(key, type_mismatch_text(v, "an array of integers from 0 to 255"));
    std::vector<std::uint8_t> out;
    out.reserve(v.size());
    for (const Json& item : v) {
        // The unsigned test must come first because is_number_integer is also true for unsigned
        // values; reading 2^64−1 as int64 would wrap to −1 and report the wrong number.
        if (item.is_number_unsigned()) {
            const auto n = item.get<std::uint64_t>();
            if (n > 255) fail(key, out_of_range_text(std::to_string(n)));
            out.push_back(static_cast<std::uint8_t>(n));
        } else if (item.is_number_integer()) { // signed storage, either sign
            const auto n = item.get<std::int64_t>();
            if (n < 0 || n > 255) fail(key, out_of_range_text(std::to_string(n)));
            out.push_back(static_cast<std::uint8_t>(n));
        } else {
            // A float such as 1.0 lands here and is refused as "floating point".
            fail(key, type_mismatch_text(item, "an integer from 0 to 255"));
        }
    }
    return out;
}

// Unlike the other readers this never throws: a missing key and an explicit null both give
// nullopt, and any other value is copied out.
std::optional<Json> CommandArgs::optional_json(std::string_view key) const {
    const Json* v = lookup(key, true);
    if (!v || v->is_null()) return std::nullopt;
    return *v;
}

} // namespace velto
