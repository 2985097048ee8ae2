#include "base/wildcard.hpp"

#include <gtest/gtest.h>

#include <string>

namespace sash {
namespace {

struct MatchCase {
  std::string pattern;
  std::string text;
  bool expected;
};

class WildcardMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(WildcardMatch, MatchesWholeText) {
  const MatchCase& c = GetParam();
  Result<WildcardPattern> pattern = WildcardPattern::compile(c.pattern);
  ASSERT_TRUE(pattern.ok()) << pattern.error();
  EXPECT_EQ(pattern->matches(c.text), c.expected)
      << "pattern `" << c.pattern << "` text `" << c.text << "`";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WildcardMatch,
    ::testing::Values(
        // Literal: exact and case-sensitive, whole text only.
        MatchCase{"main", "main", true}, MatchCase{"main", "Main", false},
        MatchCase{"main", "MAIN", false}, MatchCase{"main", "main2", false},
        MatchCase{"main", "xmain", false}, MatchCase{"main", "mai", false},
        MatchCase{"main", "", false}, MatchCase{"", "", true}, MatchCase{"", "a", false},
        // Star.
        MatchCase{"*", "", true}, MatchCase{"*", "anything at all", true},
        MatchCase{"win-*", "win-", true}, MatchCase{"win-*", "win-42", true},
        MatchCase{"win-*", "win", false}, MatchCase{"*-end", "a-b-end", true},
        MatchCase{"*-end", "a-b-en", false}, MatchCase{"a*b*c", "abc", true},
        MatchCase{"a*b*c", "aXbYbZc", true}, MatchCase{"a*b*c", "aXbYc-", false},
        MatchCase{"a**b", "ab", true}, MatchCase{"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaa", false},
        MatchCase{"*/*", "a/b", true},
        // Question mark: exactly one character (one code point, not one byte).
        MatchCase{"?", "a", true}, MatchCase{"?", "", false}, MatchCase{"?", "ab", false},
        MatchCase{"w?n", "win", true}, MatchCase{"w?n", "wn", false},
        MatchCase{"?", "\xED\x95\x9C", true},  // one Hangul syllable, three bytes
        MatchCase{"???", "\xED\x95\x9C", false},
        // Classes, ranges, negation.
        MatchCase{"[abc]", "b", true}, MatchCase{"[abc]", "d", false},
        MatchCase{"[a-c]x", "cx", true}, MatchCase{"[a-c]x", "dx", false},
        MatchCase{"[0-9][0-9]", "42", true}, MatchCase{"[0-9][0-9]", "4a", false},
        MatchCase{"[!0-9]", "a", true}, MatchCase{"[!0-9]", "5", false},
        MatchCase{"[^0-9]", "a", true}, MatchCase{"[^0-9]", "5", false},
        MatchCase{"[]]", "]", true}, MatchCase{"[]a]", "a", true}, MatchCase{"[!]]", "]", false},
        MatchCase{"[!]]", "x", true}, MatchCase{"[a-]", "-", true}, MatchCase{"[a-]", "b", false},
        MatchCase{"[*?]", "*", true}, MatchCase{"[*?]", "x", false}, MatchCase{"[A-Z]", "a", false},
        MatchCase{"[a-z]", "A", false}, MatchCase{"[!a]", "", false},
        // Invalid UTF-8 bytes are single characters and distinct from each other.
        MatchCase{"?", "\xFF", true}, MatchCase{"\xFF", "\xFE", false},
        MatchCase{"\xFF", "\xFF", true}));

TEST(Wildcard, RejectsMalformedPatterns) {
  for (const char* text : {"[abc", "[", "[]", "[!]", "main[", "[z-a]"}) {
    Result<WildcardPattern> pattern = WildcardPattern::compile(text);
    ASSERT_FALSE(pattern.ok()) << "pattern `" << text << "` compiled";
    EXPECT_NE(pattern.error().find(text), std::string::npos) << pattern.error();
  }
}

TEST(Wildcard, KeepsItsText) {
  Result<WildcardPattern> pattern = WildcardPattern::compile("win-[0-9]*");
  ASSERT_TRUE(pattern.ok());
  EXPECT_EQ(pattern->text(), "win-[0-9]*");
}

}  // namespace
}  // namespace sash
