#include "base/z85.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <vector>

namespace sash {
namespace {

TEST(Z85, EncodesTheReferenceVector) {
  const std::array<std::uint8_t, 8> bytes = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  Result<std::string> text = z85_encode(bytes);
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, "HelloWorld");
}

TEST(Z85, EncodesBoundaryGroups) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string expected;
  };
  const Case cases[] = {
      {{}, ""},
      {{0x00, 0x00, 0x00, 0x00}, "00000"},
      // 0xFFFFFFFF = 82*85^4 + 23*85^3 + 54*85^2 + 12*85 + 0 -> "%nSc0".
      {{0xFF, 0xFF, 0xFF, 0xFF}, "%nSc0"},
      {{0x00, 0x00, 0x00, 0x01}, "00001"},
      {{0x00, 0x00, 0x00, 0x55}, "00010"},
  };
  for (const Case& c : cases) {
    Result<std::string> text = z85_encode(c.bytes);
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(*text, c.expected);
  }
}

TEST(Z85, SixteenBytesMakeTwentyCharactersOfTheAlphabet) {
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 17 + 3);
  Result<std::string> text = z85_encode(bytes);
  ASSERT_TRUE(text.ok());
  ASSERT_EQ(text->size(), 20U);
  const std::string alphabet =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  for (char c : *text) EXPECT_NE(alphabet.find(c), std::string::npos) << c;
}

TEST(Z85, RejectsLengthsThatAreNotMultiplesOfFour) {
  for (std::size_t length : {1U, 2U, 3U, 5U, 7U, 17U}) {
    const std::vector<std::uint8_t> bytes(length, 0x41);
    Result<std::string> text = z85_encode(bytes);
    ASSERT_FALSE(text.ok()) << length;
    EXPECT_NE(text.error().find(std::to_string(length)), std::string::npos) << text.error();
  }
}

}  // namespace
}  // namespace sash
