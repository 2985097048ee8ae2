/*
 * Label text helpers for UTF-8. trim_white_space scans from both ends using space_at, which
 * measures one white-space code point, and previous_code_point, which steps back to a code point's
 * start. label_with_app_name joins a word and a name and trims the result.
 */
#include "window_host/menu_label.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace sash {
namespace {

// Length in bytes of the white-space code point starting at `pos`, or 0.
std::size_t space_at(std::string_view text, std::size_t pos) {
  // Callers pass pos below text.size(); left bounds how many further bytes may be read.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const std::size_t left = text.size() - pos;
  const unsigned char c = byte(0);
  if (c == ' ' || (c >= 0x09U && c <= 0x0DU)) return 1;
  if (left >= 2 && c == 0xC2U && (byte(1) == 0x85U || byte(1) == 0xA0U)) return 2;
  if (left >= 3) {
    // Packs three bytes into one value so each can be compared with the table in one step; e.g.
    // bytes E3 80 80 form 0xE38080.
    const std::uint32_t cp = (static_cast<std::uint32_t>(c) << 16U) |
                             (static_cast<std::uint32_t>(byte(1)) << 8U) | byte(2);
    static constexpr std::array<std::uint32_t, 6> kSingles{
        0xE19A80U,  // U+1680
        0xE280A8U,  // U+2028
        0xE280A9U,  // U+2029
        0xE280AFU,  // U+202F
        0xE2819FU,  // U+205F
        0xE38080U,  // U+3000
    };
    for (const std::uint32_t s : kSingles) {
      if (cp == s) return 3;
    }
    if (cp >= 0xE28080U && cp <= 0xE2808AU) return 3;  // U+2000..U+200A
  }
  return 0;
}

// Start of the code point that ends just before `end`.
std::size_t previous_code_point(std::string_view text, std::size_t end) {
  // Steps back from end-1 over continuation bytes (10xxxxxx) to the lead byte; end must be above
  // 0, and the scan stops at 0.
  std::size_t start = end - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0U) == 0x80U) --start;
  return start;
}

}  // namespace

std::string strip_mnemonics(std::string_view label) {
  std::string out;
  out.reserve(label.size());
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] != '&') {
      out += label[i];
    } else if (i + 1 < label.size() && label[i + 1] == '&') {
      out += '&';
      // A doubled marker yields one literal ampersand; e.g. "a&&&b" gives "a&b", because the third
      // & is dropped.
      ++i;
    }
  }
  return out;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t n = space_at(text, begin);
    if (n == 0) break;
    begin += n;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t start = previous_code_point(text, end);
    // A trailing code point is trimmed only when space_at, read from its start, spans exactly to
    // end; the start < begin check keeps the backward scan out of the already trimmed prefix.
    if (start < begin || space_at(text, start) != end - start) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string label_with_app_name(std::string_view word, std::string_view app_name) {
  std::string label(word);
  label += ' ';
  label += app_name;
  // The result is copied into a string because the view points into the local label. With an empty
  // name, "Quit " trims to "Quit".
  return std::string(trim_white_space(label));
}

}  // namespace sash
