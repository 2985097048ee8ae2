#pragma once
// Semantic versions (SemVer 2.0): major.minor.patch, optional pre-release and build metadata.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace sash {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // without "-", empty when none
  std::string build;        // without "+", empty when none

  // "1.2.3-beta.1+exp.sha"
  [[nodiscard]] std::string to_string() const;

  // Precedence: build metadata is ignored, a pre-release sorts before its release.
  [[nodiscard]] std::strong_ordering precedence(const SemVer& other) const;

  friend bool operator==(const SemVer&, const SemVer&) = default;
};

// Parses the whole text; the error names the part that is wrong.
[[nodiscard]] Result<SemVer> parse_semver(std::string_view text);

}  // namespace sash
