/*
 * Tests the invoke key. make_invoke_key takes kInvokeKeyBytes bytes from an entropy source and
 * returns their Z85 text. Fixed bytes pin the exact encoding, keys from the system source are
 * checked for length, alphabet and uniqueness, and a failing source's error passes through
 * unchanged. The file also covers splitting a NUL-separated argument block and reading this
 * process's own arguments.
 */
#include "shell/invoke_key.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/state.hpp"

namespace sash {
namespace {

// The 85 characters Z85 output may contain; the system-key test only checks membership.
constexpr std::string_view kZ85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

// Returns an entropy source that always copies the given bytes into the buffer and succeeds, which
// makes make_invoke_key deterministic.
EntropySource fixed(std::array<std::uint8_t, kInvokeKeyBytes> bytes) {
  return [bytes](std::array<std::uint8_t, kInvokeKeyBytes>& out) -> Result<void> {
    out = bytes;
    return {};
  };
}

TEST(InvokeKey, IsTheZ85FormOfSixteenBytes) {
  struct Case {
    std::array<std::uint8_t, kInvokeKeyBytes> bytes;
    const char* want;
  };
  // Sixteen bytes form four 4-byte groups of five characters each, hence twenty characters. A
  // repeated 8-byte pattern therefore repeats its ten characters.
  const std::vector<Case> cases = {
      {{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B, 0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7,
        0x5B},
       "HelloWorldHelloWorld"},
      {{}, "00000000000000000000"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF},
       "%nSc0%nSc0%nSc0%nSc0"},
  };
  for (const auto& c : cases) {
    auto key = make_invoke_key(fixed(c.bytes));
    ASSERT_TRUE(key.ok()) << key.error();
    EXPECT_EQ(*key, c.want);
  }
}

TEST(InvokeKey, SystemKeysAreTwentyZ85CharactersAndDiffer) {
  std::set<std::string> seen;
  // Eight keys from the system source must all differ, which a source returning repeated bytes
  // would fail.
  for (int i = 0; i < 8; ++i) {
    auto key = make_invoke_key();
    ASSERT_TRUE(key.ok()) << key.error();
    ASSERT_EQ(key->size(), kInvokeKeyLength);
    for (const char c : *key) EXPECT_NE(kZ85Alphabet.find(c), std::string_view::npos) << *key;
    seen.insert(*key);
  }
  EXPECT_EQ(seen.size(), 8U);
}

TEST(InvokeKey, AMissingEntropySourceIsAnError) {
  auto key = make_invoke_key([](std::array<std::uint8_t, kInvokeKeyBytes>&) -> Result<void> {
    // The error text must come back from make_invoke_key exactly as the source returned it.
    return Error{"no entropy (os error 38)"};
  });
  ASSERT_FALSE(key.ok());
  EXPECT_EQ(key.error(), "no entropy (os error 38)");
}

TEST(ProcessEnvironment, ArgumentsAreSplitAtNulBytes) {
  using namespace std::string_literals;
  struct Case {
    std::string block;
    std::vector<std::string> want;
  };
  // Each NUL ends an argument and a final NUL adds no empty item, but an empty argument between
  // two NULs is kept. Text after the last NUL is still an argument, and UTF-8 text passes through
  // unchanged.
  const std::vector<Case> cases = {
      {""s, {}},
      {"kwondorit\0"s, {"kwondorit"}},
      {"kwondorit\0--x\0\0y\0"s, {"kwondorit", "--x", "", "y"}},
      {"no-final-nul"s, {"no-final-nul"}},
      {"퀀도릿\0인자\0"s, {"퀀도릿", "인자"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_arguments(c.block), c.want);
}

TEST(ProcessEnvironment, ReadsThisProcesssArguments) {
  auto environment = read_process_environment();
  ASSERT_TRUE(environment.ok()) << environment.error();
  ASSERT_FALSE(environment->args.empty());
  // The first argument must contain "unit_shell", the name this test binary is expected to carry.
  EXPECT_NE(environment->args.front().find("unit_shell"), std::string::npos);
}

}  // namespace
}  // namespace sash
