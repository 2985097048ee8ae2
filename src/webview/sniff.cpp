/*
 * Guesses a content type from the leading bytes of a body. A fixed table of signatures is checked
 * in order, and sniff_content_type returns the first match or kSniffUnknown. Each signature pairs
 * a MIME type and category with either up to two byte patterns or one of three text rules. A byte
 * pattern matches at a fixed offset, optionally under a per-byte mask or anywhere in a search
 * window, and an empty pattern always matches. The text rules come last, so any binary signature
 * wins over them; they look only at the start of the content after whitespace or byte order marks.
 */
#include "webview/sniff.hpp"

#include <array>
#include <cstddef>

namespace sash {
namespace {

using namespace std::string_view_literals;
using C = SniffCategory;

// A plain pattern, whose bytes must appear exactly at offset.
constexpr SniffPattern at(std::size_t offset, std::string_view bytes) {
  return SniffPattern{offset, bytes, {}, 0};
}
// A masked pattern. mask holds one byte per pattern byte, and only the bits set in it are
// compared.
constexpr SniffPattern masked(std::size_t offset, std::string_view bytes, std::string_view mask) {
  return SniffPattern{offset, bytes, mask, 0};
}
// A searched pattern, whose bytes may start anywhere from offset to offset + search, inclusive.
constexpr SniffPattern within(std::size_t offset, std::string_view bytes, std::size_t search) {
  return SniffPattern{offset, bytes, {}, search};
}

// The second pattern defaults to empty bytes, which always match, so a one-pattern signature needs
// only first.
constexpr SniffSignature magic(SniffCategory category, std::string_view mime, SniffPattern first,
                               SniffPattern second = SniffPattern{0, {}, {}, 0}) {
  return SniffSignature{mime, category, SniffRule::kMagic, first, second};
}

// Text signatures carry empty patterns; their rule, not their bytes, decides the match.
constexpr SniffSignature text(SniffRule rule, std::string_view mime) {
  return SniffSignature{mime, C::kText, rule, at(0, {}), at(0, {})};
}

// Published magic numbers. Within a category the more specific row comes first where two
// formats share a prefix (CR2 before TIFF, WebM before Matroska, Debian before plain ar, the
// zip-based formats before zip).
constexpr std::array kSignatures{
    // Web assembly
    magic(C::kWebAssembly, "application/wasm", at(0, "\0asm"sv)),
    // Executables and object code
    magic(C::kExecutable, "application/x-executable", at(0, "\x7F\x45\x4C\x46"sv)),
    magic(C::kExecutable, "application/x-mach-binary", at(0, "\xFE\xED\xFA\xCE"sv)),
    magic(C::kExecutable, "application/x-mach-binary", at(0, "\xCE\xFA\xED\xFE"sv)),
    magic(C::kExecutable, "application/x-mach-binary", at(0, "\xFE\xED\xFA\xCF"sv)),
    magic(C::kExecutable, "application/x-mach-binary", at(0, "\xCF\xFA\xED\xFE"sv)),
    // Universal binaries share CAFEBABE with Java classes; a small architecture count tells
    // them apart (class files carry a major version of 45 or more there).
    magic(C::kExecutable, "application/x-mach-binary",
          masked(0, "\xCA\xFE\xBA\xBE\0\0\0\0"sv, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xE0"sv)),
    magic(C::kExecutable, "application/java-vm", at(0, "\xCA\xFE\xBA\xBE"sv)),
    magic(C::kExecutable, "application/vnd.microsoft.portable-executable", at(0, "MZ"sv)),
    magic(C::kExecutable, "application/vnd.android.dex", at(0, "dex\n"sv)),
    magic(C::kExecutable, "application/x-llvm-bitcode", at(0, "BC\xC0\xDE"sv)),
    // Certificates: DER is a SEQUENCE holding the tbsCertificate SEQUENCE, both long-form.
    magic(C::kCertificate, "application/pkix-cert",
          masked(0, "\x30\x82\0\0\x30\x82"sv, "\xFF\xFF\0\0\xFF\xFF"sv)),
    magic(C::kCertificate, "application/x-pem-file", at(0, "-----BEGIN CERTIFICATE-----"sv)),
    magic(C::kCertificate, "application/pkcs10", at(0, "-----BEGIN CERTIFICATE REQUEST-----"sv)),
    // E-books: EPUB's first zip entry is the stored "mimetype" file.
    magic(C::kEbook, "application/epub+zip", at(0, "PK\x03\x04"sv),
          at(30, "mimetypeapplication/epub+zip"sv)),
    magic(C::kEbook, "application/x-mobipocket-ebook", at(60, "BOOKMOBI"sv)),
    magic(C::kEbook, "application/x-ms-reader", at(0, "ITOLITLS"sv)),
    magic(C::kEbook, "application/vnd.ms-htmlhelp", at(0, "ITSF\x03\0\0\0"sv)),
    // Images
    magic(C::kImage, "image/png", at(0, "\x89PNG\r\n\x1A\n"sv)),
    magic(C::kImage, "image/jpeg", at(0, "\xFF\xD8\xFF"sv)),
    magic(C::kImage, "image/jp2", at(0, "\0\0\0\x0CjP  \r\n\x87\n"sv)),
    magic(C::kImage, "image/gif", at(0, "GIF87a"sv)),
    magic(C::kImage, "image/gif", at(0, "GIF89a"sv)),
    magic(C::kImage, "image/webp", at(0, "RIFF"sv), at(8, "WEBP"sv)),
    // "BM" alone is too weak; the two reserved words of the file header are zero.
    magic(C::kImage, "image/bmp",
          masked(0, "BM\0\0\0\0\0\0\0\0"sv, "\xFF\xFF\0\0\0\0\xFF\xFF\xFF\xFF"sv)),
    magic(C::kImage, "image/vnd.microsoft.icon", at(0, "\0\0\x01\0"sv)),
    magic(C::kImage, "image/x-canon-cr2", at(0, "II*\0"sv), at(8, "CR"sv)),
    magic(C::kImage, "image/tiff", at(0, "II*\0"sv)),
    magic(C::kImage, "image/tiff", at(0, "MM\0*"sv)),
    magic(C::kImage, "image/avif", at(4, "ftypavif"sv)),
    magic(C::kImage, "image/avif", at(4, "ftypavis"sv)),
    magic(C::kImage, "image/heic", at(4, "ftypheic"sv)),
    magic(C::kImage, "image/heif", at(4, "ftypmif1"sv)),
    magic(C::kImage, "image/jxl", at(0, "\xFF\x0A"sv)),
    magic(C::kImage, "image/jxl", at(0, "\0\0\0\x0CJXL \r\n\x87\n"sv)),
    magic(C::kImage, "image/vnd.adobe.photoshop", at(0, "8BPS"sv)),
    magic(C::kImage, "image/vnd.ms-photo", at(0, "II\xBC"sv)),
    magic(C::kImage, "image/x-exr", at(0, "\x76\x2F\x31\x01"sv)),
    // Video
    magic(C::kVideo, "video/mp4", at(4, "ftypisom"sv)),
    magic(C::kVideo, "video/mp4", at(4, "ftypiso2"sv)),
    magic(C::kVideo, "video/mp4", at(4, "ftypmp41"sv)),
    magic(C::kVideo, "video/mp4", at(4, "ftypmp42"sv)),
    magic(C::kVideo, "video/x-m4v", at(4, "ftypM4V "sv)),
    magic(C::kVideo, "video/quicktime", at(4, "ftypqt  "sv)),
    magic(C::kVideo, "video/3gpp", at(4, "ftyp3gp"sv)),
    // The EBML DocType sits a few bytes into the header, its exact place varies by muxer.
    magic(C::kVideo, "video/webm", at(0, "\x1A\x45\xDF\xA3"sv), within(4, "webm"sv, 60)),
    magic(C::kVideo, "video/x-matroska", at(0, "\x1A\x45\xDF\xA3"sv)),
    magic(C::kVideo, "video/x-msvideo", at(0, "RIFF"sv), at(8, "AVI "sv)),
    magic(C::kVideo, "video/mpeg", at(0, "\0\0\x01\xBA"sv)),
    magic(C::kVideo, "video/mpeg", at(0, "\0\0\x01\xB3"sv)),
    // Transport streams: a sync byte at the start of two consecutive 188-byte packets.
    magic(C::kVideo, "video/mp2t", at(0, "\x47"sv), at(188, "\x47"sv)),
    magic(C::kVideo, "video/x-flv", at(0, "FLV\x01"sv)),
    magic(C::kVideo, "video/x-ms-asf", at(0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"sv)),
    // Audio
    magic(C::kAudio, "audio/mp4", at(4, "ftypM4A "sv)),
    magic(C::kAudio, "audio/mpeg", at(0, "ID3"sv)),
    // Frame sync with layer III, and ADTS (layer bits zero): distinct under their masks.
    magic(C::kAudio, "audio/mpeg", masked(0, "\xFF\xE2"sv, "\xFF\xE6"sv)),
    magic(C::kAudio, "audio/aac", masked(0, "\xFF\xF0"sv, "\xFF\xF6"sv)),
    magic(C::kAudio, "audio/flac", at(0, "fLaC"sv)),
    magic(C::kAudio, "audio/opus", at(0, "OggS"sv), at(28, "OpusHead"sv)),
    magic(C::kAudio, "audio/ogg", at(0, "OggS"sv)),
    magic(C::kAudio, "audio/wav", at(0, "RIFF"sv), at(8, "WAVE"sv)),
    magic(C::kAudio, "audio/aiff", at(0, "FORM"sv), at(8, "AIFF"sv)),
    magic(C::kAudio, "audio/midi", at(0, "MThd"sv)),
    magic(C::kAudio, "audio/amr", at(0, "#!AMR\n"sv)),
    magic(C::kAudio, "audio/x-ape", at(0, "MAC "sv)),
    magic(C::kAudio, "audio/basic", at(0, ".snd"sv)),
    magic(C::kAudio, "audio/x-caf", at(0, "caff"sv)),
    magic(C::kAudio, "audio/x-dsf", at(0, "DSD "sv)),
    // Fonts
    magic(C::kFont, "font/woff", at(0, "wOFF"sv)),
    magic(C::kFont, "font/woff2", at(0, "wOF2"sv)),
    magic(C::kFont, "font/ttf", at(0, "\0\x01\0\0"sv)),
    magic(C::kFont, "font/otf", at(0, "OTTO"sv)),
    magic(C::kFont, "font/collection", at(0, "ttcf"sv)),
    // Office documents
    magic(C::kDocument, "application/pdf", at(0, "%PDF-"sv)),
    magic(C::kDocument, "application/rtf", at(0, "{\\rtf"sv)),
    magic(C::kDocument, "application/x-ole-storage", at(0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv)),
    magic(C::kDocument, "application/postscript", at(0, "%!PS"sv)),
    magic(C::kDocument, "application/vnd.oasis.opendocument.text", at(0, "PK\x03\x04"sv),
          at(30, "mimetypeapplication/vnd.oasis.opendocument.text"sv)),
    magic(C::kDocument, "application/vnd.oasis.opendocument.spreadsheet", at(0, "PK\x03\x04"sv),
          at(30, "mimetypeapplication/vnd.oasis.opendocument.spreadsheet"sv)),
    magic(C::kDocument, "application/vnd.oasis.opendocument.presentation", at(0, "PK\x03\x04"sv),
          at(30, "mimetypeapplication/vnd.oasis.opendocument.presentation"sv)),
    // Archives and packages
    magic(C::kArchive, "application/zip", at(0, "PK\x03\x04"sv)),
    magic(C::kArchive, "application/vnd.rar", at(0, "Rar!\x1A\x07"sv)),
    magic(C::kArchive, "application/x-7z-compressed", at(0, "7z\xBC\xAF\x27\x1C"sv)),
    magic(C::kArchive, "application/gzip", at(0, "\x1F\x8B"sv)),
    magic(C::kArchive, "application/x-bzip2", at(0, "BZh"sv)),
    magic(C::kArchive, "application/x-xz", at(0, "\xFD\x37\x7A\x58\x5A\0"sv)),
    magic(C::kArchive, "application/zstd", at(0, "\x28\xB5\x2F\xFD"sv)),
    magic(C::kArchive, "application/x-lz4", at(0, "\x04\x22\x4D\x18"sv)),
    magic(C::kArchive, "application/x-tar", at(257, "ustar"sv)),
    magic(C::kArchive, "application/vnd.ms-cab-compressed", at(0, "MSCF"sv)),
    magic(C::kArchive, "application/vnd.debian.binary-package", at(0, "!<arch>\n"sv),
          at(8, "debian-binary"sv)),
    magic(C::kArchive, "application/x-archive", at(0, "!<arch>\n"sv)),
    magic(C::kArchive, "application/x-rpm", at(0, "\xED\xAB\xEE\xDB"sv)),
    // Text, last
    text(SniffRule::kHtml, "text/html"),
    text(SniffRule::kXml, "text/xml"),
    text(SniffRule::kShell, "text/x-shellscript"),
};

// With an empty mask every bit must agree; with a mask, only its set bits. For example, mask 0xF0
// with want 0x30 accepts content 0x3A, since 0x3A & 0xF0 is 0x30. The mask is indexed by i, so it
// must be at least as long as the pattern.
bool byte_matches(std::uint8_t content, char want, std::string_view mask, std::size_t i) {
  const auto expected = static_cast<std::uint8_t>(want);
  if (mask.empty()) return content == expected;
  const auto m = static_cast<std::uint8_t>(mask[i]);
  return (content & m) == (expected & m);
}

bool matches_at(const SniffPattern& pattern, std::span<const std::uint8_t> content,
                std::size_t start) {
  // The first test keeps the subtraction from wrapping. With 10 bytes of content, start 12 fails
  // at once, and start 8 with a 4-byte pattern fails because only 2 bytes remain.
  if (start > content.size() || content.size() - start < pattern.bytes.size()) return false;
  for (std::size_t i = 0; i < pattern.bytes.size(); ++i) {
    if (!byte_matches(content[start + i], pattern.bytes[i], pattern.mask, i)) return false;
  }
  return true;
}

bool pattern_matches(const SniffPattern& pattern, std::span<const std::uint8_t> content) {
  // An empty pattern matches any content, including empty content.
  if (pattern.bytes.empty()) return true;
  // With search 0 only offset is tried. With offset 4 and search 60, starts 4 through 64 are
  // tried, 61 in all; starts past the end fail inside matches_at.
  for (std::size_t start = pattern.offset; start <= pattern.offset + pattern.search; ++start) {
    if (matches_at(pattern, content, start)) return true;
  }
  return false;
}

bool is_html_space(std::uint8_t b) {
  // The HTML whitespace set is space, tab, line feed, form feed and carriage return; vertical tab
  // is not in it.
  return b == ' ' || b == '\t' || b == '\n' || b == '\f' || b == '\r';
}

// Returns the first non-space index, or content.size() when everything from i on is whitespace.
std::size_t skip_space(std::span<const std::uint8_t> content, std::size_t i) {
  while (i < content.size() && is_html_space(content[i])) ++i;
  return i;
}

std::uint8_t ascii_upper(std::uint8_t b) {
  // Only a to z are changed; every other byte, including those of 0x80 and above, compares as it
  // is.
  return (b >= 'a' && b <= 'z') ? static_cast<std::uint8_t>(b - ('a' - 'A')) : b;
}

bool starts_with_nocase(std::span<const std::uint8_t> content, std::size_t at,
                        std::string_view prefix) {
  // The same bound check as matches_at: a start past the end or a tail that is too short fails
  // instead of reading out of range.
  if (at > content.size() || content.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // Both sides are upper-cased, so content in any letter case matches the openers.
    if (ascii_upper(content[at + i]) != ascii_upper(static_cast<std::uint8_t>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

// Tag openers recognised at the start of a document, compared without regard to case.
constexpr std::array<std::string_view, 17> kHtmlOpeners{"<!DOCTYPE HTML",
                                                        "<HTML",
                                                        "<HEAD",
                                                        "<SCRIPT",
                                                        "<IFRAME",
                                                        "<H1",
                                                        "<DIV",
                                                        "<FONT",
                                                        "<TABLE",
                                                        "<A",
                                                        "<STYLE",
                                                        "<TITLE",
                                                        "<B",
                                                        "<BODY",
                                                        "<BR",
                                                        "<P",
                                                        "<!--"};

bool html_matches(std::span<const std::uint8_t> content) {
  // Leading whitespace is skipped once, and every opener is tried at that same index.
  const std::size_t at = skip_space(content, 0);
  for (std::string_view opener : kHtmlOpeners) {
    if (!starts_with_nocase(content, at, opener)) continue;
    // The byte after the opener must exist, so an opener that ends the content does not match.
    // Example: "  <html>" skips two spaces, matches "<HTML" without case, and the next byte ">"
    // makes it HTML. "<bold>" fails "<B" because "o" follows.
    const std::size_t next = at + opener.size();
    // "<B" must not claim "<BODY" etc.: only ">" or a space may follow.
    if (next < content.size() && (content[next] == '>' || content[next] == ' ')) return true;
  }
  return false;
}

bool xml_matches(std::span<const std::uint8_t> content) {
  // Whitespace and byte order marks may come in any order and number before "<?xml". The loop
  // repeats until a pass consumes nothing.
  std::size_t at = 0;
  for (;;) {
    const std::size_t before = at;
    at = skip_space(content, at);
    // at never passes content.size(), since skip_space stops there and a mark is taken only when
    // enough bytes are left.
    const std::size_t left = content.size() - at;
    // The UTF-8 byte order mark is three bytes long; the UTF-16 marks, in either byte order, are
    // two.
    if (left >= 3 && content[at] == 0xEF && content[at + 1] == 0xBB && content[at + 2] == 0xBF) {
      at += 3;
    } else if (left >= 2 && ((content[at] == 0xFE && content[at + 1] == 0xFF) ||
                             (content[at] == 0xFF && content[at + 1] == 0xFE))) {
      at += 2;
    }
    // Stops once a pass consumed neither whitespace nor a mark.
    if (at == before) break;
  }
  // The declaration is matched without case, so "<?XML" counts too.
  return starts_with_nocase(content, at, "<?xml");
}

bool shell_matches(std::span<const std::uint8_t> content) {
  // Content shorter than three bytes never counts as a shell script, even when it is just "#!".
  return content.size() >= 3 && content[0] == '#' && content[1] == '!';
}

}  // namespace

// Exposes the table in the order it is matched.
std::span<const SniffSignature> sniff_signatures() noexcept { return kSignatures; }

bool sniff_matches(const SniffSignature& signature,
                   std::span<const std::uint8_t> content) noexcept {
  switch (signature.rule) {
    case SniffRule::kMagic:
      // A magic signature with empty first bytes never matches, since an empty pattern would
      // accept anything. Otherwise both patterns must hold.
      return !signature.first.bytes.empty() && pattern_matches(signature.first, content) &&
             pattern_matches(signature.second, content);
    case SniffRule::kHtml:
      return html_matches(content);
    case SniffRule::kXml:
      return xml_matches(content);
    case SniffRule::kShell:
      return shell_matches(content);
  }
  // Reached only for a rule value outside the enumerators.
  return false;
}

std::string_view sniff_content_type(std::span<const std::uint8_t> content) noexcept {
  // Table order is priority and the first match wins. This is why more specific rows sit before
  // the formats they share a prefix with, and why the text rules come last.
  for (const SniffSignature& signature : kSignatures) {
    if (sniff_matches(signature, content)) return signature.mime;
  }
  // Empty content always ends here: every magic row has non-empty first bytes, and each text rule
  // needs at least one byte.
  return kSniffUnknown;
}

}  // namespace sash
