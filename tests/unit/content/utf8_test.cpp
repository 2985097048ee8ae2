#include "base/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace sash {
namespace {

#define FFFD "\xEF\xBF\xBD"  // U+FFFD

struct Case {
  std::string input;
  std::string repaired;
  bool valid;
};

// Each maximal subpart of an ill-formed sequence becomes exactly one U+FFFD.
const Case kCases[] = {
    {"", "", true},
    {"plain ascii", "plain ascii", true},
    {std::string("nul\0inside", 10), std::string("nul\0inside", 10), true},
    {"\xC3\xA9", "\xC3\xA9", true},                  // e-acute
    {"\xE2\x80\xA6", "\xE2\x80\xA6", true},          // ellipsis
    {"\xED\x80\x80", "\xED\x80\x80", true},          // Hangul syllable
    {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", true},  // emoji
    {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", true},  // U+10FFFF
    {FFFD, FFFD, true},                              // a replacement is itself valid
    {"\xFF", FFFD, false},
    {"\x80\x80", FFFD FFFD, false},  // lone continuations
    {"\xC0\xAF", FFFD FFFD, false},  // overlong lead never starts
    {"\xC1\xBF", FFFD FFFD, false},
    {"\xE0\x80\xAF", FFFD FFFD FFFD, false},           // overlong three-byte
    {"\xED\xA0\x80", FFFD FFFD FFFD, false},           // surrogate
    {"\xF0\x80\x80\x80", FFFD FFFD FFFD FFFD, false},  // overlong four-byte
    {"\xF4\x90\x80\x80", FFFD FFFD FFFD FFFD, false},  // above U+10FFFF
    {"\xF5\x80", FFFD FFFD, false},
    {"\xC2", FFFD, false},  // truncated at the end
    {"\xE2\x82", FFFD, false},
    {"\xF0\x9F\x98", FFFD, false},
    {"\xE2\x82"
     "A",
     FFFD "A", false},  // truncated before ASCII
    {"\xF0\x9F\x98\xF0\x9F\x98\x80", FFFD "\xF0\x9F\x98\x80", false},
    // The example from the Unicode standard's discussion of U+FFFD substitution.
    {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
     "a" FFFD FFFD FFFD "b" FFFD "c" FFFD FFFD "d", false},
    {"caf\xE9.html", "caf" FFFD ".html", false},  // Latin-1 text
};

TEST(Utf8, RepairReplacesEachMaximalSubpart) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    EXPECT_EQ(repair_utf8(c.input), c.repaired);
    EXPECT_EQ(is_valid_utf8(c.input), c.valid);
    EXPECT_TRUE(is_valid_utf8(repair_utf8(c.input)));
  }
}

#undef FFFD

}  // namespace
}  // namespace sash
