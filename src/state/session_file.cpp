#include "state/session_file.hpp"

#include "lib/json.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velto {

namespace {

// Walks the document as events. Depth 1 is the top-level object: the two known
// keys must appear at most once each and hold a string or null; other members
// are skipped whatever they hold.
class CookieStateReader : public nlohmann::json_sax<Json> {
  public:
    CookieState cookies;

    bool null() override { return known_value(std::nullopt); }
    bool boolean(bool) override { return other_value(); }
    bool number_integer(number_integer_t) override { return other_value(); }
    bool number_unsigned(number_unsigned_t) override { return other_value(); }
    bool number_float(number_float_t, const string_t&) override { return other_value(); }
    bool string(string_t& value) override { return known_value(value); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override {
        if (depth_ == 0) {
            ++depth_;
            return true;
        }
        if (!other_value()) return false;
        ++depth_;
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        if (depth_ == 0 || !other_value()) return false; // a top-level array is no record
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool key(string_t& name) override {
        if (depth_ != 1) return true;
        current_ = Field::Other;
        if (name == "session") current_ = Field::Session;
        if (name == "device") current_ = Field::Device;
        if (current_ == Field::Session && std::exchange(seen_session_, true)) return false;
        if (current_ == Field::Device && std::exchange(seen_device_, true)) return false;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    enum class Field { Other, Session, Device };

    // A scalar or container value that is not a string or null.
    bool other_value() {
        if (depth_ == 0) return false; // the document is not an object
        return depth_ > 1 || current_ == Field::Other;
    }
    bool known_value(std::optional<std::string> value) {
        if (depth_ == 0) return false;
        if (depth_ > 1) return true;
        if (current_ == Field::Session)
            cookies.session = std::move(value);
        else if (current_ == Field::Device)
            cookies.device = std::move(value);
        return true;
    }

    int depth_ = 0;
    Field current_ = Field::Other;
    bool seen_session_ = false;
    bool seen_device_ = false;
};

Json optional_text(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

std::optional<CookieState> parse_cookie_state(std::string_view text) {
    // The JSON reader would skip a byte-order mark; a record never has one.
    if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
    CookieStateReader reader;
    // Strict: anything but white space after the object fails. The reader also
    // rejects invalid UTF-8 inside strings and any stray byte outside them.
    const bool ok = Json::sax_parse(text, &reader, nlohmann::json::input_format_t::json, true);
    if (!ok) return std::nullopt;
    return reader.cookies;
}

std::string encode_cookie_state(const CookieState& cookies) {
    std::string out = "{\"session\":";
    out += optional_text(cookies.session).dump(-1, ' ', false, Json::error_handler_t::replace);
    out += ",\"device\":";
    out += optional_text(cookies.device).dump(-1, ' ', false, Json::error_handler_t::replace);
    out += '}';
    return out;
}

CookieState read_session_file(const std::filesystem::path& data_dir) {
    const int fd = ::open((data_dir / kSessionFileName).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char buffer[4096];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!ok) return {};
    return parse_cookie_state(text).value_or(CookieState{});
}

bool write_session_file(const std::filesystem::path& data_dir, const CookieState& cookies) {
    std::error_code ec;
    // The record holds session secrets: the folder and file are the user's alone.
    if (std::filesystem::create_directories(data_dir, ec)) ::chmod(data_dir.c_str(), 0700);
    if (ec) return false;

    // One fixed name: writes are serialised by the cookie lock, and a write
    // cut short by a crash leaves at most this one file, which the next write
    // reuses, rather than a new copy of the secrets per crash. It is made
    // anew each time: a file left there keeps its own mode through a
    // truncating open, and the rename would give that mode to the record.
    const auto temp = data_dir / (std::string(".") + kSessionFileName + ".tmp");
    ::unlink(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;

    const std::string text = encode_cookie_state(cookies);
    std::size_t written = 0;
    bool ok = true;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok) {
        std::filesystem::rename(temp, data_dir / kSessionFileName, ec);
        ok = !ec;
    }
    if (!ok) std::filesystem::remove(temp, ec);
    return ok;
}

void delete_session_file(const std::filesystem::path& data_dir) {
    std::error_code ec;
    std::filesystem::remove(data_dir / kSessionFileName, ec);
}

} // namespace velto
