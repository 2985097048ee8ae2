/*
 * Parses version text into a SemVer in three steps. Build metadata after the first '+' is peeled
 * off first, then a pre-release after the first '-' in what is left, and the remainder must be
 * exactly three dot-separated numbers. Each step stops at the first fault and returns an error
 * that quotes the whole input. SemVer::to_string rebuilds the text. precedence orders two versions
 * by major, minor and patch, then by pre-release identifiers, and never looks at build.
 */
#include "base/semver.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace sash {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view s) { return std::all_of(s.begin(), s.end(), is_digit); }

// Always yields at least one part: "" gives one empty part and "a..b" gives "a", "", "b". This is
// what lets check_identifiers report empty identifiers.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = s.find('.', start);
    parts.push_back(s.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

Result<std::uint64_t> parse_number(std::string_view part, std::string_view what,
                                   std::string_view text) {
  auto fail = [&](std::string_view why) {
    return make_error("invalid version \"" + std::string(text) + "\": " + std::string(what) + " " +
                      std::string(why));
  };
  if (part.empty()) return fail("is empty");
  if (!all_digits(part)) return fail("is not a number");
  if (part.size() > 1 && part[0] == '0') return fail("has a leading zero");
  std::uint64_t value = 0;
  for (char c : part) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying so the test itself cannot overflow. With value 1844674407370955161
    // and digit 6 the bound is (max - 6) / 10 = 1844674407370955160, so the digit is refused;
    // digit 5 passes and yields exactly the maximum.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      return fail("is too large");
    }
    value = value * 10 + digit;
  }
  return value;
}

Result<void> check_identifiers(std::string_view list, bool numeric_rules, std::string_view what,
                               std::string_view text) {
  for (std::string_view id : split_dots(list)) {
    auto fail = [&](std::string_view why) {
      return make_error("invalid version \"" + std::string(text) + "\": " + std::string(what) +
                        " identifier \"" + std::string(id) + "\" " + std::string(why));
    };
    if (id.empty()) return fail("is empty");
    if (!std::all_of(id.begin(), id.end(), is_identifier_char)) {
      return fail("may hold only ASCII letters, digits and '-'");
    }
    // Only pre-release identifiers made wholly of digits refuse a leading zero: "01" fails, while
    // "0a" and a build identifier "01" pass.
    if (numeric_rules && id.size() > 1 && id[0] == '0' && all_digits(id)) {
      return fail("has a leading zero");
    }
  }
  return {};
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
  std::string_view core = text;
  SemVer version;
  // Build is removed before the '-' search, so a hyphen inside it, as in "1.0.0+build-7", is not
  // mistaken for a pre-release start.
  if (const auto plus = core.find('+'); plus != std::string_view::npos) {
    const std::string_view build = core.substr(plus + 1);
    if (auto checked = check_identifiers(build, false, "build", text); !checked) {
      return std::move(checked).take_error();
    }
    version.build = std::string(build);
    core = core.substr(0, plus);
  }
  // Splits at the first '-', so "1.0.0-x-y" has pre-release "x-y". "1.0.0-" fails, because an
  // empty list still splits into one empty identifier.
  if (const auto dash = core.find('-'); dash != std::string_view::npos) {
    const std::string_view pre = core.substr(dash + 1);
    if (auto checked = check_identifiers(pre, true, "pre-release", text); !checked) {
      return std::move(checked).take_error();
    }
    version.pre_release = std::string(pre);
    core = core.substr(0, dash);
  }
  const auto parts = split_dots(core);
  if (parts.size() != 3) {
    return make_error("invalid version \"" + std::string(text) + "\": expected major.minor.patch");
  }
  static constexpr std::string_view kNames[] = {"major", "minor", "patch"};
  // Pointers let one loop fill major, minor and patch in order, each paired with its name for
  // error text.
  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    auto number = parse_number(parts[i], kNames[i], text);
    if (!number) return std::move(number).take_error();
    *fields[i] = *number;
  }
  return version;
}

std::string SemVer::to_string() const {
  std::string out =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) out += "-" + pre_release;
  if (!build.empty()) out += "+" + build;
  return out;
}

std::strong_ordering SemVer::precedence(const SemVer& other) const {
  if (auto c = major <=> other.major; c != 0) return c;
  if (auto c = minor <=> other.minor; c != 0) return c;
  if (auto c = patch <=> other.patch; c != 0) return c;
  // Comparing the two emptiness flags ranks true above false, so 1.0.0 against 1.0.0-rc gives
  // greater and the reverse gives less.
  if (pre_release.empty() || other.pre_release.empty()) {
    // A release outranks any of its pre-releases.
    return pre_release.empty() <=> other.pre_release.empty();
  }
  const auto mine = split_dots(pre_release);
  const auto theirs = split_dots(other.pre_release);
  for (std::size_t i = 0; i < mine.size() && i < theirs.size(); ++i) {
    const bool a_num = all_digits(mine[i]);
    const bool b_num = all_digits(theirs[i]);
    if (a_num && b_num) {
      // No leading zeros, so the longer text is the larger number.
      if (auto c = mine[i].size() <=> theirs[i].size(); c != 0) return c;
      if (auto c = mine[i].compare(theirs[i]) <=> 0; c != 0) return c;
    } else if (a_num != b_num) {
      // A numeric identifier ranks below an alphanumeric one, so 1.0.0-1 precedes 1.0.0-alpha.
      return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = mine[i].compare(theirs[i]) <=> 0; c != 0) {
      return c;
    }
  }
  // When every shared identifier is equal, the longer list ranks higher, so 1.0.0-alpha precedes
  // 1.0.0-alpha.1.
  return mine.size() <=> theirs.size();
}

}  // namespace sash
