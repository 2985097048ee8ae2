/*
 * Fills kInvokeKeyBytes bytes from an entropy source, getentropy by default, and encodes them as
 * Z85 text; if the source fails, its error is returned and no key is made.
 */
#include "shell/invoke_key.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/z85.hpp"

namespace sash {

Result<void> system_entropy(std::array<std::uint8_t, kInvokeKeyBytes>& out) {
  if (getentropy(out.data(), out.size()) != 0) {
    // errno is copied at once so that building the message cannot change it.
    const int code = errno;
    return Error{std::string("failed to read random bytes for the invoke key: ") +
                 std::strerror(code) + " (os error " + std::to_string(code) + ")"};
  }
  return {};
}

Result<std::string> make_invoke_key(const EntropySource& source) {
  std::array<std::uint8_t, kInvokeKeyBytes> bytes{};
  if (Result<void> filled = source(bytes); !filled) return std::move(filled).take_error();
  return z85_encode(bytes);
}

}  // namespace sash
