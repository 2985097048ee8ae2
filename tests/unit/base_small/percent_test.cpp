#include "base/percent.hpp"

#include <gtest/gtest.h>

#include <string>

namespace sash {
namespace {

TEST(PercentDecode, Table) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"plugin%3Awindow%7Ctitle", "plugin:window|title"},
      {"%3a%7c", ":|"},  // lower-case hex
      {"a%20b", "a b"},
      {"%2525", "%25"},  // decoded once only
      {"100%", "100%"},  // malformed escapes stay as they are
      {"%4", "%4"},
      {"%G1", "%G1"},
      {"%1G", "%1G"},
      {"%%41", "%A"},
      {"+", "+"},  // no form decoding
      {"%00x", std::string("\0x", 2)},
      {"%ED%95%9C", "\xED\x95\x9C"},
      {"%FF%FE", "\xFF\xFE"},  // raw bytes, not repaired here
  };
  for (const Case& c : cases) {
    EXPECT_EQ(percent_decode(c.input), c.expected) << "input `" << c.input << "`";
  }
}

}  // namespace
}  // namespace sash
