#pragma once
// Content-type sniffing by leading signatures: an ordered table, first match wins.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace sash {

// Returned when no signature matches; callers treat it like "nothing recognised".
inline constexpr std::string_view kSniffUnknown = "text/plain";

// One fixed byte pattern. `mask`, when not empty, has the length of `bytes` and is ANDed with
// the content before comparing. With `search` > 0 the pattern may start anywhere from `offset`
// to `offset + search` (inclusive), for formats whose marker moves a little.
struct SniffPattern {
  std::size_t offset = 0;
  std::string_view bytes;
  std::string_view mask;
  std::size_t search = 0;
};

enum class SniffRule : std::uint8_t {
  kMagic,  // every non-empty pattern matches
  kHtml,   // one of the HTML openers after leading white space, then ">" or " "
  kXml,    // "<?xml" after white space and byte-order marks
  kShell,  // "#!" and at least three bytes
};

enum class SniffCategory : std::uint8_t {
  kWebAssembly,
  kExecutable,
  kCertificate,
  kEbook,
  kImage,
  kVideo,
  kAudio,
  kFont,
  kDocument,
  kArchive,
  kText,
};

struct SniffSignature {
  std::string_view mime;
  SniffCategory category;
  SniffRule rule;
  SniffPattern first;
  SniffPattern second;  // unused when `bytes` is empty
};

// The table in the order it is tried.
[[nodiscard]] std::span<const SniffSignature> sniff_signatures() noexcept;

// Whether one row matches the content.
[[nodiscard]] bool sniff_matches(const SniffSignature& signature,
                                 std::span<const std::uint8_t> content) noexcept;

// The type of the first matching row, or kSniffUnknown.
[[nodiscard]] std::string_view sniff_content_type(std::span<const std::uint8_t> content) noexcept;

}  // namespace sash
