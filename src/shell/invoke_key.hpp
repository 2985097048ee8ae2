#pragma once
// The invoke key: 16 bytes from the system's entropy source, as 20 characters of Z85 text. Made
// once per process; pages must echo it with every command call.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "base/result.hpp"

namespace sash {

inline constexpr std::size_t kInvokeKeyBytes = 16;
inline constexpr std::size_t kInvokeKeyLength = 20;

using EntropySource = std::function<Result<void>(std::array<std::uint8_t, kInvokeKeyBytes>&)>;

// getentropy(3); the error names the system error.
[[nodiscard]] Result<void> system_entropy(std::array<std::uint8_t, kInvokeKeyBytes>& out);

[[nodiscard]] Result<std::string> make_invoke_key(const EntropySource& source = system_entropy);

}  // namespace sash
