#pragma once
// The convention by which a test page tells the test what it saw: it posts JSON to the test
// server's /report (or /report/<topic>), and the test waits for the report.
//
//   server->add_page("/t.html", "text/html", report_page(*server, "t", "<script>"
//       "e2eReport({width: innerWidth});</script>"));
//   auto report = server->wait_for_report(5s);   // report->json()->at("width") ...

#include <string>
#include <string_view>

#include "e2e/support/http_server.hpp"

namespace sash::e2e {

// Topic of the reports that the error hooks send: uncaught errors and unhandled rejections
// arrive at "/report/page-error" as {"pageError": "<message>"}.
inline constexpr std::string_view kPageErrorTopic = "page-error";

// A script (no <script> tag) that defines
//   window.e2eReport(value[, topic]) -> Promise
// posting JSON.stringify(value) to `report_url` (+ "/" + topic). It works from any origin
// (the server answers CORS), including sash:// pages. With `capture_errors` the page's
// uncaught errors and unhandled rejections are reported under kPageErrorTopic.
std::string report_script(std::string_view report_url, bool capture_errors = true);
std::string report_script(const HttpServer& server, bool capture_errors = true);

// A complete HTML page: UTF-8, the given title, the report script in <head>, then `body` as is.
std::string report_page(const HttpServer& server, std::string_view title, std::string_view body);

// Escapes text for HTML element content and attribute values.
std::string html_escape(std::string_view text);

// True when the report was posted under `topic` ("" means the bare /report path).
bool has_topic(const Report& report, std::string_view topic);

}  // namespace sash::e2e
