// The application menu bar in the real shell: its place above the page, its shortcuts while the
// page has the keyboard, and how closing and quitting through it end the process.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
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

struct Fixture {
  std::unique_ptr<HttpServer> server;
  std::unique_ptr<X11Session> x11;
  std::unique_ptr<ShellProcess> shell;
  WindowId window = 0;
};

// The test shell on a page of `body`, printing its run events; waits for its window and for the
// page's first report of kind "load".
Fixture start(std::string_view body) {
  Fixture f;
  auto server = HttpServer::start();
  EXPECT_TRUE(server.ok()) << (server.ok() ? "" : server.error());
  if (!server.ok()) return f;
  f.server = std::move(*server);
  auto x11 = X11Session::open();
  EXPECT_TRUE(x11.ok()) << (x11.ok() ? "" : x11.error());
  if (!x11.ok()) return f;
  f.x11 = std::move(*x11);
  f.server->add_page("/menu.html", "text/html; charset=utf-8",
                     report_page(*f.server, "menu", body));
  auto program = e2e_app_path();
  EXPECT_TRUE(program.ok()) << (program.ok() ? "" : program.error());
  if (!program.ok()) return f;
  LaunchOptions options;
  options.args = {"--print-run-events", "--url", f.server->url("/menu.html")};
  auto shell = ShellProcess::start(*program, std::move(options));
  EXPECT_TRUE(shell.ok()) << (shell.ok() ? "" : shell.error());
  if (!shell.ok()) return f;
  f.shell = std::move(*shell);
  auto window = f.x11->find_window(kTitle, 20s);
  EXPECT_TRUE(window.ok()) << (window.ok() ? "" : window.error()) << "\n" << f.shell->stderr_text();
  if (!window.ok()) return f;
  f.window = *window;
  return f;
}

std::optional<Report> wait_for_kind(HttpServer& server, std::string_view kind,
                                    std::chrono::milliseconds timeout) {
  return server.wait_for_report(
      [kind](const Report& r) {
        auto json = r.json();
        return json && json->is_object() && json->value("kind", "") == kind;
      },
      timeout);
}

// The lines "run-event X" the test shell printed, without the prefix.
std::vector<std::string> run_events(const ShellProcess& shell) {
  std::vector<std::string> events;
  const std::string out = shell.stdout_text();
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    constexpr std::string_view kPrefix = "run-event ";
    if (line.starts_with(kPrefix)) events.push_back(line.substr(kPrefix.size()));
    start = end + 1;
  }
  return events;
}

bool contains(const std::vector<std::string>& events, std::string_view event) {
  return std::find(events.begin(), events.end(), event) != events.end();
}

std::ptrdiff_t position(const std::vector<std::string>& events, std::string_view event) {
  return std::find(events.begin(), events.end(), event) - events.begin();
}

const char* kLoadPage =
    "<p>Menu page</p>"
    "<script>"
    "addEventListener('load', () => e2eReport({kind: 'load', width: innerWidth,"
    " height: innerHeight}));"
    "</script>";

TEST(Menu, ControlWClosesTheWindowThroughTheCloseRequestAndEndsWithZero) {
  Fixture f = start(kLoadPage);
  ASSERT_TRUE(f.shell && f.window != 0);
  ASSERT_TRUE(wait_for_kind(*f.server, "load", 20s).has_value()) << f.shell->stderr_text();

  ASSERT_TRUE(f.x11->key(f.window, "ctrl+w").ok());
  ExitStatus status = f.shell->wait(20s);
  EXPECT_TRUE(status.success()) << status.describe() << "\n" << f.shell->stderr_text();

  const std::vector<std::string> events = run_events(*f.shell);
  ASSERT_TRUE(contains(events, "window main close-requested")) << f.shell->stdout_text();
  EXPECT_TRUE(contains(events, "window main destroyed")) << f.shell->stdout_text();
  EXPECT_TRUE(contains(events, "exit-requested")) << f.shell->stdout_text();
  ASSERT_TRUE(contains(events, "exit")) << f.shell->stdout_text();
  EXPECT_LT(position(events, "window main close-requested"),
            position(events, "window main destroyed"));
  EXPECT_LT(position(events, "window main destroyed"), position(events, "exit"));
  EXPECT_EQ(f.shell->stderr_text(), "");
}

TEST(Menu, ControlQEndsWithZeroWithoutAnyCloseRequest) {
  Fixture f = start(kLoadPage);
  ASSERT_TRUE(f.shell && f.window != 0);
  ASSERT_TRUE(wait_for_kind(*f.server, "load", 20s).has_value()) << f.shell->stderr_text();

  ASSERT_TRUE(f.x11->key(f.window, "ctrl+q").ok());
  ExitStatus status = f.shell->wait(20s);
  EXPECT_TRUE(status.success()) << status.describe() << "\n" << f.shell->stderr_text();

  const std::vector<std::string> events = run_events(*f.shell);
  EXPECT_TRUE(contains(events, "exit")) << f.shell->stdout_text();
  EXPECT_FALSE(contains(events, "window main close-requested")) << f.shell->stdout_text();
  EXPECT_FALSE(contains(events, "exit-requested")) << f.shell->stdout_text();
  EXPECT_EQ(f.shell->stderr_text(), "");
}

// Control+A selects the page, Control+C copies it (the page then moves the focus to its field),
// Control+V pastes into the field, Control+Z takes the paste back, Shift+Control+Z redoes it.
const char* kEditPage =
    "<p id='text'>Menu copy check</p>"
    "<input id='field' style='position: absolute; left: 10px; top: 300px; width: 400px'>"
    "<script>"
    "const field = document.getElementById('field');"
    "addEventListener('load', () => e2eReport({kind: 'load', width: innerWidth,"
    " height: innerHeight}));"
    "document.addEventListener('copy', () => setTimeout(() => {"
    "  const selected = String(getSelection());"
    "  field.focus();"
    "  e2eReport({kind: 'copied', selection: selected});"
    "}, 0));"
    "field.addEventListener('input', (e) => e2eReport({kind: 'input', inputType: e.inputType,"
    " value: field.value}));"
    "</script>";

TEST(Menu, EditingShortcutsCopyPasteUndoAndRedoInThePageWhileTheMenuBarSitsAboveIt) {
  Fixture f = start(kEditPage);
  ASSERT_TRUE(f.shell && f.window != 0);
  auto load = wait_for_kind(*f.server, "load", 20s);
  ASSERT_TRUE(load.has_value()) << f.shell->stderr_text();

  // The page keeps the asked content size; the window grows by the menu bar's height.
  EXPECT_EQ(load->json()->at("width"), 1280);
  EXPECT_EQ(load->json()->at("height"), 820);
  auto geometry = f.x11->geometry(f.window);
  ASSERT_TRUE(geometry.ok()) << geometry.error();
  EXPECT_EQ(geometry->width, 1280U);
  EXPECT_GT(geometry->height, 820U) << "no menu bar above the page";
  EXPECT_LT(geometry->height, 900U) << "the bar is far taller than a menu bar";

  ASSERT_TRUE(f.x11->key(f.window, "ctrl+a").ok());
  ASSERT_TRUE(f.x11->key(f.window, "ctrl+c").ok());
  auto copied = wait_for_kind(*f.server, "copied", 10s);
  ASSERT_TRUE(copied.has_value()) << "the page saw no copy\n" << f.shell->stderr_text();
  EXPECT_NE(copied->json()->value("selection", "").find("Menu copy check"), std::string::npos)
      << copied->body;

  ASSERT_TRUE(f.x11->key(f.window, "ctrl+v").ok());
  auto pasted = wait_for_kind(*f.server, "input", 10s);
  ASSERT_TRUE(pasted.has_value()) << "nothing was pasted\n" << f.shell->stderr_text();
  EXPECT_EQ(pasted->json()->value("inputType", ""), "insertFromPaste") << pasted->body;
  const std::string value = pasted->json()->value("value", "");
  EXPECT_NE(value.find("Menu copy check"), std::string::npos) << pasted->body;

  ASSERT_TRUE(f.x11->key(f.window, "ctrl+z").ok());
  auto undone = wait_for_kind(*f.server, "input", 10s);
  ASSERT_TRUE(undone.has_value()) << "the paste was not undone";
  EXPECT_EQ(undone->json()->value("inputType", ""), "historyUndo") << undone->body;
  EXPECT_EQ(undone->json()->value("value", "?"), "") << undone->body;

  ASSERT_TRUE(f.x11->key(f.window, "ctrl+shift+z").ok());
  auto redone = wait_for_kind(*f.server, "input", 10s);
  ASSERT_TRUE(redone.has_value()) << "the paste was not redone";
  EXPECT_EQ(redone->json()->value("inputType", ""), "historyRedo") << redone->body;
  EXPECT_EQ(redone->json()->value("value", ""), value) << redone->body;

  ASSERT_TRUE(f.x11->request_close(f.window).ok());
  ExitStatus status = f.shell->wait(20s);
  EXPECT_TRUE(status.success()) << status.describe() << "\n" << f.shell->stderr_text();
}

// Keys typed one after another into the window, each after a short pause so that GTK has opened
// the menu the previous one asked for.
void type_keys(X11Session& x11, WindowId window, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    ASSERT_TRUE(x11.key(window, key).ok()) << key;
    std::this_thread::sleep_for(150ms);
  }
}

// Select All, Copy and Paste chosen in the Edit menu (opened from the keyboard: F10 opens the
// first menu, two steps right reach Edit) act on the page like their shortcuts.
TEST(Menu, EditMenuItemsSelectCopyAndPasteInThePage) {
  Fixture f = start(kEditPage);
  ASSERT_TRUE(f.shell && f.window != 0);
  ASSERT_TRUE(wait_for_kind(*f.server, "load", 20s).has_value()) << f.shell->stderr_text();

  // Up from nothing selected reaches the last item, Select All; Copy is the fourth from the top.
  type_keys(*f.x11, f.window, {"F10", "Right", "Right", "Up", "Return"});
  type_keys(*f.x11, f.window, {"F10", "Right", "Right", "Down", "Down", "Down", "Down", "Return"});
  auto copied = wait_for_kind(*f.server, "copied", 10s);
  ASSERT_TRUE(copied.has_value()) << "the page saw no copy\n" << f.shell->stderr_text();
  EXPECT_NE(copied->json()->value("selection", "").find("Menu copy check"), std::string::npos)
      << copied->body;

  type_keys(*f.x11, f.window, {"F10", "Right", "Right", "Up", "Up", "Return"});
  auto pasted = wait_for_kind(*f.server, "input", 10s);
  ASSERT_TRUE(pasted.has_value()) << "nothing was pasted\n" << f.shell->stderr_text();
  EXPECT_EQ(pasted->json()->value("inputType", ""), "insertFromPaste") << pasted->body;
  EXPECT_NE(pasted->json()->value("value", "").find("Menu copy check"), std::string::npos)
      << pasted->body;

  ASSERT_TRUE(f.x11->request_close(f.window).ok());
  ExitStatus status = f.shell->wait(20s);
  EXPECT_TRUE(status.success()) << status.describe() << "\n" << f.shell->stderr_text();
  for (const std::string& event : run_events(*f.shell)) {
    EXPECT_FALSE(event.starts_with("menu ")) << "a predefined item raised " << event;
  }
}

// About (first item of the application menu) opens a dialog named after the product; its Close
// button closes it. It blocks nothing: with it open again, Control+W on the main window still
// ends the process. No menu event is raised.
TEST(Menu, AboutOpensADialogThatClosesWithItsCloseButton) {
  Fixture f = start(kLoadPage);
  ASSERT_TRUE(f.shell && f.window != 0);
  ASSERT_TRUE(wait_for_kind(*f.server, "load", 20s).has_value()) << f.shell->stderr_text();

  type_keys(*f.x11, f.window, {"F10", "Down", "Return"});
  auto about = f.x11->find_window("About 퀀도릿", 10s);
  ASSERT_TRUE(about.ok()) << about.error() << "\n" << f.shell->stderr_text();
  auto geometry = f.x11->geometry(*about);
  ASSERT_TRUE(geometry.ok()) << geometry.error();
  // The Close button sits in the dialog's bottom-right corner.
  ASSERT_TRUE(f.x11
                  ->click(*about, static_cast<int>(geometry->width) - 50,
                          static_cast<int>(geometry->height) - 25)
                  .ok());
  EXPECT_TRUE(f.x11->wait_until_gone(*about, 10s)) << "the Close button left the dialog open";
  EXPECT_TRUE(f.x11->is_viewable(f.window));

  type_keys(*f.x11, f.window, {"F10", "Down", "Return"});
  auto again = f.x11->find_window("About 퀀도릿", 10s);
  ASSERT_TRUE(again.ok()) << again.error();
  ASSERT_TRUE(f.x11->key(f.window, "ctrl+w").ok());
  ExitStatus status = f.shell->wait(20s);
  EXPECT_TRUE(status.success()) << status.describe() << "\n" << f.shell->stderr_text();
  const std::vector<std::string> events = run_events(*f.shell);
  EXPECT_TRUE(contains(events, "window main close-requested")) << f.shell->stdout_text();
  for (const std::string& event : events) {
    EXPECT_FALSE(event.starts_with("menu ")) << "About raised " << event;
  }
}

// Items of an application's own menu raise menu events that reach the run-event callback, a
// check item each time it is chosen; Quit in that menu still takes the terminate path.
TEST(Menu, OwnMenuItemsRaiseMenuEventsAndItsQuitEndsWithoutACloseRequest) {
  auto server = HttpServer::start();
  ASSERT_TRUE(server.ok()) << server.error();
  (*server)->add_page("/menu.html", "text/html; charset=utf-8",
                      report_page(**server, "menu", kLoadPage));
  auto x11 = X11Session::open();
  ASSERT_TRUE(x11.ok()) << x11.error();
  auto program = e2e_app_path();
  ASSERT_TRUE(program.ok()) << program.error();
  LaunchOptions options;
  options.args = {"--print-run-events", "--custom-menu", "--url", (*server)->url("/menu.html")};
  auto shell = ShellProcess::start(*program, std::move(options));
  ASSERT_TRUE(shell.ok()) << shell.error();
  auto window = (*x11)->find_window(kTitle, 20s);
  ASSERT_TRUE(window.ok()) << window.error() << "\n" << (*shell)->stderr_text();
  ASSERT_TRUE(wait_for_kind(**server, "load", 20s).has_value()) << (*shell)->stderr_text();

  // The menu "Custom" holds Ping, Check, a separator, Quit and a disabled item.
  type_keys(**x11, *window, {"F10", "Down", "Return"});
  ASSERT_TRUE((*shell)->wait_for_output(Stream::out, "run-event menu ping", 10s))
      << (*shell)->stdout_text();
  type_keys(**x11, *window, {"F10", "Down", "Down", "Return"});
  type_keys(**x11, *window, {"F10", "Down", "Down", "Return"});
  type_keys(**x11, *window, {"F10", "Down", "Down", "Down", "Return"});
  ExitStatus status = (*shell)->wait(20s);
  EXPECT_TRUE(status.success()) << status.describe() << "\n" << (*shell)->stderr_text();

  std::vector<std::string> menu_events;
  const std::vector<std::string> events = run_events(**shell);
  for (const std::string& event : events) {
    if (event.starts_with("menu ")) menu_events.push_back(event);
  }
  EXPECT_EQ(menu_events, (std::vector<std::string>{"menu ping", "menu check", "menu check"}))
      << (*shell)->stdout_text();
  EXPECT_TRUE(contains(events, "exit")) << (*shell)->stdout_text();
  EXPECT_FALSE(contains(events, "window main close-requested")) << (*shell)->stdout_text();
  EXPECT_FALSE(contains(events, "exit-requested")) << (*shell)->stdout_text();
}

// The page sees keys before the menu: Control+W that the page consumes closes nothing. Keys are
// handled in order, so a close request from it would come before the exit that Control+Q asks.
TEST(Menu, AShortcutThePageConsumesNeverReachesTheMenu) {
  Fixture f = start(
      "<script>"
      "addEventListener('load', () => e2eReport({kind: 'load'}));"
      "addEventListener('keydown', (e) => {"
      "  if (e.ctrlKey && e.key === 'w') { e.preventDefault(); e2eReport({kind: 'kept'}); }"
      "});"
      "</script>");
  ASSERT_TRUE(f.shell && f.window != 0);
  ASSERT_TRUE(wait_for_kind(*f.server, "load", 20s).has_value()) << f.shell->stderr_text();

  ASSERT_TRUE(f.x11->key(f.window, "ctrl+w").ok());
  ASSERT_TRUE(wait_for_kind(*f.server, "kept", 10s).has_value()) << "the page never saw Control+W";
  ASSERT_TRUE(f.x11->key(f.window, "ctrl+q").ok());
  ExitStatus status = f.shell->wait(20s);
  EXPECT_TRUE(status.success()) << status.describe() << "\n" << f.shell->stderr_text();
  EXPECT_FALSE(contains(run_events(*f.shell), "window main close-requested"))
      << f.shell->stdout_text();
}

}  // namespace
}  // namespace sash::e2e
