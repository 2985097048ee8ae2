#pragma once
// Brotli decoding of whole streams held in memory.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sash {

// Decodes one complete brotli stream. Nothing when the stream is malformed, truncated or
// followed by stray bytes.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> brotli_decompress(
    std::span<const std::uint8_t> stream);

}  // namespace sash
