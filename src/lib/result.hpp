#pragma once
// What an operation that can fail gives back: its value, or the text of why it
// failed. Every layer reports failures this one way (commands then turn the
// text into their CommandResult); nothing is thrown for an expected failure.
//
//     Result<Offer> parse(...) {
//         if (bad) return Failure{"not an offer"};
//         return offer;
//     }
//     auto offer = parse(...);
//     if (!offer) return offer.error();
//     use(*offer);
#include <optional>
#include <string>
#include <utility>

namespace velto {

// A failure's text. It converts to a failed Result of any type, so a function
// returns it as it is, whatever its Result holds.
struct Failure {
    std::string error;
};

template <typename T> class [[nodiscard]] Result {
  public:
    Result(T value) : value_(std::move(value)) {}
    Result(Failure failure) : error_(std::move(failure.error)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }

    // The value; value() throws std::bad_optional_access when the operation
    // failed, * and -> do not check.
    T& value() & { return value_.value(); }
    const T& value() const& { return value_.value(); }
    T&& value() && { return std::move(value_).value(); }
    T& operator*() & { return *value_; }
    const T& operator*() const& { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

    // Why the operation failed; empty when it succeeded.
    const std::string& error() const { return error_; }

  private:
    std::optional<T> value_;
    std::string error_;
};

// An operation that gives back nothing but whether it worked.
template <> class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Failure failure) : ok_(false), error_(std::move(failure.error)) {}

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }

    // Why the operation failed; empty when it succeeded.
    const std::string& error() const { return error_; }

  private:
    bool ok_ = true;
    std::string error_;
};

} // namespace velto
