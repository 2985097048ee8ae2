// Start-up and the end of the process, with the real shell on the test display.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/support/fixture.hpp"
#include "e2e/support/http_server.hpp"
#include "e2e/support/page_report.hpp"
#include "e2e/support/paths.hpp"
#include "e2e/support/shell_process.hpp"
#include "e2e/support/x11_session.hpp"

namespace sash::e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kTitle = kMainWindowTitle;

using Fixture = DisplayFixture;

Fixture start_fixture() { return open_display_fixture(); }

std::unique_ptr<ShellProcess> launch(const std::filesystem::path& program,
                                     std::vector<std::string> args) {
  return start_shell(program, std::move(args));
}

// Records a non-fatal failure when the app path cannot be found and returns an empty path, so the
// test goes on and the failure shows in the report.
std::filesystem::path app_path() {
  auto path = e2e_app_path();
  EXPECT_TRUE(path.ok()) << (path.ok() ? "" : path.error());
  return path.ok() ? *path : std::filesystem::path{};
}

// The page reports its viewport on load and after every resize.
const char* kSizePage =
    "<script>"
    "function send(kind) { e2eReport({kind: kind, width: innerWidth, height: innerHeight}); }"
    "addEventListener('load', () => send('load'));"
    "addEventListener('resize', () => send('resize'));"
    "</script>";

// Covers a normal run: a single viewable titled window whose 1280 by 820 web view the page sees on
// load, and a 720 by 480 minimum for the web view. After a close request, the process must end
// successfully with nothing on stderr.
TEST(Startup, OneWindowWithTitleSizeAndMinimumLoadsThePageAndClosesWithStatusZero) {
  Fixture f = start_fixture();
  ASSERT_TRUE(f.server && f.x11);
  // The page is built by report_page against this server, so its script's reports are the ones
  // read back below.
  f.server->add_page("/size.html", "text/html; charset=utf-8",
                     report_page(*f.server, "size", kSizePage));
  auto shell = launch(app_path(), {"--url", f.server->url("/size.html")});
  ASSERT_TRUE(shell);

  auto window = f.x11->find_window(kTitle, 20s);
  ASSERT_TRUE(window.ok()) << window.error() << "\n" << shell->stderr_text();

  // Waits for the load report; finding the window does not show that the page has run its script.
  auto load = f.server->wait_for_report(
      [](const Report& r) {
        auto json = r.json();
        return json && json->value("kind", "") == "load";
      },
      20s);
  ASSERT_TRUE(load.has_value()) << "the page never reported\n" << shell->stderr_text();
  EXPECT_EQ(load->json()->at("width"), 1280);
  EXPECT_EQ(load->json()->at("height"), 820);

  // Exactly one window of ours.
  int titled = 0;
  for (WindowId id : f.x11->top_level_windows()) {
    auto title = f.x11->window_title(id);
    if (title.ok() && *title == kTitle && f.x11->is_viewable(id)) ++titled;
  }
  EXPECT_EQ(titled, 1);

  // The menu bar sits above the web view: the window is taller by the bar, and the web view
  // keeps exactly the configured size and minimum.
  auto geometry = f.x11->geometry(*window);
  ASSERT_TRUE(geometry.ok()) << geometry.error();
  EXPECT_EQ(geometry->width, 1280U);
  ASSERT_GT(geometry->height, 820U);
  // ASSERT_GT above keeps this unsigned subtraction from wrapping. E.g. a window 850 high gives a
  // bar of 30 and an expected minimum height of 510.
  const unsigned bar = geometry->height - 820U;
  EXPECT_LT(bar, 100U);

  auto hints = f.x11->size_hints(*window);
  ASSERT_TRUE(hints.ok()) << hints.error();
  EXPECT_EQ(hints->min_width, 720U);
  EXPECT_EQ(hints->min_height, 480U + bar);
  // Passes when there is no maximum width or when it is at least 100000, so only a small cap
  // fails.
  EXPECT_FALSE(hints->max_width.has_value() && *hints->max_width < 100000U);

  // A raw resize below the minimum (no window manager enforces the hints here): the window is
  // enlarged back at once and the page ends up with at least the minimum.
  ASSERT_TRUE(f.x11->resize(*window, 500, 300).ok());
  // With no window manager, only the shell can undo the 500 by 300 request, so reaching 720 by 480
  // plus the bar shows that it enforces its own minimum.
  auto enlarged = f.x11->wait_for_size(*window, 720, 480 + bar, 5s);
  ASSERT_TRUE(enlarged.ok()) << enlarged.error();
  EXPECT_EQ(enlarged->width, 720U);
  EXPECT_EQ(enlarged->height, 480U + bar);
  auto at_minimum = f.server->wait_for_report(
      [](const Report& r) {
        auto json = r.json();
        return json && json->value("kind", "") == "resize" && json->value("width", 0) == 720 &&
               json->value("height", 0) == 480;
      },
      5s);
  EXPECT_TRUE(at_minimum.has_value()) << "the page never saw 720 x 480";
  // Every resize report so far must show a height of at least 480, including any sent while the
  // window was briefly smaller.
  for (const Report& report : f.server->all_reports()) {
    auto json = report.json();
    if (!json || json->value("kind", "") != "resize") continue;
    EXPECT_GE(json->value("height", 0), 480) << report.body;
  }

  // The close comes through the display; the process must then exit successfully within 20 seconds
  // and leave stderr empty.
  ASSERT_TRUE(f.x11->request_close(*window).ok());
  ExitStatus status = shell->wait(20s);
  EXPECT_TRUE(status.success()) << status.describe() << "\n" << shell->stderr_text();
  EXPECT_EQ(shell->stderr_text(), "");
}

// Launches the binary from product_path instead of app_path, with both failure flags and a stray
// argument. It must ignore them all, open the normal window and close cleanly.
TEST(Startup, ExtraArgumentsChangeNothingInTheProduct) {
  Fixture f = start_fixture();
  ASSERT_TRUE(f.x11);
  auto product = product_path();
  ASSERT_TRUE(product.ok()) << product.error();
  auto shell = launch(*product, {"--fail-webview", "--fail-context", "--url", "about:blank", "x"});
  ASSERT_TRUE(shell);

  auto window = f.x11->find_window(kTitle, 20s);
  ASSERT_TRUE(window.ok()) << window.error() << "\n" << shell->stderr_text();
  auto geometry = f.x11->geometry(*window);
  ASSERT_TRUE(geometry.ok()) << geometry.error();
  EXPECT_EQ(geometry->width, 1280U);
  // 820 for the web view plus the menu bar above it.
  EXPECT_GT(geometry->height, 820U);
  // The upper bound allows a menu bar under 100 pixels, the same bound as in the first test.
  EXPECT_LT(geometry->height, 920U);

  ASSERT_TRUE(f.x11->request_close(*window).ok());
  ExitStatus status = shell->wait(20s);
  EXPECT_TRUE(status.success()) << status.describe() << "\n" << shell->stderr_text();
}

TEST(Startup, FailingWebViewCreationAtSetupEndsWith101AndASetupReport) {
  Fixture f = start_fixture();
  auto shell = launch(app_path(), {"--fail-webview"});
  ASSERT_TRUE(shell);
  // The process must stop by itself within 30 seconds, with no close request.
  ExitStatus status = shell->wait(30s);
  ASSERT_TRUE(status.exited) << status.describe();
  EXPECT_EQ(status.code, 101);
  const std::string err = shell->stderr_text();
  // rfind starting at 0 can only match at position 0, so this checks a prefix.
  EXPECT_EQ(err.rfind("thread 'main' panicked at ", 0), 0U) << err;
  // One past the first newline, the next newline ends line two, so the search below covers only
  // the first two lines. With no newline at all, both finds give npos and the whole text is
  // searched.
  const auto first_report_end = err.find("\n", err.find('\n') + 1);
  EXPECT_NE(err.substr(0, first_report_end).find("Failed to setup app: "), std::string::npos)
      << err;
}

TEST(Startup, FailingContextConstructionEndsWith101WithoutAWindow) {
  Fixture f = start_fixture();
  ASSERT_TRUE(f.x11);
  auto shell = launch(app_path(), {"--fail-context"});
  ASSERT_TRUE(shell);
  ExitStatus status = shell->wait(30s);
  ASSERT_TRUE(status.exited) << status.describe();
  EXPECT_EQ(status.code, 101);
  const std::string err = shell->stderr_text();
  // The panic must come from the thread named here, not from main.
  EXPECT_EQ(err.rfind("thread 'sash-context-creation' panicked at ", 0), 0U) << err;
  const std::string notice = "the generated Sash application context failed during its creation\n";
  // Guards the substr below, which would throw out_of_range if stderr were shorter than the
  // notice.
  ASSERT_GE(err.size(), notice.size());
  EXPECT_EQ(err.substr(err.size() - notice.size()), notice) << err;
  // No top-level window may carry the title, whether viewable or not, unlike the first test, which
  // counts only viewable ones.
  for (WindowId id : f.x11->top_level_windows()) {
    auto title = f.x11->window_title(id);
    EXPECT_FALSE(title.ok() && *title == kTitle);
  }
}

}  // namespace
}  // namespace sash::e2e
