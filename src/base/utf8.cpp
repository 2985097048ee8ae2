#include "base/utf8.hpp"

#include <cstddef>
#include <cstdint>

namespace sash {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `pos`, or 0 when it is ill-formed. On 0, `subpart`
// receives the length of the maximal subpart (at least 1): the longest prefix that could
// still have begun a valid sequence. Each such subpart becomes one U+FFFD.
std::size_t sequence_length(std::string_view bytes, std::size_t pos,
                            std::size_t& subpart) noexcept {
  const auto byte_at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte_at(pos);
  subpart = 1;
  if (lead < 0x80) return 1;

  std::size_t needed = 0;
  std::uint8_t lower = 0x80;  // bounds of the first continuation byte
  std::uint8_t upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0) lower = 0xA0;  // no overlong forms
    if (lead == 0xED) upper = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) lower = 0x90;  // no overlong forms
    if (lead == 0xF4) upper = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;  // 0x80..0xC1 and 0xF5..0xFF never start a sequence
  }

  std::size_t seen = 1;
  for (std::size_t k = 0; k < needed; ++k) {
    const std::size_t i = pos + 1 + k;
    if (i >= bytes.size()) {
      subpart = seen;
      return 0;
    }
    const std::uint8_t b = byte_at(i);
    const std::uint8_t lo = k == 0 ? lower : std::uint8_t{0x80};
    const std::uint8_t hi = k == 0 ? upper : std::uint8_t{0xBF};
    if (b < lo || b > hi) {
      subpart = seen;
      return 0;
    }
    ++seen;
  }
  return seen;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) noexcept {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t subpart = 0;
    const std::size_t len = sequence_length(bytes, pos, subpart);
    if (len == 0) return false;
    pos += len;
  }
  return true;
}

std::string repair_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t subpart = 0;
    const std::size_t len = sequence_length(bytes, pos, subpart);
    if (len == 0) {
      out.append(kReplacement);
      pos += subpart;
    } else {
      out.append(bytes.substr(pos, len));
      pos += len;
    }
  }
  return out;
}

}  // namespace sash
