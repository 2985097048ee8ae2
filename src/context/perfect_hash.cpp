/*
 * Builds and evaluates hash-and-displace layouts. build_perfect_hash rejects oversized or
 * duplicate key sets, then tries seeds 0 to 63 with try_build. try_build groups keys into buckets
 * by the high half of their hash and, largest bucket first, searches for a displacement that puts
 * every member in a free slot. perfect_hash_slot is the lookup half and must reproduce the same
 * bucket and slot, so both take the bucket count from the length of the displacement array.
 */
#include "context/perfect_hash.hpp"

#include <algorithm>
#include <numeric>
#include <string>
#include <unordered_set>

namespace sash {
namespace {

// Final mixer of SplitMix64: spreads every input bit over the whole word, so a new
// displacement gives the bucket's keys fresh, independent slots.
constexpr std::uint64_t mix64(std::uint64_t x) noexcept {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x;
}

std::size_t bucket_of(std::uint64_t key_hash, std::size_t bucket_count) noexcept {
  return static_cast<std::size_t>((key_hash >> 32) % bucket_count);
}

constexpr std::uint32_t kMaxDisplacement = 1u << 16;
constexpr std::uint64_t kMaxSeeds = 64;

// One attempt with a given hash seed; false when some bucket found no displacement.
bool try_build(std::span<const std::string_view> keys, std::uint64_t seed,
               PerfectHashLayout& layout) {
  const std::size_t n = keys.size();
  // About four keys per bucket, and a quarter more slots than keys. For 10 keys this gives 3
  // buckets and 12 slots; for 0 keys it gives 1 and 1, so neither modulus is by zero.
  const std::size_t bucket_count = std::max<std::size_t>(1, (n + 3) / 4);
  const std::size_t slot_count = std::max<std::size_t>(1, n + n / 4);

  std::vector<std::uint64_t> hashes(n);
  std::vector<std::vector<std::uint32_t>> buckets(bucket_count);
  for (std::size_t i = 0; i < n; ++i) {
    hashes[i] = perfect_hash_key(keys[i], seed);
    buckets[bucket_of(hashes[i], bucket_count)].push_back(static_cast<std::uint32_t>(i));
  }

  // Largest buckets first, while the most slots are still free.
  std::vector<std::size_t> order(bucket_count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return buckets[a].size() > buckets[b].size();
  });

  layout.hash_seed = seed;
  layout.displacements.assign(bucket_count, 0);
  layout.slots.assign(slot_count, kEmptySlot);
  std::vector<std::size_t> chosen;
  for (const std::size_t b : order) {
    const auto& members = buckets[b];
    // Buckets are sorted by size, so the first empty one means every remaining bucket is empty
    // too.
    if (members.empty()) break;
    bool placed = false;
    for (std::uint32_t d = 0; d < kMaxDisplacement && !placed; ++d) {
      layout.displacements[b] = d;
      chosen.clear();
      placed = true;
      for (const std::uint32_t k : members) {
        const std::size_t s = perfect_hash_slot(hashes[k], layout.displacements, slot_count);
        // A slot fails if an earlier bucket owns it or another key of this same bucket just took
        // it; slots are written only after the whole bucket fits.
        if (layout.slots[s] != kEmptySlot ||
            std::find(chosen.begin(), chosen.end(), s) != chosen.end()) {
          placed = false;
          break;
        }
        chosen.push_back(s);
      }
    }
    if (!placed) return false;
    for (std::size_t j = 0; j < members.size(); ++j) layout.slots[chosen[j]] = members[j];
  }
  return true;
}

}  // namespace

std::size_t perfect_hash_slot(std::uint64_t key_hash, std::span<const std::uint32_t> displacements,
                              std::size_t slot_count) noexcept {
  const std::uint32_t d = displacements[bucket_of(key_hash, displacements.size())];
  return static_cast<std::size_t>(mix64(key_hash ^ (std::uint64_t{d} * 0x9E3779B97F4A7C15ull)) %
                                  slot_count);
}

Result<PerfectHashLayout> build_perfect_hash(std::span<const std::string_view> keys) {
  // Indices must stay below kEmptySlot so that no stored index reads as an empty slot. Equal keys
  // hash alike and could never get separate slots.
  if (keys.size() >= kEmptySlot) return make_error("too many keys for a perfect-hash table");
  std::unordered_set<std::string_view> seen;
  for (const std::string_view key : keys) {
    if (!seen.insert(key).second) {
      return make_error("duplicate key in a perfect-hash table: " + std::string(key));
    }
  }
  PerfectHashLayout layout;
  // The layout is reused between attempts; try_build reassigns its seed, displacements and slots
  // each time.
  for (std::uint64_t seed = 0; seed < kMaxSeeds; ++seed) {
    if (try_build(keys, seed, layout)) return layout;
  }
  return make_error("no perfect hash found for the given keys");
}

}  // namespace sash
