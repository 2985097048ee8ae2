/*
 * Implements the client declared in the header. http_request writes the request text by hand with
 * Host and Connection: close, passes it to http_raw, and hands the raw answer to parse_response.
 * http_raw connects to the loopback port, writes, then reads until the server closes or one
 * deadline for the whole read runs out. parse_response splits the answer into a numeric status,
 * headers keyed by lower-cased name, and a body cut to Content-Length.
 */
#include "e2e/support/http_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace sash::e2e {
namespace {

// The unsigned char cast keeps std::tolower defined for bytes above 127.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Strips only spaces and tabs, the optional whitespace around a header value.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Owns one descriptor and closes it on every return path of http_raw. Copying is deleted so it is
// closed once, and a negative fd from a failed socket() is never closed.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int fd() const { return fd_; }

 private:
  int fd_;
};

// Clamped at 0 because poll reads a negative timeout as wait forever; a passed deadline makes the
// next poll return at once with 0, the timeout error.
int remaining_ms(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

// parse_response stores names lower-cased, so "Content-Length" and "content-length" find the same
// entry; an absent header reads as an empty string.
std::string ClientResponse::header(std::string_view name) const {
  const auto it = headers.find(lower(name));
  return it == headers.end() ? std::string{} : it->second;
}

Result<std::string> http_raw(std::uint16_t port, std::string_view bytes,
                             std::chrono::milliseconds timeout) {
  // One deadline for every poll below, so a server that trickles bytes cannot stretch the wait
  // past `timeout`.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.fd() < 0) return make_error(std::string("socket: ") + std::strerror(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return make_error("connect 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno));
  }
  // A failed send ends writing but not the call, so an answer sent before the server closed can
  // still be read.
  while (!bytes.empty()) {
    const ssize_t n = ::send(socket.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // The server may answer and close before reading everything (a refused request).
    if (n <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  std::string answer;
  char buffer[16 * 1024];
  // Reads until recv returns 0. The request asks for Connection: close, so the close marks the end
  // of the answer.
  for (;;) {
    pollfd pfd{socket.fd(), POLLIN, 0};
    const int ready = ::poll(&pfd, 1, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return make_error("no complete answer within the timeout");
    if (ready < 0) return make_error(std::string("poll: ") + std::strerror(errno));
    const ssize_t n = ::recv(socket.fd(), buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    // A reset after some bytes arrived keeps what was read, such as a refusal sent before the
    // server closed with unread input.
    if (n < 0 && errno == ECONNRESET && !answer.empty()) break;
    if (n < 0) return make_error(std::string("recv: ") + std::strerror(errno));
    if (n == 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  return answer;
}

Result<ClientResponse> parse_response(std::string_view raw, bool head_only) {
  const std::size_t head_end = raw.find("\r\n\r\n");
  if (head_end == std::string_view::npos) return make_error("answer has no complete head");
  std::string_view head = raw.substr(0, head_end);
  const std::size_t line_end = head.find("\r\n");
  const std::string_view status_line = head.substr(0, line_end);
  // The length check keeps substr(9, 3) inside the line: in "HTTP/1.1 200" the code sits at
  // offsets 9 to 11.
  if (!status_line.starts_with("HTTP/1.") || status_line.size() < 12) {
    return make_error("not an HTTP status line: " + std::string(status_line));
  }
  ClientResponse response;
  const std::string_view code = status_line.substr(9, 3);
  // All three characters must be consumed: "20x" stops early and is rejected.
  const auto [ptr, ec] = std::from_chars(code.data(), code.data() + code.size(), response.status);
  if (ec != std::errc{} || ptr != code.data() + code.size()) {
    return make_error("bad status code in: " + std::string(status_line));
  }
  // A head with no CRLF is only a status line, so there are no header lines.
  std::string_view rest =
      line_end == std::string_view::npos ? std::string_view{} : head.substr(line_end + 2);
  while (!rest.empty()) {
    const std::size_t end = rest.find("\r\n");
    const std::string_view field = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
    const std::size_t colon = field.find(':');
    if (colon == std::string_view::npos)
      return make_error("bad header line: " + std::string(field));
    // A repeated name is joined: "X: a" then "X: b" gives "a, b".
    auto [it, inserted] =
        response.headers.try_emplace(lower(field.substr(0, colon)), trim(field.substr(colon + 1)));
    if (!inserted) it->second.append(", ").append(trim(field.substr(colon + 1)));
  }
  // Everything after the blank line. With Content-Length it is cut to that length, so extra bytes
  // are dropped, while 5 bytes under "Content-Length: 8" fails as "body cut short: 5 of 8 bytes".
  response.body = std::string(raw.substr(head_end + 4));
  const std::string length_text = response.header("content-length");
  if (!head_only && !length_text.empty()) {
    std::size_t length = 0;
    const auto [p, e] =
        std::from_chars(length_text.data(), length_text.data() + length_text.size(), length);
    if (e != std::errc{} || p != length_text.data() + length_text.size()) {
      return make_error("bad Content-Length: " + length_text);
    }
    if (response.body.size() < length) {
      return make_error("body cut short: " + std::to_string(response.body.size()) + " of " +
                        length_text + " bytes");
    }
    response.body.resize(length);
  }
  return response;
}

Result<ClientResponse> http_request(std::uint16_t port, const ClientRequest& request,
                                    std::chrono::milliseconds timeout) {
  std::string bytes = request.method + " " + request.target + " HTTP/1.1\r\n";
  bytes += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  bytes += "Connection: close\r\n";
  bool has_length = false;
  for (const auto& [name, value] : request.headers) {
    // Compared case-insensitively so a caller's own Content-Length is not added a second time.
    has_length = has_length || lower(name) == "content-length";
    bytes += name + ": " + value + "\r\n";
  }
  // A POST with an empty body still announces Content-Length: 0, so the server reads no body.
  if (!has_length && (!request.body.empty() || request.method == "POST")) {
    bytes += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
  }
  bytes += "\r\n";
  bytes += request.body;
  auto raw = http_raw(port, bytes, timeout);
  if (!raw) return std::move(raw).take_error();
  // A HEAD answer names the length of a body that it does not send.
  return parse_response(*raw, request.method == "HEAD");
}

}  // namespace sash::e2e
