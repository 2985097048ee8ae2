/*
 * Checks the content-type sniffer's signature table and its first-match lookup. The table tests
 * check the row count, the category order and the shape of each magic row, and prove that no magic
 * row is hidden behind an earlier one. The parameterized cases pass crafted byte strings through
 * sniff_content_type and compare the MIME string it returns. The `bytes`, `placed` and `with`
 * helpers build that content: a literal, a pattern at an offset over filler, or a second pattern
 * laid over existing content.
 */
#include "webview/sniff.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sash {
namespace {

using namespace std::string_view_literals;

// Copies the view byte for byte, so embedded zero bytes from `sv` literals are kept.
std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Content with `pattern` at `offset`, `fill` bytes elsewhere, at least `size` long.
std::vector<std::uint8_t> placed(std::size_t offset, std::string_view pattern, std::size_t size = 0,
                                 std::uint8_t fill = 0x7F) {
  // The length is the larger of `size` and the pattern's end. For example, placed(60, "BOOKMOBI",
  // 80, 0) gives 80 zero bytes with the pattern at 60..67, while size 0 gives exactly offset plus
  // the pattern length.
  std::vector<std::uint8_t> out(std::max(size, offset + pattern.size()), fill);
  std::copy(pattern.begin(), pattern.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
  return out;
}

// Overlays a second pattern on copied content and grows it only when the pattern would run past
// the end. For example, the 28-byte EPUB pattern at 30 ends at 58, inside the 64-byte zip content,
// so nothing is resized.
std::vector<std::uint8_t> with(std::vector<std::uint8_t> content, std::size_t offset,
                               std::string_view pattern) {
  // New bytes from growth get 0x7F, the same as placed's default fill, and the bytes before them
  // are left as they were.
  if (content.size() < offset + pattern.size()) content.resize(offset + pattern.size(), 0x7F);
  std::copy(pattern.begin(), pattern.end(), content.begin() + static_cast<std::ptrdiff_t>(offset));
  return content;
}

// Rows 0 to 92 end with the archive category, and the last three rows hold the text rules in the
// order HTML, XML, shell. Every other row is therefore tried before any text rule.
TEST(SniffTable, HoldsNinetySixRowsInCategoryOrderWithTextLast) {
  const auto rows = sniff_signatures();
  ASSERT_EQ(rows.size(), 96u);
  // Categories may only stay the same or rise from one row to the next. The cast to int compares
  // them by enumerator value.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_LE(static_cast<int>(rows[i - 1].category), static_cast<int>(rows[i].category))
        << "row " << i << " (" << rows[i].mime << ") is out of category order";
  }
  EXPECT_EQ(rows[93].rule, SniffRule::kHtml);
  EXPECT_EQ(rows[94].rule, SniffRule::kXml);
  EXPECT_EQ(rows[95].rule, SniffRule::kShell);
  EXPECT_EQ(rows.front().category, SniffCategory::kWebAssembly);
  EXPECT_EQ(rows[92].category, SniffCategory::kArchive);
}

// Magic rows need a non-empty first pattern and a MIME string. A mask, when given, must cover each
// pattern byte one to one. An empty mask is allowed and is not checked against the bytes.
TEST(SniffTable, MagicRowsAreWellFormed) {
  for (const SniffSignature& row : sniff_signatures()) {
    if (row.rule != SniffRule::kMagic) continue;
    EXPECT_FALSE(row.first.bytes.empty()) << row.mime;
    EXPECT_FALSE(row.mime.empty());
    for (const SniffPattern* p : {&row.first, &row.second}) {
      if (!p->mask.empty()) {
        EXPECT_EQ(p->mask.size(), p->bytes.size()) << row.mime;
      }
    }
  }
}

// A row shadowed by an earlier one could never be reported: build each row's own minimal
// content and check that the first match is that very row.
TEST(SniffTable, EveryMagicRowIsReachable) {
  // Content is built from the raw pattern bytes only; masks are not applied here.
  const auto rows = sniff_signatures();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const SniffSignature& row = rows[i];
    if (row.rule != SniffRule::kMagic) continue;
    auto content = placed(row.first.offset, row.first.bytes);
    // Rows that have a second pattern get it laid over the first-pattern content. The content then
    // grows to whichever pattern ends last.
    if (!row.second.bytes.empty()) content = with(content, row.second.offset, row.second.bytes);
    ASSERT_TRUE(sniff_matches(row, content)) << "row " << i << " " << row.mime;
    // Only rows before `i` are checked, because a later row cannot take away a match the lookup
    // has already made.
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_FALSE(sniff_matches(rows[j], content))
          << "row " << i << " (" << row.mime << ") is shadowed by row " << j << " (" << rows[j].mime
          << ")";
    }
  }
}

// `what` labels a case in failure messages; `expected` is the exact string sniff_content_type must
// return.
struct SniffCase {
  const char* what;
  std::vector<std::uint8_t> content;
  std::string_view expected;
};

class SniffCases : public ::testing::TestWithParam<SniffCase> {};

TEST_P(SniffCases, FirstMatchWins) {
  EXPECT_EQ(sniff_content_type(GetParam().content), GetParam().expected) << GetParam().what;
}

// Holds 376 zero bytes with 0x47 at offsets 0 and 188. The case below with 0x47 only at 0 (100
// bytes) must fall back to text/plain, so one such byte is not enough.
std::vector<std::uint8_t> ts_stream() {
  auto content = placed(0, "\x47"sv, 376, 0x00);
  content[188] = 0x47;
  return content;
}

// Each case is named for the row it should hit. The "X before Y" and "X vs Y" cases hold content
// that two rows both accept, and they check that the more specific row sits earlier.
INSTANTIATE_TEST_SUITE_P(
    Categories, SniffCases,
    ::testing::Values(
        SniffCase{"web assembly", bytes("\0asm\x01\0\0\0"sv), "application/wasm"},
        SniffCase{"ELF", bytes("\x7F\x45LF\x02\x01\x01"sv), "application/x-executable"},
        SniffCase{"Mach-O universal", bytes("\xCA\xFE\xBA\xBE\0\0\0\x02"sv),
                  "application/x-mach-binary"},
        SniffCase{"Java class, same first four bytes", bytes("\xCA\xFE\xBA\xBE\0\0\0\x34"sv),
                  "application/java-vm"},
        SniffCase{"PE", bytes("MZ\x90\0"sv), "application/vnd.microsoft.portable-executable"},
        SniffCase{"DER certificate", bytes("\x30\x82\x05\x10\x30\x82\x03\xF8"sv),
                  "application/pkix-cert"},
        SniffCase{"PEM certificate", bytes("-----BEGIN CERTIFICATE-----\nMII"sv),
                  "application/x-pem-file"},
        SniffCase{"MOBI at 60", placed(60, "BOOKMOBI"sv, 80, 0), "application/x-mobipocket-ebook"},
        SniffCase{"EPUB before zip",
                  with(placed(0, "PK\x03\x04"sv, 64, 0), 30, "mimetypeapplication/epub+zip"sv),
                  "application/epub+zip"},
        SniffCase{"PNG", bytes("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR"sv), "image/png"},
        SniffCase{"JPEG", bytes("\xFF\xD8\xFF\xE0\0\x10JFIF"sv), "image/jpeg"},
        SniffCase{"CR2 before TIFF", bytes("II*\0\x10\0\0\0CR\x02\0"sv), "image/x-canon-cr2"},
        SniffCase{"TIFF little-endian", bytes("II*\0\x08\0\0\0\0\0"sv), "image/tiff"},
        SniffCase{"AVIF",
                  bytes("\0\0\0\x1C"
                        "ftypavif\0\0\0\0"sv),
                  "image/avif"},
        SniffCase{"BMP", bytes("BM\x36\x10\0\0\0\0\0\0\x36\0"sv), "image/bmp"},
        SniffCase{"BM text is not a bitmap", bytes("BMW owners"sv), "text/plain"},
        SniffCase{"MP4",
                  bytes("\0\0\0\x20"
                        "ftypisom\0\0\x02\0"sv),
                  "video/mp4"},
        SniffCase{"WebM",
                  bytes("\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\xF7\x81\x01\x42\xF2"
                        "\x81\x04\x42\xF3\x81\x08\x42\x82\x84webm\x42\x87"sv),
                  "video/webm"},
        SniffCase{"Matroska", bytes("\x1A\x45\xDF\xA3\x9F\x42\x82\x88matroska"sv),
                  "video/x-matroska"},
        SniffCase{"transport stream", ts_stream(), "video/mp2t"},
        SniffCase{"one TS packet is not enough", placed(0, "\x47"sv, 100, 0), "text/plain"},
        SniffCase{"AVI vs WAV share RIFF", bytes("RIFF\x24\0\0\0AVI LIST"sv), "video/x-msvideo"},
        SniffCase{"WAV", bytes("RIFF\x24\0\0\0WAVEfmt "sv), "audio/wav"},
        SniffCase{"MP3 frame", bytes("\xFF\xFB\x90\x64"sv), "audio/mpeg"},
        SniffCase{"AAC ADTS", bytes("\xFF\xF1\x50\x80"sv), "audio/aac"},
        SniffCase{"M4A",
                  bytes("\0\0\0\x20"
                        "ftypM4A \0\0\0\0"sv),
                  "audio/mp4"},
        SniffCase{"Opus", with(placed(0, "OggS"sv, 40, 0), 28, "OpusHead"sv), "audio/opus"},
        SniffCase{"AMR wins over the shell rule", bytes("#!AMR\n\x3C"sv), "audio/amr"},
        SniffCase{"WOFF2", bytes("wOF2\0\x01\0\0"sv), "font/woff2"},
        SniffCase{"TrueType", bytes("\0\x01\0\0\0\x0F\0\x80"sv), "font/ttf"},
        SniffCase{"PDF", bytes("%PDF-1.7\n"sv), "application/pdf"},
        SniffCase{"OLE2", bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0"sv),
                  "application/x-ole-storage"},
        SniffCase{"ODF text before zip",
                  with(placed(0, "PK\x03\x04"sv, 80, 0), 30,
                       "mimetypeapplication/vnd.oasis.opendocument.text"sv),
                  "application/vnd.oasis.opendocument.text"},
        SniffCase{"zip", bytes("PK\x03\x04\x14\0\0\0"sv), "application/zip"},
        SniffCase{"gzip", bytes("\x1F\x8B\x08\0"sv), "application/gzip"},
        SniffCase{"tar at 257",
                  placed(257,
                         "ustar\0"
                         "00"sv,
                         512, 0),
                  "application/x-tar"},
        SniffCase{"Debian package before ar", bytes("!<arch>\ndebian-binary   "sv),
                  "application/vnd.debian.binary-package"},
        SniffCase{"static library", bytes("!<arch>\n/               "sv), "application/x-archive"},
        SniffCase{"empty", bytes(""sv), "text/plain"},
        SniffCase{"plain words", bytes("hello world"sv), "text/plain"}));

// These expectations fix the text rules. Leading white space and byte-order marks are skipped in
// either order, and tag names match in any case. An opener counts only when a space or `>` follows
// it, so a bare "<html" or "<html\n>" stays plain text, and "<!--" needs a following space. "#!"
// needs one more byte to count as a shell script.
INSTANTIATE_TEST_SUITE_P(
    Text, SniffCases,
    ::testing::Values(
        SniffCase{"doctype", bytes("<!doctype html>\n<p>x"sv), "text/html"},
        SniffCase{"leading white space", bytes(" \t\r\n\f<HTML lang=ko>"sv), "text/html"},
        SniffCase{"mixed case", bytes("<ScRiPt>1</script>"sv), "text/html"},
        SniffCase{"<b> counts", bytes("<b>bold</b>"sv), "text/html"},
        SniffCase{"<br ", bytes("<br />"sv), "text/html"},
        SniffCase{"<body> found after <b fails", bytes("<body>"sv), "text/html"},
        SniffCase{"comment with a space", bytes("<!-- note -->"sv), "text/html"},
        SniffCase{"comment without a space", bytes("<!--x-->"sv), "text/plain"},
        SniffCase{"opener must be followed", bytes("<html"sv), "text/plain"},
        SniffCase{"other letter after opener", bytes("<pre>code</pre>"sv), "text/plain"},
        SniffCase{"newline after opener", bytes("<html\n>"sv), "text/plain"},
        SniffCase{"xml", bytes("<?xml version=\"1.0\"?>"sv), "text/xml"},
        SniffCase{"xml after UTF-8 BOM", bytes("\xEF\xBB\xBF<?XML version"sv), "text/xml"},
        SniffCase{"xml after UTF-16 BOM and space", bytes("\xFF\xFE \n<?xml"sv), "text/xml"},
        SniffCase{"xml after space then BOM", bytes("  \xFE\xFF<?xml"sv), "text/xml"},
        SniffCase{"shell script", bytes("#!/bin/sh\necho hi\n"sv), "text/x-shellscript"},
        SniffCase{"three bytes suffice", bytes("#!/"sv), "text/x-shellscript"},
        SniffCase{"two bytes do not", bytes("#!"sv), "text/plain"},
        SniffCase{"html wins over the extension", bytes("<!doctype html><title>t</title>"sv),
                  "text/html"}));

}  // namespace
}  // namespace sash
