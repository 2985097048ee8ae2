#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for display tests: it serves fixed pages and collects
// the reports that pages post back, so a test can wait for what the page saw.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/result.hpp"

namespace sash::e2e {

// Header names are stored lower-cased so lookups need no care about case.
using HeaderMap = std::map<std::string, std::string>;

struct HttpRequest {
  std::string method;
  std::string target;  // as sent: path plus query
  std::string path;    // target without the query
  std::string query;   // text after '?', empty when none
  HeaderMap headers;
  std::string body;

  // Value of a header (any case), or empty.
  [[nodiscard]] std::string header(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  std::string body;
  HeaderMap headers;  // extra headers, sent as given
};

// One POST that a page made to a report path.
struct Report {
  std::string path;  // "/report" or "/report/<topic>"
  std::string content_type;
  std::string origin;  // the page's Origin header, empty when it sent none
  std::string body;

  // The body as JSON, or nothing when it is not JSON.
  [[nodiscard]] std::optional<nlohmann::json> json() const;
};

class HttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;
  using ReportFilter = std::function<bool(const Report&)>;

  // Binds 127.0.0.1 on a port that the system picks and starts serving at once.
  static Result<std::unique_ptr<HttpServer>> start();

  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;
  ~HttpServer();  // stops accepting, ends open connections and joins every thread

  [[nodiscard]] std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:PORT"
  [[nodiscard]] std::string origin() const;
  // origin() + path; the path should start with '/'.
  [[nodiscard]] std::string url(std::string_view path) const;
  // Where pages post their reports.
  [[nodiscard]] std::string report_url() const { return url("/report"); }

  // Serves a fixed body for GET/HEAD of exactly this path (query ignored). Replaces an earlier one.
  void add_page(std::string path, std::string content_type, std::string body,
                HeaderMap extra_headers = {});
  // Answers any method on this path with the handler's response (runs on a connection thread).
  void add_handler(std::string path, Handler handler);

  // Takes the oldest report not yet taken; waits up to the timeout for one to arrive.
  std::optional<Report> wait_for_report(std::chrono::milliseconds timeout);
  // Takes the oldest untaken report that the filter accepts; others stay queued.
  std::optional<Report> wait_for_report(const ReportFilter& filter,
                                        std::chrono::milliseconds timeout);
  // Takes the oldest untaken report whose JSON body has `key` (a top-level member).
  std::optional<Report> wait_for_report_with(std::string_view key,
                                             std::chrono::milliseconds timeout);
  // Every report received so far, taken or not, in arrival order.
  [[nodiscard]] std::vector<Report> all_reports() const;

  // Every request served so far (bodies included), in arrival order.
  [[nodiscard]] std::vector<HttpRequest> requests() const;
  // Number of requests so far whose path equals `path`.
  [[nodiscard]] std::size_t request_count(std::string_view path) const;
  // Waits until at least `count` requests for `path` have arrived.
  bool wait_for_requests(std::string_view path, std::size_t count,
                         std::chrono::milliseconds timeout);

 private:
  struct Page {
    std::string content_type;
    std::string body;
    HeaderMap headers;
  };
  struct Connection {
    int fd = -1;
    std::thread thread;
    bool done = false;
  };

  HttpServer(int listen_fd, int wake_fd, std::uint16_t port);
  void accept_loop();
  void serve(int fd, Connection* self);
  HttpResponse answer(const HttpRequest& request);
  void reap_finished_connections();

  const int listen_fd_;
  const int wake_fd_;  // eventfd that tells every loop to stop
  const std::uint16_t port_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Page, std::less<>> pages_;
  std::map<std::string, Handler, std::less<>> handlers_;
  std::vector<Report> reports_;
  std::deque<std::size_t> untaken_;  // indexes into reports_
  std::vector<HttpRequest> requests_;
  std::vector<std::unique_ptr<Connection>> connections_;
  bool stopping_ = false;
  std::thread acceptor_;
};

// Builds the bytes of one HTTP/1.1 response with CORS open to every origin and
// Connection: close. `head_only` leaves the body out but keeps its length.
std::string serialize_response(const HttpResponse& response, bool head_only = false);

// Reason phrase for the status codes this server and its tests use.
std::string_view reason_phrase(int status);

}  // namespace sash::e2e
