#pragma once
// A content table built at run time with the same layout the generator writes, owning its
// storage, so tests can hold entries the build never would (corrupt streams, odd keys).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "context/content_table.hpp"

namespace sash::testing {

std::vector<std::uint8_t> brotli_compress(std::string_view plain);

class OwnedContentTable {
 public:
  struct Item {
    std::string key;                   // stored as given (no normalisation)
    std::vector<std::uint8_t> stream;  // stored as given (need not be valid brotli)
  };
  struct PageHashes {
    std::string key;
    std::vector<std::string> hashes;
  };

  explicit OwnedContentTable(std::vector<Item> items, std::vector<std::string> csp_global = {},
                             std::vector<PageHashes> csp_pages = {});
  OwnedContentTable(const OwnedContentTable&) = delete;
  OwnedContentTable& operator=(const OwnedContentTable&) = delete;

  [[nodiscard]] const ContentTableData& data() const { return data_; }
  [[nodiscard]] ContentTable table() const { return ContentTable(data_); }

 private:
  std::vector<Item> items_;
  std::vector<ContentEntry> entries_;
  std::vector<std::uint32_t> seeds_;
  std::vector<std::uint32_t> slots_;
  std::vector<std::string> csp_global_;
  std::vector<std::string_view> csp_global_views_;
  std::vector<PageHashes> csp_pages_;
  std::vector<std::vector<std::string_view>> csp_page_views_;
  std::vector<ContentCspHashes> csp_page_entries_;
  ContentTableData data_;
};

}  // namespace sash::testing
