#pragma once
// The local content scheme: origin of a web view, and the response to one request, computed
// without any platform code so the backend only carries bytes.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "base/url.hpp"
#include "context/content_table.hpp"
#include "context/window_definition.hpp"

namespace sash {

inline constexpr std::string_view kContentScheme = "sash";
inline constexpr std::string_view kContentSchemePrefix = "sash://localhost";
inline constexpr std::string_view kNullOrigin = "null";

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct SchemeResponse {
  std::uint16_t status = 200;
  HeaderList headers;  // in the order they are sent
  std::vector<std::uint8_t> body;
};

// Scheme, host and non-default port; "null" for data: URLs and URLs without a host.
[[nodiscard]] std::string window_origin(const Url& url);
// Built-in paths open under the content scheme, so they share its origin.
[[nodiscard]] std::string window_origin(const WindowUrl& url);
// Origin of any URL text; "null" when it does not parse.
[[nodiscard]] std::string origin_of(std::string_view url_text);

// The address a web view loads for a window URL (built-in paths under the content scheme).
[[nodiscard]] std::string start_address(const WindowUrl& url);

// The path part of a request URL, without query and fragment; empty for anything that is not
// under the scheme's own host.
[[nodiscard]] std::string request_path(std::string_view request_url);
// The content name of a path: one trailing "/" dropped, percent-decoded, UTF-8 repaired,
// "index.html" when empty, one leading "/" dropped.
[[nodiscard]] std::string content_name(std::string_view path);
// Table keys tried for a name, in order.
[[nodiscard]] std::vector<std::string> lookup_keys(std::string_view name);
// Type from the name's ending alone.
[[nodiscard]] std::string_view content_type_for_name(std::string_view name);
// Type from the body (sniffed) unless the name ends in ".svg" or sniffing finds nothing.
[[nodiscard]] std::string_view content_type_for(std::span<const std::uint8_t> body,
                                                std::string_view name);

// Decompressed bytes of a key, or nothing when absent or undecodable.
using ContentLookup = std::function<std::optional<std::vector<std::uint8_t>>(std::string_view key)>;

// The whole answer to one request. Method, headers and body of the request play no part.
// `extra_headers` are the configured security headers (none in this application); they lead
// the success response and are left out of failures.
[[nodiscard]] SchemeResponse content_scheme_response(std::string_view request_url,
                                                     const ContentLookup& lookup,
                                                     std::string_view window_origin,
                                                     const HeaderList& extra_headers = {});
[[nodiscard]] SchemeResponse content_scheme_response(std::string_view request_url,
                                                     const ContentTable& table,
                                                     std::string_view window_origin,
                                                     const HeaderList& extra_headers = {});

// The answer when the web view's request cannot be formed into a valid HTTP request.
[[nodiscard]] SchemeResponse invalid_request_response();

// Checks what the web view passes in: method and header names are HTTP tokens, header values
// hold no CR, LF, NUL or other control bytes except tab, and the URL parses.
[[nodiscard]] Result<void> validate_request(std::string_view method, std::string_view url,
                                            const HeaderList& headers);

// Whether a header name is an HTTP token.
[[nodiscard]] bool is_header_name(std::string_view name) noexcept;
// Whether a value can go out as a header value at all (no CR, LF, NUL, other controls).
[[nodiscard]] bool is_header_value(std::string_view value) noexcept;
// Whether the web view is given the header: only tabs, spaces and visible ASCII.
[[nodiscard]] bool is_passed_header_value(std::string_view value) noexcept;

// What the web view is handed.
struct WebViewResponse {
  std::uint16_t status = 200;
  std::string_view version = "HTTP/1.1";
  // Passing headers with lower-case names, then "content-type" and "content-length".
  HeaderList headers;
  std::string content_type;  // empty when the response has none that can be passed
  std::uint64_t content_length = 0;
};
[[nodiscard]] WebViewResponse to_webview_response(const SchemeResponse& response);

}  // namespace sash
