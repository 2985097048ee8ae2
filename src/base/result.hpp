/*
 * Holds either a value of T or an Error in a variant, with index 0 for the value and 1 for the
 * error; the constructor that is called decides which. Result<void> keeps only the message and a
 * failure flag. Every accessor asserts the matching state, so callers test ok() or the bool
 * conversion before reading value() or error(); make_error builds the Error side from a plain
 * message.
 */
#pragma once
// One small result type for module boundaries: a value, or an error message.

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace sash {

struct Error {
  std::string message;
};

template <class T>
class [[nodiscard]] Result {
 public:
  // Implicit, so a function returning Result<T> can return a plain T or make_error(...) directly.
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool ok() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  [[nodiscard]] const T& value() const& { assert(ok()); return std::get<0>(state_); }
  [[nodiscard]] T& value() & { assert(ok()); return std::get<0>(state_); }
  // On an rvalue Result the value is moved out of the variant instead of being copied.
  [[nodiscard]] T&& value() && { assert(ok()); return std::get<0>(std::move(state_)); }
  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }

  [[nodiscard]] const std::string& error() const { assert(!ok()); return std::get<1>(state_).message; }
  [[nodiscard]] Error take_error() && { assert(!ok()); return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error.message)), failed_(true) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool ok() const noexcept { return !failed_; }
  explicit operator bool() const noexcept { return ok(); }
  [[nodiscard]] const std::string& error() const { assert(failed_); return error_; }
  // Unlike the primary template this has no assert, so on success it yields an empty message.
  [[nodiscard]] Error take_error() && { return Error{std::move(error_)}; }

 private:
  std::string error_;
  bool failed_ = false;
};

inline Error make_error(std::string message) { return Error{std::move(message)}; }

}  // namespace sash
