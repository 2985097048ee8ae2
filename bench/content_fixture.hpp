#pragma once
// A content table made at run time with a typical front end (an HTML page, a large script, a
// style sheet), since the built-in content of this build is a single small placeholder page.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "context/content_table.hpp"

namespace sash::bench {

std::vector<std::uint8_t> brotli_compress(std::string_view plain);

// Deterministic front-end sources of roughly the given size.
std::string sample_html(std::size_t size);
std::string sample_script(std::size_t size);

class FixtureContent {
 public:
  struct File {
    std::string key;  // "/index.html"
    std::string plain;
  };

  explicit FixtureContent(std::vector<File> files);
  FixtureContent(const FixtureContent&) = delete;
  FixtureContent& operator=(const FixtureContent&) = delete;

  [[nodiscard]] ContentTable table() const { return ContentTable(data_); }
  [[nodiscard]] std::size_t plain_size(std::string_view key) const;

 private:
  std::vector<File> files_;
  std::vector<std::vector<std::uint8_t>> streams_;
  std::vector<ContentEntry> entries_;
  std::vector<std::uint32_t> seeds_;
  std::vector<std::uint32_t> slots_;
  ContentTableData data_;
};

// index.html (~4 KB), app.js (~256 KB), style.css (~16 KB), favicon.svg.
[[nodiscard]] const FixtureContent& typical_front_end();

}  // namespace sash::bench
