#pragma once
// A small absolute-URL parser (WHATWG-style for the parts this shell needs).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sash {

struct Url {
  std::string scheme;                 // lower case, without ":"
  std::string username;
  std::string password;
  std::optional<std::string> host;    // lower case for special schemes; absent for "data:..." etc.
  std::optional<std::uint16_t> port;  // absent when not given or equal to the scheme's default
  std::string path;                   // "/" for special schemes without a path; may be opaque
  std::optional<std::string> query;   // without "?"
  std::optional<std::string> fragment;  // without "#"

  // Full serialised form, e.g. "https://example.com/a?b#c".
  [[nodiscard]] std::string to_string() const;
  // The port to use: the explicit one or the scheme's default (if any).
  [[nodiscard]] std::optional<std::uint16_t> port_or_default() const;
  friend bool operator==(const Url&, const Url&) = default;
};

// Parses an absolute URL; nothing for relative references and malformed text.
[[nodiscard]] std::optional<Url> parse_url(std::string_view text);

// Default port of a special scheme (http 80, https 443, ws 80, wss 443, ftp 21).
[[nodiscard]] std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace sash
