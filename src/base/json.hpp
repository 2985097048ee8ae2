#pragma once
// JSON helpers on nlohmann/json: strict parsing (no duplicate keys, bounded nesting) and
// readable type names for error messages.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace sash {

inline constexpr std::size_t kMaxJsonDepth = 512;

// Parses one JSON text. Unlike nlohmann's default, an object key given twice anywhere is an
// error naming the key and where its object sits (as a JSON pointer), and nesting deeper
// than `max_depth` containers is refused so that later recursive walks stay bounded.
[[nodiscard]] Result<nlohmann::json> parse_json_strict(std::string_view text,
                                                       std::size_t max_depth = kMaxJsonDepth);

// "null", "a boolean", "an integer", "a floating-point number", "a string", "an array",
// "an object", "binary data": reads well after "expected ..., found ".
[[nodiscard]] std::string_view json_type_name(const nlohmann::json& value) noexcept;

// The text as a JSON string literal, with invalid UTF-8 replaced by U+FFFD.
[[nodiscard]] std::string json_quote(std::string_view text);

}  // namespace sash
