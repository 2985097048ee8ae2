/*
 * Looks up built-in content by path. get and csp_hashes first normalize the caller's key. find
 * then hashes it with the table's seed, follows the bucket displacement to one slot, and checks
 * that the stored key matches. get decompresses the entry afresh on every call.
 */
#include "context/content_table.hpp"

#include "base/brotli.hpp"
#include "base/utf8.hpp"
#include "context/perfect_hash.hpp"

namespace sash {

const ContentEntry* ContentTable::find(std::string_view normalized_key) const {
  const ContentTableData& data = *data_;
  if (data.slots.empty() || data.seeds.empty()) return nullptr;
  const std::uint64_t h = perfect_hash_key(normalized_key, data.hash_seed);
  const std::uint32_t index = data.slots[perfect_hash_slot(h, data.seeds, data.slots.size())];
  // kEmptySlot, or any other index past the entries, means the key is absent.
  if (index >= data.entries.size()) return nullptr;  // empty slot
  const ContentEntry& entry = data.entries[index];
  // A perfect hash sends every key, stored or not, to some slot, so the stored key must still be
  // compared.
  return entry.key == normalized_key ? &entry : nullptr;
}

namespace {

// The table's form of a key: absolute, and valid UTF-8.
std::string normalize_key(std::string_view key) {
  std::string normalized;
  // The slash test runs on the raw key: "index.html" becomes "/index.html", and "/a" stays as it
  // is.
  if (!key.starts_with('/')) normalized.push_back('/');
  normalized += is_valid_utf8(key) ? std::string(key) : repair_utf8(key);
  return normalized;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ContentTable::get(std::string_view key) const {
  const ContentEntry* entry = find(normalize_key(key));
  if (entry == nullptr) return std::nullopt;
  return brotli_decompress(entry->brotli);
}

std::vector<std::string> ContentTable::csp_hashes(std::string_view key) const {
  std::vector<std::string> hashes(data_->csp_global.begin(), data_->csp_global.end());
  const std::string normalized = normalize_key(key);
  for (const ContentCspHashes& page : data_->csp_pages) {
    // Every page record with a matching key adds its hashes after the global ones.
    if (page.key == normalized) hashes.insert(hashes.end(), page.hashes.begin(), page.hashes.end());
  }
  return hashes;
}

}  // namespace sash
