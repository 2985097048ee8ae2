/*
 * Builds a content table at run time for tests. The constructor takes ownership of the items and
 * CSP hash lists, builds a perfect-hash layout over the item keys, then fills vectors of views and
 * entries that data_ refers to, all pointing into the object's own members. brotli_compress
 * produces valid streams for items that need them.
 */
#include "owned_content_table.hpp"

#include <brotli/encode.h>

#include <stdexcept>

#include "context/perfect_hash.hpp"

namespace sash::testing {

std::vector<std::uint8_t> brotli_compress(std::string_view plain) {
  // The buffer starts at Brotli's worst-case bound. The encoder overwrites size with the real
  // length, and the vector is then shrunk to that length.
  std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  std::vector<std::uint8_t> out(size);
  if (BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                            plain.size(), reinterpret_cast<const std::uint8_t*>(plain.data()),
                            &size, out.data()) != BROTLI_TRUE) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

OwnedContentTable::OwnedContentTable(std::vector<Item> items, std::vector<std::string> csp_global,
                                     std::vector<PageHashes> csp_pages)
    : items_(std::move(items)),
      csp_global_(std::move(csp_global)),
      csp_pages_(std::move(csp_pages)) {
  // The keys are taken from items_ after the move, so the views point into the table's own
  // strings. Their order matches items_, so an index stored in a slot also indexes entries_.
  std::vector<std::string_view> keys;
  for (const Item& item : items_) {
    keys.push_back(item.key);
    entries_.push_back(ContentEntry{item.key, item.stream});
  }
  auto layout = build_perfect_hash(keys);
  // A failed layout, such as one over duplicate keys, throws with the builder's message.
  if (!layout) throw std::runtime_error(layout.error());
  seeds_ = std::move(layout->displacements);
  slots_ = std::move(layout->slots);

  csp_global_views_.assign(csp_global_.begin(), csp_global_.end());
  for (const PageHashes& page : csp_pages_) {
    csp_page_views_.emplace_back(page.hashes.begin(), page.hashes.end());
  }
  // Entries are made only after every page view vector exists, so none is created while
  // csp_page_views_ can still grow and move its elements.
  for (std::size_t i = 0; i < csp_pages_.size(); ++i) {
    csp_page_entries_.push_back(ContentCspHashes{csp_pages_[i].key, csp_page_views_[i]});
  }
  // The hash seed is read from layout after displacements and slots were moved out; the seed
  // itself is left untouched.
  data_ = ContentTableData{entries_,          seeds_,           slots_, layout->hash_seed,
                           csp_global_views_, csp_page_entries_};
}

}  // namespace sash::testing
