/*
 * Checks that a window or web view label uses only ASCII letters, digits, `-`, `/`, `:` and `_`;
 * the error text lists the same set.
 */
#pragma once

#include <string_view>

namespace sash {

inline constexpr std::string_view kWindowLabelError =
    "Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`.";

// ASCII letters and digits, "-", "/", ":" and "_".
[[nodiscard]] constexpr bool is_valid_window_label(std::string_view label) noexcept {
  for (const char c : label) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace sash
