/*
 * Encodes bytes as Z85 text. Each big-endian four-byte group becomes five base-85 digits from
 * kAlphabet, most significant digit first.
 */
#include "base/z85.hpp"

#include <cstddef>
#include <string_view>

namespace sash {
namespace {

constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
static_assert(kAlphabet.size() == 85);

}  // namespace

Result<std::string> z85_encode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 4 != 0) {
    return make_error("z85 input length " + std::to_string(bytes.size()) +
                      " is not a multiple of 4");
  }
  std::string out;
  out.reserve(bytes.size() / 4 * 5);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t value = (std::uint32_t{bytes[i]} << 24U) | (std::uint32_t{bytes[i + 1]} << 16U) |
                          (std::uint32_t{bytes[i + 2]} << 8U) | std::uint32_t{bytes[i + 3]};
    char group[5];
    // Digits are filled from the right. A group of value 85 (bytes 00 00 00 55) gives remainders 0
    // and then 1, so "00010". Five digits always suffice because 85^5 is greater than 2^32 - 1.
    for (int k = 4; k >= 0; --k) {
      group[k] = kAlphabet[value % 85U];
      value /= 85U;
    }
    out.append(group, 5);
  }
  return out;
}

}  // namespace sash
