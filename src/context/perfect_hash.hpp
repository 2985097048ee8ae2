#pragma once
// Hash-and-displace perfect hashing for fixed key sets. A lookup hashes the key once (seeded
// 64-bit FNV-1a), picks a bucket from the high half, mixes the bucket's displacement into the
// hash to get a slot, and compares the one key stored there.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace sash {

inline constexpr std::uint32_t kEmptySlot = 0xFFFFFFFFu;

struct PerfectHashLayout {
  std::uint64_t hash_seed = 0;
  std::vector<std::uint32_t> displacements;  // one per bucket
  std::vector<std::uint32_t> slots;          // slot -> key index, or kEmptySlot
};

[[nodiscard]] constexpr std::uint64_t perfect_hash_key(std::string_view key,
                                                       std::uint64_t seed) noexcept {
  std::uint64_t h = 0xCBF29CE484222325ull ^ seed;
  for (const char c : key) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 0x100000001B3ull;
  }
  return h;
}

// Slot of a key hash under a layout. `displacements` and `slot_count` must not be empty/zero.
[[nodiscard]] std::size_t perfect_hash_slot(std::uint64_t key_hash,
                                            std::span<const std::uint32_t> displacements,
                                            std::size_t slot_count) noexcept;

// Builds a layout in which every key lands in its own slot. Fails on duplicate keys; the
// index stored in a slot is the key's position in `keys`.
[[nodiscard]] Result<PerfectHashLayout> build_perfect_hash(std::span<const std::string_view> keys);

}  // namespace sash
