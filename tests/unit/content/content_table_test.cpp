/*
 * Tests ContentTable, which maps path keys to brotli-compressed contents and decompresses an entry
 * on get. The built-in tests compare builtin_content_data() against the files under
 * SASH_TEST_DIST_DIR. The lookup tests build tables from OwnedContentTable, which holds hand-made
 * entries and hash lists. Keys match with or without a leading slash. get returns a new byte
 * vector, or nullopt both for absent keys and for streams that fail to decode, and csp_hashes
 * returns the global hashes followed by the page's own.
 */
#include "context/content_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "owned_content_table.hpp"

namespace sash {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::brotli_compress;
using testing::OwnedContentTable;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Returns nullopt when the file cannot be opened, so callers can choose between skipping and
// failing; the extra parentheses keep the first iterator from being parsed as a function
// declaration.
std::optional<Bytes> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The built-in table is generated from this folder; it is the reference.
const fs::path kDistDir = SASH_TEST_DIST_DIR;

TEST(PlaceholderPage, SourceFileHoldsExactlyTheTwoLines) {
  // Reads the source tree's dist folder rather than kDistDir, because the content folder used by a
  // build may be a different one.
  const auto page = read_file(fs::path(SASH_TEST_SOURCE_DIR) / "dist" / "index.html");
  ASSERT_TRUE(page.has_value());
  const std::string expected =
      "<!doctype html><meta charset=\"utf-8\"><title>\xED\x80\x80\xEB\x8F\x84\xEB\xA6\xBF"
      "</title>\n"
      "<p style=\"font-family:sans-serif;color:#666;padding:40px\">"
      "\xED\x80\x80\xEB\x8F\x84\xEB\xA6\xBF\xEC\x9D\x84 \xEB\xB6\x88\xEB\x9F\xAC\xEC\x98\xA4"
      "\xEB\x8A\x94 \xEC\xA4\x91\xE2\x80\xA6</p>\n";
  EXPECT_EQ(*page, bytes_of(expected));
}

TEST(BuiltinContent, IndexPageIsServedByteForByteWithOrWithoutLeadingSlash) {
  const auto on_disk = read_file(kDistDir / "index.html");
  // Skips instead of failing, because a build's content folder need not contain an index page.
  if (!on_disk) GTEST_SKIP() << "this build's content folder has no index.html";
  const ContentTable table(builtin_content_data());
  // Both spellings of the key must yield the same bytes as the file on disk.
  for (const char* key : {"/index.html", "index.html"}) {
    SCOPED_TRACE(key);
    const auto got = table.get(key);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, *on_disk);
  }
}

// Keys the generator must produce: "/" + every regular file's path below the folder, sorted.
std::vector<std::string> dist_keys() {
  std::vector<std::string> keys;
  // Only regular files become keys; lexically_relative plus generic_string gives forward slashes
  // on any platform, so kDistDir/assets/a.js becomes "/assets/a.js".
  for (const auto& item : fs::recursive_directory_iterator(kDistDir)) {
    if (item.is_regular_file()) {
      keys.push_back("/" + item.path().lexically_relative(kDistDir).generic_string());
    }
  }
  // Sorting is needed both for the comparison with entries() and for the binary_search in
  // KeysOutsideTheTableYieldNothing.
  std::sort(keys.begin(), keys.end());
  return keys;
}

TEST(BuiltinContent, HoldsEveryFileOfTheContentFolderAndNothingElse) {
  const std::vector<std::string> expected_keys = dist_keys();
  const ContentTable table(builtin_content_data());
  std::vector<std::string> keys;
  for (const ContentEntry& entry : table.entries()) keys.emplace_back(entry.key);
  EXPECT_EQ(keys, expected_keys);  // table order is key order

  for (const std::string& key : expected_keys) {
    SCOPED_TRACE(key);
    const auto got = table.get(key);
    ASSERT_TRUE(got.has_value());
    // substr(1) drops the leading slash so the key joins as a relative path under kDistDir;
    // value() throws if the file is unreadable.
    EXPECT_EQ(*got, read_file(kDistDir / key.substr(1)).value());
  }
}

TEST(BuiltinContent, KeysOutsideTheTableYieldNothing) {
  const std::vector<std::string> present = dist_keys();
  const ContentTable table(builtin_content_data());
  // Near misses: a different extension, the root, the empty key, another case, a doubled slash, a
  // trailing slash, a dot segment, a query, and an embedded NUL, where the length 12 keeps the NUL
  // that a plain literal constructor would cut off.
  const std::string keys[] = {"/index.htm",    "/",
                              "/other.html",   "",
                              "/INDEX.HTML",   "//index.html",
                              "/index.html/",  "/./index.html",
                              "/index.html?x", std::string("/index.html\0", 12)};
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    // A content folder chosen for another build may really hold some of these.
    if (std::binary_search(present.begin(), present.end(), key)) continue;
    EXPECT_FALSE(table.get(key).has_value());
  }
}

TEST(BuiltinContent, EachGetReturnsAFreshEqualBuffer) {
  const ContentTable table(builtin_content_data());
  if (table.entries().empty()) GTEST_SKIP() << "this build's content folder is empty";
  const std::string key(table.entries().front().key);
  auto first = table.get(key);
  auto second = table.get(key);
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*first, *second);
  // Distinct data pointers show that each get allocates its own buffer.
  EXPECT_NE(first->data(), second->data());
  // The caller owns the buffer: changing one leaves the next get untouched.
  (*first)[0] = static_cast<std::uint8_t>((*first)[0] ^ 0xFF);
  EXPECT_EQ(table.get(key), second);
}

// The built-in table has no global or per-page hashes, so present and absent keys alike get an
// empty list.
TEST(BuiltinContent, CarriesNoContentSecurityHashes) {
  const ContentTable table(builtin_content_data());
  for (const char* key : {"/index.html", "index.html", "/absent.html"}) {
    EXPECT_TRUE(table.csp_hashes(key).empty()) << key;
  }
}

TEST(ContentTableLookup, CorruptOrTruncatedStreamsYieldNothingLikeAbsentKeys) {
  // Halving the compressed length leaves a stream that ends mid-data.
  Bytes truncated = brotli_compress(std::string(5000, 'q'));
  truncated.resize(truncated.size() / 2);
  Bytes trailing = brotli_compress("fine");
  trailing.push_back(0x00);
  OwnedContentTable owned({
      {"/good.html", brotli_compress("<p>good</p>")},
      {"/corrupt.html", {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01}},
      {"/truncated.txt", truncated},
      {"/empty-stream.bin", {}},
      {"/trailing.txt", trailing},
  });
  const ContentTable table = owned.table();
  EXPECT_EQ(table.get("/good.html"), bytes_of("<p>good</p>"));
  // The slash-less "corrupt.html" checks that key normalization still leads to the failing entry
  // and not to some other result.
  for (const char* key :
       {"/corrupt.html", "corrupt.html", "/truncated.txt", "/empty-stream.bin", "/trailing.txt"}) {
    EXPECT_FALSE(table.get(key).has_value()) << key;
  }
  // The corrupt entry is still listed; it is only its content that cannot be had.
  EXPECT_EQ(table.entries().size(), 5u);
}

// The stored key holds EF BF BD, the UTF-8 form of U+FFFD. Each invalid byte or cut-off sequence
// in a lookup key is replaced by one U+FFFD, so E9, FF and C3 each reach the stored key. E9 E9
// becomes two replacements and matches nothing.
TEST(ContentTableLookup, InvalidUtf8InTheKeyBecomesReplacementCharacter) {
  OwnedContentTable owned({
      {"/caf\xEF\xBF\xBD.html", brotli_compress("repaired")},
      {"/plain.html", brotli_compress("plain")},
  });
  const ContentTable table = owned.table();
  struct Case {
    std::string key;
    std::optional<Bytes> expected;
  };
  const Case cases[] = {
      {"/caf\xEF\xBF\xBD.html", bytes_of("repaired")},
      {"/caf\xE9.html", bytes_of("repaired")},  // Latin-1 e-acute
      {"caf\xFF.html", bytes_of("repaired")},
      {"/caf\xC3.html", bytes_of("repaired")},  // truncated two-byte sequence
      {"/caf\xE9\xE9.html", std::nullopt},      // two bad bytes -> two replacements
      {"/caf.html", std::nullopt},
      {"/plain.html", bytes_of("plain")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(table.get(c.key), c.expected);
  }
}

// 600 keys alternate .css for even i and .js for odd i. For i = 7 the test finds "/assets/7.js"
// and "assets/7.js", rejects "/assets/7.css", and rejects "/assets/607.js", which is outside the
// range.
TEST(ContentTableLookup, ManyEntriesEachFoundOthersRejected) {
  std::vector<OwnedContentTable::Item> items;
  for (int i = 0; i < 600; ++i) {
    const std::string key = "/assets/" + std::to_string(i) + (i % 2 ? ".js" : ".css");
    items.push_back({key, brotli_compress("body of " + key)});
  }
  OwnedContentTable owned(std::move(items));
  const ContentTable table = owned.table();
  for (int i = 0; i < 600; ++i) {
    const std::string key = "/assets/" + std::to_string(i) + (i % 2 ? ".js" : ".css");
    EXPECT_EQ(table.get(key), bytes_of("body of " + key));
    EXPECT_EQ(table.get(key.substr(1)), bytes_of("body of " + key));
    EXPECT_FALSE(table.get("/assets/" + std::to_string(i) + (i % 2 ? ".css" : ".js")));
    EXPECT_FALSE(table.get("/assets/" + std::to_string(i + 600) + ".js"));
  }
}

TEST(ContentTableLookup, EmptyTableFindsNothing) {
  // A value-initialized ContentTableData has no entries and no hashes, and every query on it
  // returns empty.
  const ContentTableData empty{};
  const ContentTable table(empty);
  EXPECT_FALSE(table.get("/index.html").has_value());
  EXPECT_TRUE(table.entries().empty());
  EXPECT_TRUE(table.csp_hashes("/index.html").empty());

  // An OwnedContentTable built with no items also finds nothing, even for "/".
  OwnedContentTable owned({});
  EXPECT_FALSE(owned.table().get("/").has_value());
}

TEST(ContentTableLookup, CspHashesAreGlobalFollowedByThePagesOwn) {
  OwnedContentTable owned(
      {{"/index.html", brotli_compress("x")}, {"/b.html", brotli_compress("y")}},
      {"'sha256-g1'", "'sha256-g2'"},
      {{"/index.html", {"'sha256-i1'"}}, {"/b.html", {"'sha256-b1'"}}});
  const ContentTable table = owned.table();
  using List = std::vector<std::string>;
  // Global hashes come first in their given order, followed by the page's own; the slash-less key
  // gets the same list, and an unknown page gets only the globals.
  EXPECT_EQ(table.csp_hashes("/index.html"), (List{"'sha256-g1'", "'sha256-g2'", "'sha256-i1'"}));
  EXPECT_EQ(table.csp_hashes("index.html"), (List{"'sha256-g1'", "'sha256-g2'", "'sha256-i1'"}));
  EXPECT_EQ(table.csp_hashes("/b.html"), (List{"'sha256-g1'", "'sha256-g2'", "'sha256-b1'"}));
  EXPECT_EQ(table.csp_hashes("/none.html"), (List{"'sha256-g1'", "'sha256-g2'"}));
}

}  // namespace
}  // namespace sash
