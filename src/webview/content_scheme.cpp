#include "webview/content_scheme.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <type_traits>
#include <variant>

#include "base/percent.hpp"
#include "base/utf8.hpp"
#include "webview/sniff.hpp"

namespace sash {
namespace {

constexpr std::string_view kAssetNotFound = "asset not found: ";
constexpr std::string_view kAllowOrigin = "Access-Control-Allow-Origin";
constexpr std::string_view kContentType = "Content-Type";

// Copies the characters as bytes.
std::vector<std::uint8_t> to_bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Only A to Z change; bytes at or above 0x80 stay as they are.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool equals_nocase(std::string_view a, std::string_view b) {
  // The size test runs first, so strings of different length are never lower-cased.
  return a.size() == b.size() && ascii_lower(a) == ascii_lower(b);
}

// The HTTP token character set: letters, digits and the fifteen listed symbols.
bool is_tchar(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// The empty string is not a token.
bool is_token(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return is_tchar(static_cast<unsigned char>(c));
  });
}

// Extra headers never appear in a failure; it carries only Content-Type and, when valid, the
// origin.
SchemeResponse failure(std::string_view message, std::string_view origin) {
  SchemeResponse response;
  response.status = 500;
  response.headers.emplace_back(std::string(kContentType), "text/plain");
  // An origin that cannot be a header value cannot be sent; everything else still goes out.
  if (is_header_value(origin)) {
    response.headers.emplace_back(std::string(kAllowOrigin), std::string(origin));
  }
  response.body = to_bytes(message);
  return response;
}

}  // namespace

std::string window_origin(const Url& url) {
  // Both a missing host and an empty one give the "null" origin.
  if (url.scheme == "data" || !url.host || url.host->empty()) return std::string(kNullOrigin);
  std::string origin = url.scheme + "://" + *url.host;
  // The port is added only when present and different from default_port for the scheme.
  if (url.port && url.port != default_port(url.scheme)) {
    origin += ':';
    origin += std::to_string(*url.port);
  }
  return origin;
}

std::string window_origin(const WindowUrl& url) {
  return std::visit(
      [](const auto& u) -> std::string {
        using T = std::decay_t<decltype(u)>;
        if constexpr (std::is_same_v<T, BuiltInPath>) {
          // Built-in paths get the bare prefix, the same origin content-scheme pages carry.
          return std::string(kContentSchemePrefix);
        } else {
          return window_origin(u.url);
        }
      },
      url);
}

std::string origin_of(std::string_view url_text) {
  const std::optional<Url> url = parse_url(url_text);
  return url ? window_origin(*url) : std::string(kNullOrigin);
}

std::string start_address(const WindowUrl& url) {
  return std::visit(
      [](const auto& u) -> std::string {
        using T = std::decay_t<decltype(u)>;
        if constexpr (std::is_same_v<T, BuiltInPath>) {
          std::string_view path = u.path;
          if (!path.empty() && path.front() == '/') path.remove_prefix(1);
          return std::string(kContentSchemePrefix) + "/" + std::string(path);
        } else {
          return u.url.to_string();
        }
      },
      url);
}

std::string request_path(std::string_view request_url) {
  const std::size_t cut = request_url.find_first_of("?#");
  if (cut != std::string_view::npos) request_url = request_url.substr(0, cut);
  if (!request_url.starts_with(kContentSchemePrefix)) return {};
  const std::string_view rest = request_url.substr(kContentSchemePrefix.size());
  // "sash://localhost.example/x" or "sash://localhost:1/x" name another authority, not a path.
  if (rest.empty() || rest.front() != '/') return {};
  return std::string(rest);
}

std::string content_name(std::string_view path) {
  // "/docs/" becomes "docs" and "/" becomes "index.html". Decoding runs before the slash is
  // dropped, so "/%2Fa" gives "/a".
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string name = repair_utf8(percent_decode(path));
  if (name.empty()) return "index.html";
  if (name.front() == '/') name.erase(0, 1);
  return name;
}

std::vector<std::string> lookup_keys(std::string_view name) {
  // For "docs" the keys are "/docs", "/docs.html", "/docs/index.html" and "/index.html". The last
  // always points at the root page, so unmatched names fall back to it when it exists.
  const std::array<std::string, 4> candidates{std::string(name), std::string(name) + ".html",
                                              std::string(name) + "/index.html", "index.html"};
  std::vector<std::string> keys;
  keys.reserve(candidates.size());
  for (const std::string& candidate : candidates) {
    keys.push_back(candidate.starts_with('/') ? candidate : "/" + candidate);
  }
  return keys;
}

std::string_view content_type_for_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // With no dot the whole name is compared, so a file named "css" counts as text/css. Matching is
  // case-sensitive, so "A.CSS" falls through to text/html.
  const std::string_view ending = dot == std::string_view::npos ? name : name.substr(dot + 1);
  struct Row {
    std::string_view ending;
    std::string_view type;
  };
  static constexpr std::array<Row, 16> kTypes{{
      {"bin", "application/octet-stream"},
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  }};
  for (const Row& row : kTypes) {
    if (row.ending == ending) return row.type;
  }
  return "text/html";
}

std::string_view content_type_for(std::span<const std::uint8_t> body, std::string_view name) {
  // SVG names skip sniffing, so their type comes from the ending.
  if (!name.ends_with(".svg")) {
    const std::string_view sniffed = sniff_content_type(body);
    if (sniffed != kSniffUnknown) return sniffed;
  }
  return content_type_for_name(name);
}

SchemeResponse content_scheme_response(std::string_view request_url, const ContentLookup& lookup,
                                       std::string_view window_origin,
                                       const HeaderList& extra_headers) {
  // A URL outside the scheme's own host yields an empty path, which content_name turns into
  // "index.html".
  const std::string name = content_name(request_path(request_url));

  std::optional<std::vector<std::uint8_t>> bytes;
  std::string winner;
  // The range-for keeps the returned vector alive for the loop, so moving a key out is allowed;
  // winner keeps the matched key for the .html test.
  for (std::string& key : lookup_keys(name)) {
    bytes = lookup(key);
    if (bytes) {
      winner = std::move(key);
      break;
    }
  }
  if (!bytes) return failure(std::string(kAssetNotFound) + name, window_origin);

  std::vector<std::uint8_t> body;
  // Views the bytes before they may be moved into body.
  const std::string_view raw(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // Valid pages (nearly all) are sent as they are; only broken ones pay for the repair.
  if (winner.ends_with(".html") && !is_valid_utf8(raw)) {
    body = to_bytes(repair_utf8(raw));
  } else {
    body = std::move(*bytes);
  }

  // This check runs after lookup, so an unknown asset reports "asset not found" even when the
  // origin is invalid, and the failure then omits the origin header.
  if (!is_header_value(window_origin)) {
    return failure("invalid header value for " + std::string(kAllowOrigin), window_origin);
  }
  // One bad extra header turns the whole answer into a 500 failure.
  for (const auto& [header, value] : extra_headers) {
    if (!is_header_name(header) || !is_header_value(value)) {
      return failure("invalid header value for " + header, window_origin);
    }
  }

  SchemeResponse response;
  response.status = 200;
  // Headers go out in this order: extra headers first, then the origin, then the content type.
  response.headers = extra_headers;
  response.headers.emplace_back(std::string(kAllowOrigin), std::string(window_origin));
  response.headers.emplace_back(std::string(kContentType),
                                std::string(content_type_for(body, name)));
  response.body = std::move(body);
  return response;
}

SchemeResponse content_scheme_response(std::string_view request_url, const ContentTable& table,
                                       std::string_view window_origin,
                                       const HeaderList& extra_headers) {
  // Captures the table by reference; the lambda lives only for this call.
  const ContentLookup lookup = [&table](std::string_view key) { return table.get(key); };
  return content_scheme_response(request_url, lookup, window_origin, extra_headers);
}

// A bare 404 with no headers and no body.
SchemeResponse invalid_request_response() {
  SchemeResponse response;
  response.status = 404;
  return response;
}

bool is_header_name(std::string_view name) noexcept { return is_token(name); }

// Tabs and bytes at or above 0x80 pass; only other control bytes and DEL fail.
bool is_header_value(std::string_view value) noexcept {
  return std::none_of(value.begin(), value.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b < 0x20 && b != '\t') || b == 0x7F;
  });
}

// Stricter than is_header_value: non-ASCII values pass that check but are dropped here.
bool is_passed_header_value(std::string_view value) noexcept {
  return std::all_of(value.begin(), value.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b == '\t' || (b >= 0x20 && b <= 0x7E);
  });
}

Result<void> validate_request(std::string_view method, std::string_view url,
                              const HeaderList& headers) {
  // Checks run method, URL, then headers in order, so the first failure is the one reported.
  if (!is_token(method)) return make_error("invalid request method");
  if (!parse_url(url)) return make_error("invalid request URL");
  for (const auto& [name, value] : headers) {
    if (!is_header_name(name)) return make_error("invalid request header name");
    if (!is_header_value(value)) return make_error("invalid request header value");
  }
  return {};
}

WebViewResponse to_webview_response(const SchemeResponse& response) {
  WebViewResponse out;
  out.status = response.status;
  for (const auto& [name, value] : response.headers) {
    // Any Content-Length given is dropped; the real one is appended from the body size below.
    if (equals_nocase(name, "content-length")) continue;
    if (equals_nocase(name, kContentType)) {
      // The first passable Content-Type wins. An unpassable one is skipped, so a later passable
      // one can still be used.
      if (out.content_type.empty() && is_passed_header_value(value)) out.content_type = value;
      continue;
    }
    // Names are lower-cased but not checked again here.
    if (is_passed_header_value(value)) out.headers.emplace_back(ascii_lower(name), value);
  }
  // content-type and content-length come after every other header.
  if (!out.content_type.empty()) out.headers.emplace_back("content-type", out.content_type);
  out.content_length = response.body.size();
  out.headers.emplace_back("content-length", std::to_string(out.content_length));
  return out;
}

}  // namespace sash
