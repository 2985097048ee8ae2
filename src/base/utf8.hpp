#pragma once
// UTF-8 repair: every invalid sequence becomes U+FFFD (maximal-subpart rule, as in WHATWG decode).

#include <string>
#include <string_view>

namespace sash {

[[nodiscard]] bool is_valid_utf8(std::string_view bytes) noexcept;
[[nodiscard]] std::string repair_utf8(std::string_view bytes);

}  // namespace sash
