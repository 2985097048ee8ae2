/*
 * Decodes each %XX escape to one byte and copies every other character as written. A '%' without
 * two hex digits after it stays literal, so "a%41%zz%4" becomes "aA%zz%4".
 */
#include "base/percent.hpp"

#include <optional>

namespace sash {
namespace {

std::optional<unsigned> hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return std::nullopt;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const auto hi = hex_value(text[i + 1]);
      const auto lo = hex_value(text[i + 2]);
      if (hi && lo) {
        // The first digit fills the upper four bits, so "%2f" gives (2 << 4) | 15 = 47.
        out.push_back(static_cast<char>((*hi << 4U) | *lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace sash
