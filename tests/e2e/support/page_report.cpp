/*
 * Builds the page side of the report convention: a script that defines window.e2eReport and can
 * hook page errors, a full HTML page that wraps that script, HTML escaping, and a check of which
 * topic a received report was posted under. report_page calls report_script with the server's
 * report address, and has_topic reads Report::path as the server recorded it.
 */
#include "e2e/support/page_report.hpp"

#include <nlohmann/json.hpp>

namespace sash::e2e {

std::string report_script(std::string_view report_url, bool capture_errors) {
  // The address is written as a JSON string literal, so no text in it can break out.
  const std::string url = nlohmann::json(std::string(report_url)).dump();
  // Send failures are swallowed by the trailing catch, so a report that cannot be delivered never
  // throws in the page. A value that JSON.stringify rejects, such as a cyclic object, is sent as
  // {reportError: ...} instead, and undefined is sent as null.
  std::string script =
      "(function () {\n"
      "  var url = " +
      url +
      ";\n"
      "  window.e2eReport = function (value, topic) {\n"
      "    var target = topic ? url + '/' + encodeURIComponent(topic) : url;\n"
      "    var body;\n"
      "    try { body = JSON.stringify(value === undefined ? null : value); }\n"
      "    catch (e) { body = JSON.stringify({reportError: String(e)}); }\n"
      "    return fetch(target, {method: 'POST', body: body, mode: 'cors', keepalive: true})\n"
      "        .catch(function () {});\n"
      "  };\n";
  if (capture_errors) {
    script +=
        "  window.addEventListener('error', function (event) {\n"
        "    window.e2eReport({pageError: String(event.message)}, 'page-error');\n"
        "  });\n"
        "  window.addEventListener('unhandledrejection', function (event) {\n"
        "    var reason = event.reason;\n"
        "    var text = reason && reason.message !== undefined ? reason.message : reason;\n"
        "    window.e2eReport({pageError: 'unhandled rejection: ' + String(text)}, 'page-error');\n"
        "  });\n";
  }
  script += "})();\n";
  return script;
}

std::string report_script(const HttpServer& server, bool capture_errors) {
  return report_script(server.report_url(), capture_errors);
}

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string report_page(const HttpServer& server, std::string_view title, std::string_view body) {
  std::string page = "<!doctype html>\n<html><head><meta charset=\"utf-8\">\n<title>";
  page += html_escape(title);
  page += "</title>\n<script>\n";
  // The script goes in <head> so e2eReport exists before any script in `body` runs; `body` itself
  // is inserted unescaped, unlike the title.
  page += report_script(server);
  page += "</script>\n</head><body>\n";
  page += body;
  page += "\n</body></html>\n";
  return page;
}

bool has_topic(const Report& report, std::string_view topic) {
  if (topic.empty()) return report.path == "/report";
  // Checking the length and both ends pins the exact form: topic "page-error" matches only
  // "/report/page-error", which is 8 + 10 = 18 characters.
  return report.path.size() == 8 + topic.size() && report.path.starts_with("/report/") &&
         report.path.ends_with(topic);
}

}  // namespace sash::e2e
