#pragma once
// Decodes one command's arguments from the invoke arguments, key by key, with the
// bridge's failure texts. A failure throws ArgumentError, which the dispatcher
// turns into the call's failure reply; it never leaves the dispatcher.
#include "lib/invoke.hpp"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

class ArgumentError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class CommandArgs {
  public:
    CommandArgs(std::string_view command, const Json& args) : command_(command), args_(args) {}

    std::string text(std::string_view key) const;
    bool boolean(std::string_view key) const;
    std::vector<std::string> texts(std::string_view key) const;
    std::vector<std::uint8_t> bytes(std::string_view key) const;
    // Missing key and JSON null both give nullopt.
    std::optional<Json> optional_json(std::string_view key) const;

  private:
    // The value under `key`; null when absent and `optional`. Throws the
    // missing-key failure otherwise.
    const Json* lookup(std::string_view key, bool optional) const;
    [[noreturn]] void fail(std::string_view key, const std::string& detail) const;

    std::string_view command_;
    const Json& args_;
};

// "invalid type: string, expected a boolean" — names the JSON type found.
std::string type_mismatch_text(const Json& found, std::string_view expected);

} // namespace velto
