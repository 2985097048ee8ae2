/*
 * A loopback HTTP/1.1 server for tests. start binds a kernel-chosen port and the constructor
 * starts an accept thread; each accepted connection gets its own thread that reads one request,
 * answers it and closes. answer records each parsed request, then tries an exact-path handler,
 * OPTIONS preflight, POSTed reports under /report, and stored pages, in that order. Tests block in
 * wait_for_report and wait_for_requests on the condition variable that answer notifies. One mutex
 * guards pages, handlers, requests, reports and the connection list, and the eventfd wakes every
 * poll when the destructor stops the server.
 */
#include "e2e/support/http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace sash::e2e {
namespace {

// A head over 64 KiB is refused with 431; a Content-Length over 32 MiB gets 413 before any body is
// read.
constexpr std::size_t kMaxHeadBytes = 64 * 1024;
constexpr std::size_t kMaxBodyBytes = 32 * 1024 * 1024;
// A connection that sends nothing for this long is dropped (browsers open spare connections).
constexpr int kIdleMillis = 10'000;

// Same as the client's: the unsigned char cast keeps std::tolower defined for high bytes.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Spaces and tabs only, the optional whitespace around header values.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Waits until `fd` is readable or the server is stopping. False on stop, idle timeout or error.
bool wait_readable(int fd, int wake_fd) {
  // Polls the connection and the eventfd together. Nothing reads the eventfd, so once the
  // destructor writes it, it stays readable and every waiting connection thread sees the stop.
  pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  for (;;) {
    const int n = ::poll(fds, 2, kIdleMillis);
    if (n < 0 && errno == EINTR) continue;
    // Zero is the kIdleMillis timeout and negative is an error; both give up on the connection.
    if (n <= 0) return false;
    // The stop wins even when request bytes are also waiting.
    if (fds[1].revents != 0) return false;
    return true;
  }
}

// Loops over partial sends; MSG_NOSIGNAL turns a closed peer into an error return rather than
// SIGPIPE.
bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Three outcomes: a request; no request with status 0 (peer gone, idle or stopping), closed
// silently; or a status to send as a refusal.
struct ParseOutcome {
  std::optional<HttpRequest> request;
  int error_status = 0;  // set when the request is refused
};

// Reads one request from the connection; the head and body limits guard the test process.
ParseOutcome read_request(int fd, int wake_fd) {
  std::string data;
  std::size_t head_end = std::string::npos;
  char buffer[16 * 1024];
  while (head_end == std::string::npos) {
    // Checked before each read, so data may pass the limit by up to one 16 KiB buffer; the check
    // after the loop catches a blank line that arrived beyond the limit.
    if (data.size() > kMaxHeadBytes) return {std::nullopt, 431};
    if (!wait_readable(fd, wake_fd)) return {};
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    data.append(buffer, static_cast<std::size_t>(n));
    head_end = data.find("\r\n\r\n");
  }
  if (head_end > kMaxHeadBytes) return {std::nullopt, 431};

  HttpRequest request;
  std::string_view head(data.data(), head_end);
  const std::size_t line_end = head.find("\r\n");
  std::string_view line = head.substr(0, line_end);
  const std::size_t sp1 = line.find(' ');
  const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  // Method and target must be non-empty: "GET  HTTP/1.1" hits sp2 == sp1 + 1, and "GET /" has no
  // second space.
  if (sp1 == 0 || sp2 == std::string_view::npos || sp2 == sp1 + 1) return {std::nullopt, 400};
  request.method = std::string(line.substr(0, sp1));
  request.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
  const std::string_view version = line.substr(sp2 + 1);
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return {std::nullopt, 400};
  // The checks above make the target non-empty, so front() is valid; only origin-form targets
  // starting with '/' are served.
  if (request.target.front() != '/') return {std::nullopt, 400};
  // "/a?x=1" gives path "/a" and query "x=1"; pages, handlers and request counts all go by path.
  const std::size_t q = request.target.find('?');
  request.path = request.target.substr(0, q);
  if (q != std::string::npos) request.query = request.target.substr(q + 1);

  std::string_view rest =
      line_end == std::string_view::npos ? std::string_view{} : head.substr(line_end + 2);
  while (!rest.empty()) {
    const std::size_t end = rest.find("\r\n");
    const std::string_view field = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
    const std::size_t colon = field.find(':');
    // A colon at 0 would be an empty header name.
    if (colon == std::string_view::npos || colon == 0) return {std::nullopt, 400};
    std::string name = lower(field.substr(0, colon));
    const std::string_view value = trim(field.substr(colon + 1));
    auto [it, inserted] = request.headers.try_emplace(std::move(name), value);
    if (!inserted) it->second.append(", ").append(value);
  }

  // Bodies are only read by Content-Length, so any other transfer coding, chunked included, gets
  // 501.
  const std::string encoding = lower(request.header("transfer-encoding"));
  if (!encoding.empty() && encoding != "identity") return {std::nullopt, 501};
  std::size_t length = 0;
  // No Content-Length means an empty body.
  if (const std::string text = request.header("content-length"); !text.empty()) {
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (ec != std::errc{} || ptr != text.data() + text.size()) return {std::nullopt, 400};
    if (length > kMaxBodyBytes) return {std::nullopt, 413};
  }
  // Bytes already read past the blank line start the body.
  request.body = data.substr(head_end + 4);
  while (request.body.size() < length) {
    if (!wait_readable(fd, wake_fd)) return {};
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    request.body.append(buffer, static_cast<std::size_t>(n));
  }
  // With Content-Length 3 and "abcGET /..." already read, the body is "abc".
  request.body.resize(length);  // anything after the body would be a pipelined request: ignored
  return {std::move(request), 0};
}

}  // namespace

// Names are stored lower-cased by read_request; an absent header reads as an empty string.
std::string HttpRequest::header(std::string_view name) const {
  const auto it = headers.find(lower(name));
  return it == headers.end() ? std::string{} : it->second;
}

// Parses without exceptions; a body that is not JSON gives nullopt.
std::optional<nlohmann::json> Report::json() const {
  nlohmann::json value = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// Statuses not listed get the generic phrase "Status".
std::string_view reason_phrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Content Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    default:
      return "Status";
  }
}

// A 204 gets no Content-Type, Content-Length or body. The CORS and no-store headers are added only
// when the response has not set them, compared case-insensitively. For HEAD the headers,
// Content-Length included, are sent without the body.
std::string serialize_response(const HttpResponse& response, bool head_only) {
  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " ";
  out.append(reason_phrase(response.status)).append("\r\n");
  const auto has = [&](std::string_view name) {
    return std::any_of(response.headers.begin(), response.headers.end(),
                       [&](const auto& h) { return lower(h.first) == name; });
  };
  if (!response.content_type.empty() && response.status != 204) {
    out += "Content-Type: " + response.content_type + "\r\n";
  }
  if (response.status != 204) {
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  }
  if (!has("access-control-allow-origin")) out += "Access-Control-Allow-Origin: *\r\n";
  if (!has("cache-control")) out += "Cache-Control: no-store\r\n";
  out += "Connection: close\r\n";
  for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
  out += "\r\n";
  if (!head_only && response.status != 204) out += response.body;
  return out;
}

// Port 0 lets the kernel choose a free port; getsockname reads the chosen one back into `address`.
Result<std::unique_ptr<HttpServer>> HttpServer::start() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return make_error(std::string("socket: ") + std::strerror(errno));
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = 0;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The sockets API takes the generic address type; this is how it is meant to be called.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 64) != 0) {
    const std::string message = std::strerror(errno);
    ::close(fd);
    return make_error("bind 127.0.0.1: " + message);
  }
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  // Non-blocking, so the destructor's write cannot block.
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    ::close(fd);
    return make_error(std::string("eventfd: ") + std::strerror(errno));
  }
  return std::unique_ptr<HttpServer>(new HttpServer(fd, wake, ntohs(address.sin_port)));
}

// The accept thread captures this; the destructor joins it before the members it uses go away.
HttpServer::HttpServer(int listen_fd, int wake_fd, std::uint16_t port)
    : listen_fd_(listen_fd), wake_fd_(wake_fd), port_(port) {
  acceptor_ = std::thread([this] { accept_loop(); });
}

// Order matters: set stopping_, wake every poll through the eventfd, join the acceptor so no
// connection is added, then take the list and join each thread outside the lock, since serve locks
// the mutex as its last step. The descriptors close last because connection threads still poll
// wake_fd_.
HttpServer::~HttpServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wake_fd_, &one, sizeof one);
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::unique_ptr<Connection>> connections;
  {
    std::lock_guard lock(mutex_);
    connections.swap(connections_);
  }
  for (auto& c : connections) {
    if (c->thread.joinable()) c->thread.join();
  }
  ::close(listen_fd_);
  ::close(wake_fd_);
}

std::string HttpServer::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string HttpServer::url(std::string_view path) const { return origin() + std::string(path); }

void HttpServer::add_page(std::string path, std::string content_type, std::string body,
                          HeaderMap extra_headers) {
  std::lock_guard lock(mutex_);
  pages_[std::move(path)] =
      Page{std::move(content_type), std::move(body), std::move(extra_headers)};
}

void HttpServer::add_handler(std::string path, Handler handler) {
  std::lock_guard lock(mutex_);
  handlers_[std::move(path)] = std::move(handler);
}

void HttpServer::accept_loop() {
  pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  for (;;) {
    const int n = ::poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    // A readable eventfd means the server is stopping.
    if (n < 0 || fds[1].revents != 0) return;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Joins finished threads before adding one so the list stays short over a long test; called
    // unlocked because it locks and joins itself.
    reap_finished_connections();
    std::lock_guard lock(mutex_);
    // Catches a connection accepted just as the destructor set stopping_.
    if (stopping_) {
      ::close(fd);
      return;
    }
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    // The Connection is heap-allocated and only destroyed after its thread is joined, so the raw
    // pointer stays valid for serve.
    Connection* raw = connection.get();
    connection->thread = std::thread([this, fd, raw] { serve(fd, raw); });
    connections_.push_back(std::move(connection));
  }
}

void HttpServer::reap_finished_connections() {
  std::vector<std::unique_ptr<Connection>> finished;
  {
    std::lock_guard lock(mutex_);
    auto split = std::stable_partition(connections_.begin(), connections_.end(),
                                       [](const auto& c) { return !c->done; });
    std::move(split, connections_.end(), std::back_inserter(finished));
    connections_.erase(split, connections_.end());
  }
  for (auto& c : finished) c->thread.join();
}

// One request per connection. A dropped request (status 0) gets no answer, only the close.
void HttpServer::serve(int fd, Connection* self) {
  ParseOutcome outcome = read_request(fd, wake_fd_);
  if (outcome.request) {
    const HttpRequest& request = *outcome.request;
    const HttpResponse response = answer(request);
    send_all(fd, serialize_response(response, request.method == "HEAD"));
  } else if (outcome.error_status != 0) {
    HttpResponse refusal;
    refusal.status = outcome.error_status;
    refusal.body = std::string(reason_phrase(outcome.error_status));
    send_all(fd, serialize_response(refusal));
  }
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
  std::lock_guard lock(mutex_);
  self->done = true;
}

HttpResponse HttpServer::answer(const HttpRequest& request) {
  // Each parsed request is recorded and announced before dispatch, so 404s and 405s count in
  // requests() and wait_for_requests too.
  std::unique_lock lock(mutex_);
  requests_.push_back(request);
  changed_.notify_all();

  if (const auto it = handlers_.find(request.path); it != handlers_.end()) {
    Handler handler = it->second;
    // The handler is copied and run unlocked, so it may call add_page or other locking members
    // without deadlock and a slow handler does not hold up other connections.
    lock.unlock();
    return handler(request);
  }
  HttpResponse response;
  // Any path without a handler gets the preflight answer, before the report and page checks.
  if (request.method == "OPTIONS") {
    // Preflight: allow whatever the page asks for, from any origin.
    response.status = 204;
    response.headers["Access-Control-Allow-Methods"] = "GET, HEAD, POST, OPTIONS";
    const std::string asked = request.header("access-control-request-headers");
    // Allows exactly the headers the page asked for, or "*" when it named none.
    response.headers["Access-Control-Allow-Headers"] = asked.empty() ? "*" : asked;
    response.headers["Access-Control-Max-Age"] = "0";
    return response;
  }
  // "/report" or any "/report/..." path; "/reports" is not one.
  const bool is_report = request.path == "/report" || request.path.starts_with("/report/");
  if (is_report) {
    if (request.method != "POST") {
      response.status = 405;
      response.headers["Allow"] = "POST, OPTIONS";
      response.body = "reports are POSTed";
      return response;
    }
    reports_.push_back(Report{request.path, request.header("content-type"),
                              request.header("origin"), request.body});
    // untaken_ holds indices into reports_ not yet handed out by wait_for_report; reports_ keeps
    // every report for all_reports.
    untaken_.push_back(reports_.size() - 1);
    changed_.notify_all();
    response.status = 204;
    return response;
  }
  const auto page = pages_.find(request.path);
  if (page == pages_.end()) {
    response.status = 404;
    response.body = "no page at " + request.path;
    return response;
  }
  // Checked after the lookup, so a POST to an unknown path gets 404, not 405.
  if (request.method != "GET" && request.method != "HEAD") {
    response.status = 405;
    response.headers["Allow"] = "GET, HEAD, OPTIONS";
    response.body = "pages are read with GET";
    return response;
  }
  response.content_type = page->second.content_type;
  response.body = page->second.body;
  for (const auto& [name, value] : page->second.headers) response.headers[name] = value;
  return response;
}

std::optional<Report> HttpServer::wait_for_report(std::chrono::milliseconds timeout) {
  // Takes the oldest untaken report of any kind.
  return wait_for_report([](const Report&) { return true; }, timeout);
}

std::optional<Report> HttpServer::wait_for_report(const ReportFilter& filter,
                                                  std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  std::optional<Report> found;
  // Runs under the lock at the start and after each notify; the first untaken report that passes,
  // in arrival order, is copied and dropped from untaken_ so no later wait returns it. On timeout
  // `found` stays empty.
  changed_.wait_for(lock, timeout, [&] {
    for (auto it = untaken_.begin(); it != untaken_.end(); ++it) {
      if (filter(reports_[*it])) {
        found = reports_[*it];
        untaken_.erase(it);
        return true;
      }
    }
    return false;
  });
  return found;
}

std::optional<Report> HttpServer::wait_for_report_with(std::string_view key,
                                                       std::chrono::milliseconds timeout) {
  const std::string wanted(key);
  return wait_for_report(
      [&](const Report& report) {
        const auto value = report.json();
        // Matches only a JSON object body with `key` at the top level.
        return value && value->is_object() && value->contains(wanted);
      },
      timeout);
}

std::vector<Report> HttpServer::all_reports() const {
  std::lock_guard lock(mutex_);
  return reports_;
}

std::vector<HttpRequest> HttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t HttpServer::request_count(std::string_view path) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(requests_.begin(), requests_.end(),
                                                [&](const auto& r) { return r.path == path; }));
}

// True once at least `count` requests for `path` are recorded, those from before the call
// included; false on timeout.
bool HttpServer::wait_for_requests(std::string_view path, std::size_t count,
                                   std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    return static_cast<std::size_t>(std::count_if(requests_.begin(), requests_.end(),
                                                  [&](const auto& r) { return r.path == path; })) >=
           count;
  });
}

}  // namespace sash::e2e
