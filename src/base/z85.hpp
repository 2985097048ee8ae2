#pragma once
// Z85 encoding (ZeroMQ RFC 32, standard alphabet): four bytes become five characters.

#include <cstdint>
#include <span>
#include <string>

#include "base/result.hpp"

namespace sash {

// Fails when the input length is not a multiple of 4 (Z85 has no padding).
[[nodiscard]] Result<std::string> z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace sash
