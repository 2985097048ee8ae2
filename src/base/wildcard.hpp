#pragma once
// Wildcard patterns for labels: compiled once, matched many times. Supported: `*` (any run of
// characters, also empty), `?` (exactly one character) and `[...]` classes with ranges (`a-z`)
// and negation by a leading `!` or `^`. A `]` right after the opening `[` (or after the
// negation mark) is a literal member. Matching is case-sensitive and covers the whole text.
// Characters are UTF-8 code points; a byte that is not part of valid UTF-8 counts as one
// character of its own.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace sash {

class WildcardPattern {
 public:
  // Fails for an unclosed class (`[]` is one: its `]` is a member) and a reversed range (`[z-a]`).
  [[nodiscard]] static Result<WildcardPattern> compile(std::string_view pattern);

  [[nodiscard]] bool matches(std::string_view text) const;
  // The pattern text as given to compile().
  [[nodiscard]] const std::string& text() const noexcept { return text_; }

  friend bool operator==(const WildcardPattern& a, const WildcardPattern& b) {
    return a.text_ == b.text_;
  }

 private:
  struct Range {
    char32_t first;
    char32_t last;
  };
  struct Token {
    enum class Kind { kLiteral, kAnyOne, kAnyRun, kClass };
    Kind kind = Kind::kLiteral;
    char32_t literal = 0;
    bool negated = false;
    std::vector<Range> ranges;
  };

  WildcardPattern() = default;
  [[nodiscard]] static bool token_accepts(const Token& token, char32_t c);

  std::string text_;
  std::vector<Token> tokens_;
};

}  // namespace sash
