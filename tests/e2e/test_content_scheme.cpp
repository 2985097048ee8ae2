// The built-in content under sash://localhost, fetched by a page served over http from
// 127.0.0.1 in the real web view.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/support/http_server.hpp"
#include "e2e/support/page_report.hpp"
#include "e2e/support/paths.hpp"
#include "e2e/support/shell_process.hpp"
#include "e2e/support/x11_session.hpp"

namespace sash::e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kTitle = "퀀도릿";

// Reads in binary so the bytes compare equal to the fetched body. A missing file yields an empty
// string, which the ASSERT_FALSE on index.empty() later catches.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Fetches each address (GET, or POST with a body) and reports status, type and body; a fetch
// that fails reports its error. A sandboxed frame (origin "null") tries too.
const char* kFetchPage = R"(<script>
const asks = [
  {url: 'sash://localhost/index.html'},
  {url: 'sash://localhost'},
  {url: 'sash://localhost/'},
  {url: 'sash://localhost/index'},
  {url: 'sash://localhost/app.js'},
  {url: 'sash://localhost/logo.svg'},
  {url: 'sash://localhost/%69ndex.html?a=1#frag'},
  {url: 'sash://localhost.example/x.css'},
  {url: 'sash://localhost/index.html', method: 'POST', body: '{"x":1}'},
];
async function one(ask) {
  try {
    const r = await fetch(ask.url, ask.method ? {method: ask.method, body: ask.body} : {});
    return {url: ask.url, method: ask.method || 'GET', status: r.status,
            type: r.headers.get('content-type'), length: r.headers.get('content-length'),
            body: await r.text()};
  } catch (e) {
    return {url: ask.url, method: ask.method || 'GET', error: String(e)};
  }
}
async function run() {
  const results = [];
  for (const ask of asks) results.push(await one(ask));
  const framed = await new Promise((resolve) => {
    addEventListener('message', (e) => resolve(e.data));
    const frame = document.createElement('iframe');
    frame.sandbox = 'allow-scripts';
    frame.srcdoc = '<script>fetch("sash://localhost/index.html")' +
        '.then(r => parent.postMessage("loaded " + r.status, "*"))' +
        '.catch(e => parent.postMessage("failed", "*"));<\/script>';
    document.body.appendChild(frame);
  });
  e2eReport({origin: location.origin, results: results, framed: framed});
}
addEventListener('load', run);
</script>)";

// The report is awaited before the window is looked up. The window is needed only at the end, to
// close the shell through WM_DELETE_WINDOW.
TEST(ContentScheme, APageServedOverHttpReadsTheBuiltInContentWithItsOwnOrigin) {
  auto server = HttpServer::start();
  ASSERT_TRUE(server.ok()) << server.error();
  auto x11 = X11Session::open();
  ASSERT_TRUE(x11.ok()) << x11.error();
  (*server)->add_page("/fetch.html", "text/html; charset=utf-8",
                      report_page(**server, "fetch", kFetchPage));
  auto app = e2e_app_path();
  ASSERT_TRUE(app.ok()) << app.error();
  LaunchOptions options;
  options.args = {"--url", (*server)->url("/fetch.html")};
  auto shell = ShellProcess::start(*app, options);
  ASSERT_TRUE(shell.ok()) << shell.error();

  // The key is "results", which appears only in the single report that run() sends after every
  // fetch and the framed attempt.
  auto report = (*server)->wait_for_report_with("results", 30s);
  ASSERT_TRUE(report.has_value()) << "no report\n" << (*shell)->stderr_text();
  const nlohmann::json json = *report->json();
  EXPECT_EQ(json.at("origin"), (*server)->origin());
  // The fetch would fail without an allow-origin naming the page's origin; the sandboxed
  // frame's fails because the answer names that origin and not "*" or "null".
  EXPECT_EQ(json.at("framed"), "failed");

  // Every address is expected to answer with this same file, byte for byte. Only logo.svg differs,
  // and only in Content-Type. This includes /index, /app.js, the decoded %69 path with its query
  // and fragment, the other host, and the POST.
  const std::string index = read_file(SASH_DIST_INDEX);
  ASSERT_FALSE(index.empty());
  struct Want {
    std::string url;
    std::string method;
    std::string type;
  };
  const std::vector<Want> wants = {
      {"sash://localhost/index.html", "GET", "text/html"},
      {"sash://localhost", "GET", "text/html"},
      {"sash://localhost/", "GET", "text/html"},
      {"sash://localhost/index", "GET", "text/html"},
      {"sash://localhost/app.js", "GET", "text/html"},
      {"sash://localhost/logo.svg", "GET", "image/svg+xml"},
      {"sash://localhost/%69ndex.html?a=1#frag", "GET", "text/html"},
      {"sash://localhost.example/x.css", "GET", "text/html"},
      {"sash://localhost/index.html", "POST", "text/html"},
  };
  const nlohmann::json& results = json.at("results");
  // Checking the size first keeps results[i] within range in the loop.
  ASSERT_EQ(results.size(), wants.size());
  for (std::size_t i = 0; i < wants.size(); ++i) {
    const nlohmann::json& got = results[i];
    SCOPED_TRACE(wants[i].method + " " + wants[i].url);
    // A rejected fetch reports only `error`, with no status or body. ASSERT stops the test here
    // instead of throwing on the .at calls.
    ASSERT_FALSE(got.contains("error")) << got.dump();
    EXPECT_EQ(got.at("url"), wants[i].url);
    EXPECT_EQ(got.at("method"), wants[i].method);
    EXPECT_EQ(got.at("status"), 200);
    EXPECT_EQ(got.at("type"), wants[i].type);
    // Content-Length arrives as a header string, so it is compared with the decimal text of the
    // file's byte size.
    EXPECT_EQ(got.at("length"), std::to_string(index.size()));
    EXPECT_EQ(got.at("body"), index);
  }

  auto window = (*x11)->find_window(kTitle, 20s);
  ASSERT_TRUE(window.ok()) << window.error();
  ASSERT_TRUE((*x11)->request_close(*window).ok());
  // No listener holds the close in this page, so the shell is expected to exit successfully within
  // 20s.
  EXPECT_TRUE((*shell)->wait(20s).success()) << (*shell)->stderr_text();
}

}  // namespace
}  // namespace sash::e2e
