/*
 * Tests build_perfect_hash together with the lookup helpers perfect_hash_key and
 * perfect_hash_slot. The probe helper hashes a key with the layout's seed, picks a slot through
 * the displacements and returns the key index stored there, reproducing a lookup. The cases cover
 * sizes from 1 to 5000, near-identical keys including an empty string and an embedded NUL, refusal
 * of duplicates, an empty key set, and the seeded FNV-1a key hash.
 */
#include "context/perfect_hash.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sash {
namespace {

// Index of the key stored in the slot a lookup would probe, or kEmptySlot.
std::uint32_t probe(const PerfectHashLayout& layout, std::string_view key) {
  // A hit returns the key's index in the input vector. A key that is not in the set can still land
  // on a filled slot, so callers must compare the keys.
  const std::uint64_t h = perfect_hash_key(key, layout.hash_seed);
  return layout.slots[perfect_hash_slot(h, layout.displacements, layout.slots.size())];
}

// For example, n = 3 with "/page-" gives "/page-0", "/page-1" and "/page-2".
std::vector<std::string> numbered_keys(std::size_t n, std::string_view prefix) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < n; ++i) keys.push_back(std::string(prefix) + std::to_string(i));
  return keys;
}

TEST(PerfectHash, EveryKeyGetsItsOwnSlotAndOthersMissAcrossSizes) {
  for (const std::size_t n : {1u, 2u, 3u, 4u, 5u, 17u, 100u, 1000u, 5000u}) {
    SCOPED_TRACE(n);
    const std::vector<std::string> owned = numbered_keys(n, "/page-");
    const std::vector<std::string_view> keys(owned.begin(), owned.end());
    auto layout = build_perfect_hash(keys);
    ASSERT_TRUE(layout.ok()) << layout.error();
    ASSERT_FALSE(layout->slots.empty());
    ASSERT_FALSE(layout->displacements.empty());

    // Every filled slot must hold an index below n. A set of size n then proves no index appears
    // twice and none is missing.
    std::set<std::uint32_t> filled;
    for (const std::uint32_t s : layout->slots) {
      if (s != kEmptySlot) {
        EXPECT_LT(s, n);
        filled.insert(s);
      }
    }
    EXPECT_EQ(filled.size(), n);  // each key in exactly one slot

    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(probe(*layout, keys[i]), i);

    // A key outside the set probes an empty slot or one holding a different key.
    for (const std::string& other : numbered_keys(n, "/other-")) {
      const std::uint32_t s = probe(*layout, other);
      // keys[s] is in range because every filled slot was checked to be below n. The comparison is
      // what turns a collision into a miss.
      EXPECT_TRUE(s == kEmptySlot || keys[s] != other);
    }
  }
}

TEST(PerfectHash, NearlyEqualKeysAreSeparated) {
  const std::vector<std::string_view> keys = {"",
                                              "/",
                                              "//",
                                              "/a",
                                              "/b",
                                              "/ab",
                                              "/ba",
                                              "/index.html",
                                              "/index.htm",
                                              "/Index.html",
                                              std::string_view("/x\0", 3),
                                              "/x"};
  auto layout = build_perfect_hash(keys);
  ASSERT_TRUE(layout.ok()) << layout.error();
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(probe(*layout, keys[i]), i) << keys[i];
}

TEST(PerfectHash, DuplicateKeysAreRefused) {
  const std::vector<std::string_view> keys = {"/a", "/b", "/a"};
  const auto layout = build_perfect_hash(keys);
  ASSERT_FALSE(layout.ok());
  // Besides failing, the error text must name the problem with the word "duplicate".
  EXPECT_NE(layout.error().find("duplicate"), std::string::npos);
}

TEST(PerfectHash, EmptyKeySetGivesAnAllEmptyTable) {
  const auto layout = build_perfect_hash({});
  ASSERT_TRUE(layout.ok());
  // The layout may still have slots with no keys, but every one must be empty so that any lookup
  // misses.
  for (const std::uint32_t s : layout->slots) EXPECT_EQ(s, kEmptySlot);
}

TEST(PerfectHash, KeyHashIsSeededFnv1a) {
  // Published 64-bit FNV-1a values; the seed is folded into the offset basis.
  EXPECT_EQ(perfect_hash_key("", 0), 0xCBF29CE484222325ull);
  EXPECT_EQ(perfect_hash_key("a", 0), 0xAF63DC4C8601EC8Cull);
  EXPECT_EQ(perfect_hash_key("foobar", 0), 0x85944171F73967E8ull);
  // With seed 0 the hash must equal plain FNV-1a. A different seed must change the result for the
  // same key.
  EXPECT_NE(perfect_hash_key("a", 1), perfect_hash_key("a", 0));
}

}  // namespace
}  // namespace sash
