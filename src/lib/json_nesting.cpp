/*
 * Runs nlohmann's SAX parser over a text with a handler that builds nothing and only counts open
 * arrays and objects. Depth is therefore checked without the recursion a parsed value would need.
 * The handler's flag tells check_json_nesting whether a stopped parse was caused by depth or by
 * bad syntax.
 */
#include "lib/json_nesting.hpp"

#include "lib/json.hpp"

namespace velto {

namespace {

class NestingCheck : public nlohmann::json_sax<Json> {
  public:
    explicit NestingCheck(std::size_t limit) : limit_(limit) {}

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return open(); }
    bool key(string_t&) override { return true; }
    // Never underflows: the parser reports an end only after its matching start.
    bool end_object() override { return --depth_, true; }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return --depth_, true; }
    // Returning false stops the parse with too_deep_ still false, so the caller reports not_json.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

    bool too_deep() const { return too_deep_; }

  private:
    // The outermost container is depth 1, so with limit 128 the 129th nested open sets the flag
    // and returning false aborts at once.
    bool open() {
        too_deep_ = ++depth_ > limit_;
        return !too_deep_;
    }

    std::size_t limit_;
    std::size_t depth_ = 0;
    bool too_deep_ = false;
};

} // namespace

JsonNesting check_json_nesting(std::string_view text, std::size_t limit) {
    NestingCheck check(limit);
    // strict is true, so text trailing the document fails; comments are not accepted.
    if (Json::sax_parse(text.begin(), text.end(), &check, nlohmann::detail::input_format_t::json,
                        true, false))
        return JsonNesting::within;
    return check.too_deep() ? JsonNesting::too_deep : JsonNesting::not_json;
}

} // namespace velto
