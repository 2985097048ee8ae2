/*
 * Parses URL text into a Url and serialises it back. parse_url first strips surrounding controls
 * and any tab or newline characters. It then reads the lower-cased scheme and cuts the fragment,
 * then the query, off the end. What is left takes one of three routes: file URLs, URLs with an
 * authority (user info, host, port), or host-less paths. Hosts go through parse_special_host or
 * parse_opaque_host, and paths through parse_path with dot-segment removal. Each kept part is
 * percent-encoded with the set that fits it, and any failure gives nullopt rather than a message.
 */
#include "base/url.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace sash {
namespace {

constexpr bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_hex(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// ASCII only: adding 32 maps 'A'..'Z' to 'a'..'z' and leaves every other byte, including non-ASCII
// ones, unchanged.
constexpr char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
constexpr unsigned char byte(char c) { return static_cast<unsigned char>(c); }
constexpr bool is_c0_or_space(char c) { return byte(c) <= 0x20; }

// Expects a character already accepted by is_hex, as each caller checks that first.
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  return to_lower(c) - 'a' + 10;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = to_lower(c);
  return out;
}

// Special schemes treat '\\' like '/', always take the authority route unless they are file, and
// encode "'" in queries.
bool is_special(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

// Percent-encode sets. Each adds characters to the C0-control set (controls and bytes >= 0x7F).
enum class EncodeSet { C0, Fragment, Query, SpecialQuery, Path, Userinfo };

// Bytes below 0x20 and from 0x7F up are encoded for every set. The sets differ only in printable
// ASCII: a space is encoded in all of them, while '/' is encoded only in user info.
bool in_set(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c >= 0x7F) return true;
  auto any_of = [c](std::string_view chars) {
    return chars.find(static_cast<char>(c)) != std::string_view::npos;
  };
  switch (set) {
    case EncodeSet::C0:
      return false;
    case EncodeSet::Fragment:
      return any_of(" \"<>`");
    case EncodeSet::Query:
      return any_of(" \"#<>");
    case EncodeSet::SpecialQuery:
      return any_of(" \"#<>'");
    case EncodeSet::Path:
      return any_of(" \"#<>?`{}");
    case EncodeSet::Userinfo:
      return any_of(" \"#<>?`{}/:;=@[\\]^|");
  }
  return true;
}

void append_encoded(std::string& out, std::string_view in, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : in) {
    const unsigned char b = byte(c);
    if (in_set(b, set)) {
      out += '%';
      // Upper-case hex of each byte: a space, 0x20, becomes "%20" and byte 0xE9 becomes "%E9".
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += c;
    }
  }
}

std::string encoded(std::string_view in, EncodeSet set) {
  std::string out;
  append_encoded(out, in, set);
  return out;
}

std::string percent_decode_bytes(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    // Only a '%' followed by two hex digits is decoded; "%4" and "%zz" stay as written.
    if (in[i] == '%' && i + 2 < in.size() && is_hex(in[i + 1]) && is_hex(in[i + 2])) {
      out += static_cast<char>(hex_value(in[i + 1]) * 16 + hex_value(in[i + 2]));
      i += 2;
    } else {
      out += in[i];
    }
  }
  return out;
}

// ---- hosts ---------------------------------------------------------------------------------

bool is_forbidden_host_char(char c) {
  const unsigned char b = byte(c);
  if (b <= 0x20 || b == 0x7F) return true;  // controls and space
  return std::string_view("#/:<>?@[\\]^|").find(c) != std::string_view::npos;
}

// Domains also refuse '%', which can only still be present after decoding, for example from "%25".
bool is_forbidden_domain_char(char c) { return is_forbidden_host_char(c) || c == '%'; }

// IPv6 text (without brackets) to its eight pieces.
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view in) {
  std::array<std::uint16_t, 8> pieces{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t i = 0;
  const std::size_t n = in.size();
  if (n == 0) return std::nullopt;
  if (in[0] == ':') {
    if (n < 2 || in[1] != ':') return std::nullopt;
    i = 2;
    // A leading "::" marks a compressed run before the first piece, so the next piece is written
    // into slot 1.
    compress = ++piece;
  }
  while (i < n) {
    if (piece == 8) return std::nullopt;
    // A ':' at the start of a piece is the second colon of "::"; a second such run in one address
    // fails.
    if (in[i] == ':') {
      if (compress) return std::nullopt;
      ++i;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // Up to four hex digits make one 16-bit piece. A fifth digit is left unread and then fails as
    // an unexpected character.
    while (length < 4 && i < n && is_hex(in[i])) {
      value = value * 16 + static_cast<unsigned>(hex_value(in[i]));
      ++i;
      ++length;
    }
    if (i < n && in[i] == '.') {
      // Embedded IPv4 in the last two pieces.
      if (length == 0) return std::nullopt;
      // Rewinds over the digits just read so they are parsed again as the first decimal IPv4
      // number. piece must be at most 6 so the four numbers fit the last two pieces.
      i -= length;
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (i < n) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (in[i] == '.' && numbers_seen < 4) {
            ++i;
          } else {
            return std::nullopt;
          }
        }
        if (i >= n || !is_digit(in[i])) return std::nullopt;
        while (i < n && is_digit(in[i])) {
          const int number = in[i] - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return std::nullopt;
          ++i;
        }
        // Two IPv4 numbers fill one piece: "192.168" gives 192 * 0x100 + 168 = 0xC0A8.
        pieces[piece] = static_cast<std::uint16_t>(pieces[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (i < n && in[i] == ':') {
      ++i;
      // A single ':' at the very end, as in "1::2:", fails.
      if (i >= n) return std::nullopt;
    } else if (i < n) {
      return std::nullopt;
    }
    pieces[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  if (compress) {
    // Moves the pieces read after the compression point to the end, leaving zeros in the gap.
    // "1::2" is read as 1, 0, 2 with compress 2 and piece 3; one swap moves the 2 into slot 7,
    // giving 1:0:0:0:0:0:0:2.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(pieces[piece], pieces[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return pieces;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& pieces) {
  // Compress the first longest run of two or more zero pieces.
  std::size_t best_start = 8;
  // Starting at 1 means a lone zero piece is never compressed, and the strict '>' keeps the first
  // of equally long runs.
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    if (pieces[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && pieces[j] == 0) ++j;
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore0 = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore0 && pieces[i] == 0) continue;
    ignore0 = false;
    // The run is written as one ':' (or "::" at index 0), and ignore0 then skips its zeros.
    // [1,0,0,0,0,0,0,1] becomes "[1::1]", because the ':' after the first piece supplies the other
    // colon.
    if (i == best_start) {
      out += (i == 0) ? "::" : ":";
      ignore0 = true;
      continue;
    }
    std::string piece;
    unsigned v = pieces[i];
    // Lower-case hex with leading zeros dropped, so 0x00AB prints as "ab" and 0 prints as "0".
    do {
      piece.insert(piece.begin(), kHex[v & 0xF]);
      v >>= 4;
    } while (v != 0);
    out += piece;
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

// One IPv4 part: decimal, 0x-hex or leading-zero octal. Nothing when it is not a number.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view in) {
  if (in.empty()) return std::nullopt;
  unsigned radix = 10;
  if (in.size() >= 2 && in[0] == '0' && (in[1] == 'x' || in[1] == 'X')) {
    in.remove_prefix(2);
    radix = 16;
  } else if (in.size() >= 2 && in[0] == '0') {
    in.remove_prefix(1);
    radix = 8;
  }
  // A bare prefix such as "0x" counts as zero, and so does "00".
  if (in.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : in) {
    unsigned digit = 0;
    if (radix == 16 && is_hex(c)) {
      digit = static_cast<unsigned>(hex_value(c));
    } else if (radix == 10 && is_digit(c)) {
      digit = static_cast<unsigned>(c - '0');
    } else if (radix == 8 && c >= '0' && c <= '7') {
      digit = static_cast<unsigned>(c - '0');
    } else {
      return std::nullopt;
    }
    value = value * radix + digit;
    // Clamping to 2^32 keeps long digit strings from wrapping; that value is at or above every
    // limit parse_ipv4 accepts.
    if (value > 0xFFFFFFFFull) value = 0x100000000ull;  // saturate; rejected below
  }
  return value;
}

// Keeps empty parts: "a..b." gives "a", "", "b", "".
std::vector<std::string_view> split(std::string_view in, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = in.find(sep, start);
    if (at == std::string_view::npos) {
      parts.push_back(in.substr(start));
      return parts;
    }
    parts.push_back(in.substr(start, at - start));
    start = at + 1;
  }
}

// True when the host's last label is numeric, which makes the whole host an IPv4 address.
bool ends_in_number(std::string_view host) {
  // One trailing dot is dropped before the last label is inspected, so "10.0.0.1." counts; "."
  // alone leaves an empty label and does not.
  auto labels = split(host, '.');
  if (labels.back().empty()) {
    if (labels.size() == 1) return false;
    labels.pop_back();
  }
  std::string_view last = labels.back();
  if (!last.empty()) {
    bool all_digits = true;
    for (char c : last) all_digits = all_digits && is_digit(c);
    if (all_digits) return true;
  }
  // Also accepts hex and octal forms, so "foo.0x7f" is treated as IPv4 and parse_ipv4 then returns
  // Invalid because "foo" is not a number.
  return parse_ipv4_number(last).has_value();
}

enum class Ipv4Result { NotIpv4, Invalid, Ok };

Ipv4Result parse_ipv4(std::string_view host, std::string& out) {
  if (!ends_in_number(host)) return Ipv4Result::NotIpv4;
  auto parts = split(host, '.');
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return Ipv4Result::Invalid;
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n) return Ipv4Result::Invalid;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return Ipv4Result::Invalid;
  }
  const std::uint64_t limit = 1ull << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return Ipv4Result::Invalid;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    address += numbers[i] << (8 * (3 - i));
  }
  out.clear();
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out += '.';
  }
  return Ipv4Result::Ok;
}

// Host of a special scheme: IPv6 in brackets, IPv4, or a lower-cased ASCII domain.
std::optional<std::string> parse_special_host(std::string_view in) {
  if (!in.empty() && in.front() == '[') {
    if (in.size() < 2 || in.back() != ']') return std::nullopt;
    auto pieces = parse_ipv6(in.substr(1, in.size() - 2));
    if (!pieces) return std::nullopt;
    return serialize_ipv6(*pieces);
  }
  // Percent-decoding happens before lower-casing and the character checks, so escaped letters are
  // lower-cased as well.
  std::string domain = lower(percent_decode_bytes(in));
  if (domain.empty()) return std::nullopt;
  for (char c : domain) {
    // Internationalised names need IDNA processing, which this parser does not do.
    if (byte(c) >= 0x80 || is_forbidden_domain_char(c)) return std::nullopt;
  }
  std::string ipv4;
  switch (parse_ipv4(domain, ipv4)) {
    case Ipv4Result::Ok:
      return ipv4;
    case Ipv4Result::Invalid:
      return std::nullopt;
    case Ipv4Result::NotIpv4:
      break;
  }
  return domain;
}

// Host of a non-special scheme: kept as written apart from encoding non-ASCII bytes.
std::optional<std::string> parse_opaque_host(std::string_view in) {
  if (!in.empty() && in.front() == '[') {
    if (in.size() < 2 || in.back() != ']') return std::nullopt;
    auto pieces = parse_ipv6(in.substr(1, in.size() - 2));
    if (!pieces) return std::nullopt;
    return serialize_ipv6(*pieces);
  }
  for (char c : in) {
    // Non-ASCII bytes skip this check and are percent-encoded by the C0 set instead; '%' is
    // allowed in opaque hosts.
    if (byte(c) < 0x80 && is_forbidden_host_char(c)) return std::nullopt;
  }
  return encoded(in, EncodeSet::C0);
}

// ---- paths ---------------------------------------------------------------------------------

bool is_single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }

// Matches "..", where either dot may be written as %2e in any case; the size bounds avoid
// lower-casing longer segments.
bool is_double_dot(std::string_view s) {
  if (s.size() < 2 || s.size() > 6) return false;
  const std::string l = lower(s);
  return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// A hierarchical path (input starts after the authority); always begins with "/".
std::string parse_path(std::string_view in, bool special) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  // One leading separator is skipped, so "/a/b" yields the segments "a" and "b". For special
  // schemes '\\' separates segments just like '/'.
  if (!in.empty() && (in[0] == '/' || (special && in[0] == '\\'))) start = 1;
  for (;;) {
    std::size_t end = start;
    while (end < in.size() && in[end] != '/' && !(special && in[end] == '\\')) ++end;
    const std::string_view segment = in.substr(start, end - start);
    const bool last = end >= in.size();
    // A ".." removes the previous segment, or nothing at the root, and when it is last it leaves
    // an empty one: "/a/b/.." becomes "/a/", and "/a/./c" becomes "/a/c".
    if (is_double_dot(segment)) {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else if (is_single_dot(segment)) {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(encoded(segment, EncodeSet::Path));
    }
    if (last) break;
    start = end + 1;
  }
  std::string out;
  for (const auto& s : segments) {
    out += '/';
    out += s;
  }
  if (out.empty()) out = "/";
  return out;
}

}  // namespace

// Every other scheme gives nullopt, so parse_url keeps an explicit port for it whatever the value.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

std::optional<Url> parse_url(std::string_view text) {
  // Surrounding controls and spaces are dropped, and tabs and newlines anywhere.
  while (!text.empty() && is_c0_or_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_c0_or_space(text.back())) text.remove_suffix(1);
  std::string input;
  input.reserve(text.size());
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') input += c;
  }
  std::string_view rest = input;

  // Scheme: a letter, then letters, digits, "+", "-" or ".", up to ":".
  if (rest.empty() || !is_alpha(rest[0])) return std::nullopt;
  std::size_t colon = 1;
  while (colon < rest.size() && (is_alpha(rest[colon]) || is_digit(rest[colon]) ||
                                 rest[colon] == '+' || rest[colon] == '-' || rest[colon] == '.')) {
    ++colon;
  }
  // Text with no ':' after a valid scheme, such as "a/b", is refused; parse_url takes no base URL
  // to resolve it against.
  if (colon >= rest.size() || rest[colon] != ':') return std::nullopt;

  Url url;
  url.scheme = lower(rest.substr(0, colon));
  rest.remove_prefix(colon + 1);
  const bool special = is_special(url.scheme);

  // Fragment and query come off the end first; neither takes part in the rest.
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
    // The fragment starts at the first '#', so any later '#' stays inside it; the query is then
    // taken from the first '?' before that point.
    url.fragment = encoded(rest.substr(hash + 1), EncodeSet::Fragment);
    rest = rest.substr(0, hash);
  }
  if (const auto question = rest.find('?'); question != std::string_view::npos) {
    url.query =
        encoded(rest.substr(question + 1), special ? EncodeSet::SpecialQuery : EncodeSet::Query);
    rest = rest.substr(0, question);
  }

  auto is_slash = [special](char c) { return c == '/' || (special && c == '\\'); };

  if (url.scheme == "file") {
    if (rest.size() >= 2 && is_slash(rest[0]) && is_slash(rest[1])) {
      rest.remove_prefix(2);
      std::size_t end = 0;
      while (end < rest.size() && !is_slash(rest[end])) ++end;
      const std::string_view host_text = rest.substr(0, end);
      rest.remove_prefix(end);
      if (host_text.empty()) {
        url.host = "";
      } else {
        auto host = parse_special_host(host_text);
        if (!host) return std::nullopt;
        url.host = (*host == "localhost") ? "" : *host;
      }
    } else {
      url.host = "";
    }
    url.path = parse_path(rest, true);
    return url;
  }

  // Non-special schemes need "//" to have an authority, so "mailto:x" or "foo:/p" go straight to
  // the path code.
  const bool has_authority = special || (rest.size() >= 2 && rest[0] == '/' && rest[1] == '/');
  if (has_authority) {
    // Special schemes ignore any run of slashes before the authority.
    if (special) {
      while (!rest.empty() && is_slash(rest.front())) rest.remove_prefix(1);
    } else {
      rest.remove_prefix(2);
    }
    std::size_t end = 0;
    while (end < rest.size() && !is_slash(rest[end])) ++end;
    std::string_view authority = rest.substr(0, end);
    rest.remove_prefix(end);

    // The last '@' ends the user info, so "a@b@h" gives user name "a%40b" and host "h".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
      const std::string_view userinfo = authority.substr(0, at);
      authority.remove_prefix(at + 1);
      const auto split_at = userinfo.find(':');
      url.username = encoded(userinfo.substr(0, split_at), EncodeSet::Userinfo);
      if (split_at != std::string_view::npos) {
        url.password = encoded(userinfo.substr(split_at + 1), EncodeSet::Userinfo);
      }
    }

    std::string_view host_text = authority;
    std::optional<std::string_view> port_text;
    std::size_t bracket_end = 0;
    // For a bracketed IPv6 host the port colon is searched only after the ']', so the colons
    // inside the brackets are not read as a port.
    if (!authority.empty() && authority.front() == '[') {
      bracket_end = authority.find(']');
      if (bracket_end == std::string_view::npos) return std::nullopt;
    }
    if (const auto port_colon = authority.find(':', bracket_end);
        port_colon != std::string_view::npos) {
      host_text = authority.substr(0, port_colon);
      port_text = authority.substr(port_colon + 1);
    }

    if (host_text.empty()) {
      if (special) return std::nullopt;
      if (port_text || !url.username.empty() || !url.password.empty()) return std::nullopt;
      url.host = "";
    } else {
      url.host = special ? parse_special_host(host_text) : parse_opaque_host(host_text);
      if (!url.host) return std::nullopt;
    }

    if (port_text && !port_text->empty()) {
      std::uint32_t port = 0;
      for (char c : *port_text) {
        if (!is_digit(c)) return std::nullopt;
        port = port * 10 + static_cast<std::uint32_t>(c - '0');
        if (port > 65535) return std::nullopt;
      }
      if (port != default_port(url.scheme)) url.port = static_cast<std::uint16_t>(port);
    }
    // A non-special URL whose authority has nothing after it keeps the Url's default path.
    if (special || !rest.empty()) url.path = parse_path(rest, special);
    return url;
  }

  // Without an authority, a path that starts with '/' is hierarchical and its dot segments are
  // resolved; any other path is kept whole.
  if (!rest.empty() && rest[0] == '/') {
    url.path = parse_path(rest, false);
  } else {
    // An opaque path ("mailto:x", "data:text/plain,hi", "about:blank").
    url.path = encoded(rest, EncodeSet::C0);
  }
  return url;
}

std::string Url::to_string() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    // The '@' is written only when the user name or password is non-empty.
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += '@';
    }
    out += *host;
    if (port) out += ":" + std::to_string(*port);
  } else if (path.size() > 1 && path[0] == '/' && path[1] == '/') {
    // Keeps "//" at the start of a host-less path from reading back as an authority.
    out += "/.";
  }
  // With no host and path "//x" the output is "foo:/.//x", which parse_url reads back with the
  // same path "//x".
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

// An explicit port wins; otherwise the scheme default is used, which is nullopt for schemes
// without one.
std::optional<std::uint16_t> Url::port_or_default() const {
  if (port) return port;
  return default_port(scheme);
}

}  // namespace sash
