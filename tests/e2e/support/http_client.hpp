#pragma once
// A blocking HTTP/1.1 client for 127.0.0.1, enough to check the test server and to poke at
// pages the way a browser would, without a browser.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "e2e/support/http_server.hpp"

namespace sash::e2e {

struct ClientResponse {
  int status = 0;
  HeaderMap headers;  // lower-cased names
  std::string body;

  [[nodiscard]] std::string header(std::string_view name) const;
};

struct ClientRequest {
  std::string method = "GET";
  std::string target = "/";
  HeaderMap headers;
  std::string body;
};

// Sends one request to 127.0.0.1:port and reads the whole answer (the server closes the
// connection). Fails on a refused connection, a timeout or an answer that is not HTTP.
Result<ClientResponse> http_request(std::uint16_t port, const ClientRequest& request,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Sends raw bytes and returns the raw answer, for malformed-input checks.
Result<std::string> http_raw(std::uint16_t port, std::string_view bytes,
                             std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Parses a raw answer: status line, headers, and a body cut to Content-Length when given.
// `head_only` is for answers to HEAD, whose Content-Length describes a body never sent.
Result<ClientResponse> parse_response(std::string_view raw, bool head_only = false);

}  // namespace sash::e2e
