#pragma once
// The default window icon: 32 x 32 pixels, straight RGBA, rows from the top. The bytes are
// decoded from icons/32x32.png at build time; the program carries only the pixels.

#include <cstdint>
#include <span>

namespace sash {

[[nodiscard]] std::span<const std::uint8_t, 4096> default_window_icon();

}  // namespace sash
