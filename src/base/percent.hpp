#pragma once
// Percent decoding to raw bytes (malformed escapes are kept literally).

#include <string>
#include <string_view>

namespace sash {

[[nodiscard]] std::string percent_decode(std::string_view text);

}  // namespace sash
