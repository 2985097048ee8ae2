/*
 * Checks brotli_decompress against streams built by the test helper brotli_compress. It covers
 * round trips over inputs of varied length and byte content, every strict prefix of a valid
 * stream, and a few malformed streams. Each test compresses first, then passes the whole buffer or
 * a span of it to the decoder, which must return the original bytes or an empty optional.
 */
#include "base/brotli.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "owned_content_table.hpp"

namespace sash {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::brotli_compress;

// The fixed seed gives the same string on every run, so a failure reproduces; each char keeps the
// low 8 bits of one generator output.
std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

struct RoundTrip {
  const char* name;
  std::string plain;
};

TEST(Brotli, RoundTripsAcrossWindowSizes) {
  std::string all_bytes;
  for (int i = 0; i < 256; ++i) all_bytes.push_back(static_cast<char>(i));
  // Cases range from empty input through all 256 byte values to long runs and random data;
  // SCOPED_TRACE below names whichever case fails.
  const RoundTrip cases[] = {
      {"empty", ""},
      {"one byte", "a"},
      {"text", "<p>\xED\x80\x80\xEB\x8F\x84\xEB\xA6\xBF</p>\n"},
      {"every byte value", all_bytes},
      {"exactly one window", std::string(4096, 'w')},
      {"highly compressible, many output windows", std::string(300000, 'z')},
      {"incompressible, many input windows", random_bytes(50000, 7)},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes stream = brotli_compress(c.plain);
    const auto plain = brotli_decompress(stream);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(*plain, Bytes(c.plain.begin(), c.plain.end()));
  }
}

TEST(Brotli, EveryTruncationOfAStreamIsAnError) {
  for (const std::string& plain : {std::string("short text"), random_bytes(9000, 3)}) {
    const Bytes stream = brotli_compress(plain);
    // len stays below stream.size(), so only strict prefixes are fed, starting with the empty span
    // at len 0.
    for (std::size_t len = 0; len < stream.size(); ++len) {
      const auto got = brotli_decompress(std::span(stream.data(), len));
      EXPECT_FALSE(got.has_value()) << "prefix of " << len << " of " << stream.size();
    }
  }
}

TEST(Brotli, MalformedStreamsAreErrors) {
  // A valid stream plus one extra byte must still fail, so the decoder has to reject anything
  // after the stream ends.
  Bytes trailing = brotli_compress("done");
  trailing.push_back('!');
  const Bytes cases[] = {
      {0xFF, 0xFF, 0xFF, 0xFF},              // reserved window bits and garbage
      {'<', 'h', 't', 'm', 'l', '>', '\n'},  // plain text, not a stream
      trailing,                              // bytes after the end of a stream
  };
  for (const Bytes& stream : cases) EXPECT_FALSE(brotli_decompress(stream).has_value());
}

}  // namespace
}  // namespace sash
