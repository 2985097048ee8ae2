#pragma once
// The built-in content: a read-only perfect-hash table from "/path" keys to brotli streams.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sash {

struct ContentEntry {
  std::string_view key;                  // "/index.html"
  std::span<const std::uint8_t> brotli;  // the stored stream, nothing else
};

// Content-security hashes listed for one HTML page.
struct ContentCspHashes {
  std::string_view key;
  std::span<const std::string_view> hashes;
};

// Layout of a generated table: entries plus the parameters of its perfect hash
// (see context/perfect_hash.hpp).
struct ContentTableData {
  std::span<const ContentEntry> entries;         // table order
  std::span<const std::uint32_t> seeds;          // one displacement per bucket
  std::span<const std::uint32_t> slots;          // slot -> index into entries (or kEmptySlot)
  std::uint64_t hash_seed = 0;                   // seed of the key hash
  std::span<const std::string_view> csp_global;  // hashes for every page
  std::span<const ContentCspHashes> csp_pages;   // hashes for single pages
};

class ContentTable {
 public:
  explicit ContentTable(const ContentTableData& data) : data_(&data) {}

  // Plain bytes of an entry, decompressed afresh into a buffer the caller owns; nothing for
  // an absent key or a stream that does not decompress. The key gets a leading "/" when it
  // lacks one; invalid UTF-8 in it becomes U+FFFD.
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;

  // Global content-security hashes followed by the key's own (both empty in this build).
  [[nodiscard]] std::vector<std::string> csp_hashes(std::string_view key) const;

  // Keys and stored streams, in table order.
  [[nodiscard]] std::span<const ContentEntry> entries() const { return data_->entries; }

  // Called once when the shell's setup runs; the table needs nothing.
  void setup() const {}

 private:
  [[nodiscard]] const ContentEntry* find(std::string_view normalized_key) const;
  const ContentTableData* data_;
};

// The table generated at build time from KWONDORIT_DIST_DIR.
[[nodiscard]] const ContentTableData& builtin_content_data();

}  // namespace sash
