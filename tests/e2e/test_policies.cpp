// How the web view answers its page and user, in the real web view: new windows, script
// dialogs, downloads, the extra mouse buttons, a lost content process and website data that
// outlives the program.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/fixture.hpp"
#include "e2e/support/http_server.hpp"
#include "e2e/support/page_report.hpp"
#include "e2e/support/paths.hpp"
#include "e2e/support/shell_process.hpp"
#include "e2e/support/temp_dir.hpp"
#include "e2e/support/x11_session.hpp"

namespace sash::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::string_view kTitle = kMainWindowTitle;

using Fixture = DisplayFixture;

// Each test asserts that f.server and f.x11 are set before it uses them.
Fixture start_fixture() { return open_display_fixture(); }

// When the app path cannot be found, this records a non-fatal failure and returns nullptr, so
// every caller asserts on the result. A given home lets two launches share the same data
// directory.
std::unique_ptr<ShellProcess> launch(const std::string& url,
                                     std::optional<fs::path> home = std::nullopt) {
  auto app = e2e_app_path();
  EXPECT_TRUE(app.ok()) << (app.ok() ? "" : app.error());
  if (!app.ok()) return nullptr;
  return start_shell(*app, {"--url", url}, std::move(home));
}

// An ASSERT failure here returns only from this helper, not from the calling test.
void close_and_wait(Fixture& f, ShellProcess& shell) {
  auto window = f.x11->find_window(kTitle, 20s);
  ASSERT_TRUE(window.ok()) << window.error();
  ASSERT_TRUE(f.x11->request_close(*window).ok());
  EXPECT_TRUE(shell.wait(20s).success()) << shell.stderr_text();
}

// Both fields must match. The navigation pages send the same kinds ("show", "mouseup"), so the
// page name is what tells their reports apart.
HttpServer::ReportFilter report_of(std::string page, std::string kind) {
  return [page = std::move(page), kind = std::move(kind)](const Report& r) {
    auto json = r.json();
    return json && json->value("page", "") == page && json->value("kind", "") == kind;
  };
}

// ---- New windows, script dialogs, downloads: one page load ----

const char* kRefusalsPage = R"(
<a id="blank" href="/other.html" target="_blank">new window</a>
<a id="download" href="/payload.bin" download="saved.bin">download</a>
<a id="attachment" href="/attached.bin">attachment</a>
<script>
window.token = String(Math.random());
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
addEventListener('load', async () => {
  const r = {page: 'refusals', kind: 'done', token: window.token};
  r.openIsNull = window.open('/other.html') === null;
  r.alert = alert('hello') === undefined;
  r.confirm = confirm('sure?');
  r.prompt = prompt('name?', 'a default');
  document.getElementById('blank').click();
  document.getElementById('download').click();
  await sleep(500);
  document.getElementById('attachment').click();
  await sleep(1500);
  r.sameDocument = window.token === r.token;
  r.href = location.href;
  e2eReport(r);
});
</script>)";

// The error_code overloads end the walk quietly on the first error instead of throwing. A home
// that cannot be read therefore also yields an empty list. Names are matched by substring against
// the three served files and ".wkdownload".
std::vector<fs::path> files_named_like_downloads(const fs::path& home) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(home, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.find("saved") != std::string::npos || name.find("payload") != std::string::npos ||
        name.find("attached") != std::string::npos ||
        name.find(".wkdownload") != std::string::npos) {
      found.push_back(it->path());
    }
  }
  return found;
}

// The page asks for a popup, the three script dialogs, a target=_blank link, a download attribute
// link and an attachment response. The test expects every one refused: open gives null, confirm
// false, prompt null, and the same document stays at the same URL.
TEST(Policies, NoNewWindowsNoDialogsAndNothingDownloaded) {
  Fixture f = start_fixture();
  ASSERT_TRUE(f.server && f.x11);
  f.server->add_page("/refusals.html", "text/html; charset=utf-8",
                     report_page(*f.server, "refusals", kRefusalsPage));
  f.server->add_page("/other.html", "text/html", "<p>other</p>");
  f.server->add_page("/payload.bin", "application/octet-stream", "SASH-DOWNLOAD-PAYLOAD");
  f.server->add_page("/attached.bin", "application/x-sash-unknown", "SASH-ATTACHED-PAYLOAD",
                     {{"Content-Disposition", "attachment; filename=\"attached.bin\""}});
  auto shell = launch(f.server->url("/refusals.html"));
  ASSERT_TRUE(shell);

  // The report comes only after the page's own two seconds of sleeps, which give the link clicks
  // time to take effect.
  auto report = f.server->wait_for_report(report_of("refusals", "done"), 30s);
  ASSERT_TRUE(report.has_value()) << "no report (the page went away?)\n" << shell->stderr_text();
  const nlohmann::json r = *report->json();
  EXPECT_EQ(r.at("openIsNull"), true);
  EXPECT_EQ(r.at("alert"), true);
  EXPECT_EQ(r.at("confirm"), false);
  EXPECT_TRUE(r.at("prompt").is_null()) << r.at("prompt");
  // The token is random per document, so an equal token means none of the link clicks replaced the
  // page.
  EXPECT_EQ(r.at("sameDocument"), true);
  EXPECT_EQ(r.at("href"), f.server->url("/refusals.html"));

  // The new window was refused before anything loaded; both downloads were asked for, and
  // nothing of them was kept.
  EXPECT_EQ(f.server->request_count("/other.html"), 0U);
  // At least one request shows that each download really was started, so its absence on disk is a
  // refusal and not a link that never fired.
  EXPECT_GE(f.server->request_count("/payload.bin"), 1U);
  EXPECT_GE(f.server->request_count("/attached.bin"), 1U);
  // The home path is read first. The files are then checked only after the shell has exited, when
  // nothing can still be writing them.
  const fs::path home = shell->home();
  close_and_wait(f, *shell);
  EXPECT_TRUE(files_named_like_downloads(home).empty());
  std::error_code ec;
  // The error_code overloads do not throw, and a missing Downloads directory counts as nothing
  // kept.
  EXPECT_TRUE(!fs::exists(home / "Downloads", ec) || fs::is_empty(home / "Downloads", ec));
}

// ---- Extra mouse buttons ----

// Reports every show, and the synthetic events of buttons 3 and 4. Its third show cancels
// the "mouseup" of button 3, and reports "stayed" a while later.
std::string nav_page(std::string_view name, std::string_view next) {
  // Both pages share one origin and tab, so sessionStorage's counter runs across them. Traced:
  // nav1 shows with 1 and moves on to nav2, which shows with 2. Back brings nav1 with 3, and it
  // does not move on because shows is not 1. Forward brings nav2 with 4, where cancelNext first
  // becomes true.
  std::string page = R"(<p style="height:2000px">page</p><script>
const NAME = ')" + std::string(name) +
                     R"(';
const NEXT = ')" + std::string(next) +
                     R"(';
addEventListener('pageshow', () => {
  const shows = Number(sessionStorage.getItem('shows') || '0') + 1;
  sessionStorage.setItem('shows', String(shows));
  window.cancelNext = shows >= 4;
  e2eReport({page: NAME, kind: 'show', shows: shows});
  if (NEXT && shows === 1) setTimeout(() => { location.href = NEXT; }, 100);
});
for (const type of ['mousedown', 'mouseup']) {
  addEventListener(type, (e) => {
    if (e.button === 0 && type === 'mousedown') {
      e2eReport({page: NAME, kind: 'plain', clientX: e.clientX, clientY: e.clientY,
                 screenX: e.screenX, screenY: e.screenY, isTrusted: e.isTrusted});
    }
    if (e.button < 3) return;
    if (type === 'mouseup' && window.cancelNext) {
      e.preventDefault();
      setTimeout(() => e2eReport({page: NAME, kind: 'stayed'}), 1500);
    }
    e2eReport({page: NAME, kind: type, button: e.button, buttons: e.buttons,
               clientX: e.clientX, clientY: e.clientY, pageX: e.pageX, x: e.x,
               screenX: e.screenX, screenY: e.screenY, detail: e.detail, bubbles: e.bubbles,
               cancelable: e.cancelable, ctrlKey: e.ctrlKey, isTrusted: e.isTrusted,
               target: e.target.tagName});
  });
}
</script>)";
  return page;
}

TEST(Policies, BackAndForwardMouseButtonsStepHistoryUnlessThePageCancels) {
  Fixture f = start_fixture();
  ASSERT_TRUE(f.server && f.x11);
  f.server->add_page("/nav1.html", "text/html; charset=utf-8",
                     report_page(*f.server, "nav1", nav_page("nav1", "/nav2.html")));
  f.server->add_page("/nav2.html", "text/html; charset=utf-8",
                     report_page(*f.server, "nav2", nav_page("nav2", "")));
  auto shell = launch(f.server->url("/nav1.html"));
  ASSERT_TRUE(shell);
  auto window = f.x11->find_window(kTitle, 20s);
  ASSERT_TRUE(window.ok()) << window.error();
  ASSERT_TRUE(f.server->wait_for_report(report_of("nav1", "show"), 20s)) << shell->stderr_text();
  ASSERT_TRUE(f.server->wait_for_report(report_of("nav2", "show"), 20s)) << shell->stderr_text();

  // A plain click there first: where the web view itself places the pointer (a menu bar may
  // sit above it). It reaches the page, which leaves its place.
  ASSERT_TRUE(f.x11->click(*window, 200, 150, 1).ok());
  // Button 1 is a real click. Its coordinates give the reference point that the synthetic events
  // at the same window position must repeat.
  auto plain = f.server->wait_for_report(report_of("nav2", "plain"), 10s);
  ASSERT_TRUE(plain.has_value()) << "a click on the window did not reach the page";
  const nlohmann::json p = *plain->json();
  ASSERT_EQ(p.at("isTrusted"), true);

  // Back: the synthetic press and release reach the element under the pointer, then history.
  ASSERT_TRUE(f.x11->click(*window, 200, 150, 8).ok());
  // X11 button 8 reaches the page as DOM button 3, with buttons bit 8 held. Its coordinates equal
  // the plain click's, and pageX equals clientX because the page does not scroll sideways.
  // isTrusted false shows the event was dispatched by script.
  auto down = f.server->wait_for_report(report_of("nav2", "mousedown"), 10s);
  ASSERT_TRUE(down.has_value()) << shell->stderr_text();
  const nlohmann::json d = *down->json();
  EXPECT_EQ(d.at("button"), 3);
  EXPECT_EQ(d.at("buttons"), 8);
  EXPECT_EQ(d.at("clientX"), p.at("clientX"));
  EXPECT_EQ(d.at("clientY"), p.at("clientY"));
  EXPECT_EQ(d.at("pageX"), p.at("clientX"));
  EXPECT_EQ(d.at("x"), p.at("clientX"));
  EXPECT_EQ(d.at("screenX"), p.at("screenX"));
  EXPECT_EQ(d.at("screenY"), p.at("screenY"));
  EXPECT_EQ(d.at("isTrusted"), false);
  EXPECT_EQ(d.at("detail"), 1);
  EXPECT_EQ(d.at("bubbles"), true);
  EXPECT_EQ(d.at("cancelable"), true);
  EXPECT_EQ(d.at("ctrlKey"), false);
  EXPECT_EQ(d.at("target"), "P");
  auto up = f.server->wait_for_report(report_of("nav2", "mouseup"), 10s);
  ASSERT_TRUE(up.has_value());
  EXPECT_EQ(up->json()->at("button"), 3);
  // On release no button is held any more, so buttons is 0.
  EXPECT_EQ(up->json()->at("buttons"), 0);
  auto back = f.server->wait_for_report(report_of("nav1", "show"), 10s);
  ASSERT_TRUE(back.has_value()) << "button 8 did not go back";

  // Forward.
  ASSERT_TRUE(f.x11->click(*window, 210, 160, 9).ok());
  // Button 9 arrives as DOM button 4, seen by nav1, which is the page shown after going back.
  auto forward_up = f.server->wait_for_report(report_of("nav1", "mouseup"), 10s);
  ASSERT_TRUE(forward_up.has_value());
  EXPECT_EQ(forward_up->json()->at("button"), 4);
  auto forward = f.server->wait_for_report(report_of("nav2", "show"), 10s);
  ASSERT_TRUE(forward.has_value()) << "button 9 did not go forward";
  // Four or more is the count from the trace in nav_page, so nav2 now has cancelNext set.
  ASSERT_GE(forward->json()->at("shows").get<int>(), 4);

  // This time the page cancels the release: it keeps its place.
  ASSERT_TRUE(f.x11->click(*window, 220, 170, 8).ok());
  // The page cancels this mouseup and reports "stayed" 1.5 s later. The short wait that follows
  // then checks that no back navigation came after it either.
  ASSERT_TRUE(f.server->wait_for_report(report_of("nav2", "mouseup"), 10s).has_value());
  ASSERT_TRUE(f.server->wait_for_report(report_of("nav2", "stayed"), 10s).has_value());
  EXPECT_FALSE(f.server->wait_for_report(report_of("nav1", "show"), 500ms).has_value());
  close_and_wait(f, *shell);
}

// ---- A lost content process ----

std::string read_text(const fs::path& path) {
  // A file that cannot be opened, such as that of a process already gone, reads as an empty
  // string.
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The stat line reads "pid (comm) state ppid ...", and comm may itself hold spaces or ')', so
// parsing starts after the last ')'. The +2 skips ") ". Example: "1234 (a b) S 99 ..." leaves "S
// 99 ..." and gives 99. A vanished process yields nullopt.
std::optional<pid_t> parent_of(pid_t pid) {
  const std::string stat = read_text(fs::path("/proc") / std::to_string(pid) / "stat");
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(stat.substr(close + 2));
  char state = 0;
  pid_t parent = 0;
  if (!(rest >> state >> parent)) return std::nullopt;
  return parent;
}

bool descends_from(pid_t pid, pid_t ancestor) {
  // The climb is capped at 16 levels and stops at pid 1. This allows a sandbox launcher between
  // the shell and the content process.
  for (int depth = 0; depth < 16 && pid > 1; ++depth) {
    auto parent = parent_of(pid);
    if (!parent) return false;
    if (*parent == ancestor) return true;
    pid = *parent;
  }
  return false;
}

// The web content processes the shell started (directly or through a sandbox launcher).
std::vector<pid_t> web_processes_of(pid_t shell) {
  // Only all-digit /proc entries are processes. That also makes the later std::stol conversion
  // well-formed.
  std::vector<pid_t> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    std::string comm = read_text(entry.path() / "comm");
    while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    // The kernel cuts comm to 15 characters, so only this truncated prefix can be matched.
    if (comm.rfind("WebKitWebProces", 0) == 0 && descends_from(pid, shell)) found.push_back(pid);
  }
  return found;
}

// Every content process under the shell is killed with SIGKILL. The shell must survive, and the
// page must load again and report a second "load".
TEST(Policies, AKilledContentProcessReloadsThePage) {
  Fixture f = start_fixture();
  ASSERT_TRUE(f.server && f.x11);
  f.server->add_page("/crash.html", "text/html; charset=utf-8",
                     report_page(*f.server, "crash",
                                 "<script>addEventListener('load', () => "
                                 "e2eReport({page: 'crash', kind: 'load'}));</script>"));
  auto shell = launch(f.server->url("/crash.html"));
  ASSERT_TRUE(shell);
  ASSERT_TRUE(f.server->wait_for_report(report_of("crash", "load"), 30s)) << shell->stderr_text();

  const std::vector<pid_t> processes = web_processes_of(shell->pid());
  ASSERT_FALSE(processes.empty()) << "no web content process under the shell";
  for (const pid_t pid : processes) ASSERT_EQ(kill(pid, SIGKILL), 0);

  EXPECT_TRUE(f.server->wait_for_report(report_of("crash", "load"), 30s).has_value())
      << "the page was not loaded again\n"
      << shell->stderr_text();
  // Exactly two requests: the first load and one reload after the kill.
  EXPECT_EQ(f.server->request_count("/crash.html"), 2U);
  EXPECT_TRUE(shell->running());
  close_and_wait(f, *shell);
}

// ---- Website data outlives the program ----

const char* kPersistPage = R"(<script>
addEventListener('load', () => {
  const had = {cookie: document.cookie, stored: localStorage.getItem('kept')};
  document.cookie = 'kept=cookie-value; max-age=86400; path=/';
  localStorage.setItem('kept', 'storage-value');
  e2eReport(Object.assign({page: 'persist', kind: 'load'}, had));
});
</script>)";

// Two runs share one temporary home. The first must start empty, and the second must see the
// cookie and the stored value that the first run's page set.
TEST(Policies, CookiesAndLocalStorageSurviveARestart) {
  Fixture f = start_fixture();
  ASSERT_TRUE(f.server && f.x11);
  f.server->add_page("/persist.html", "text/html; charset=utf-8",
                     report_page(*f.server, "persist", kPersistPage));
  auto home = TempDir::create("sash-e2e-home");
  ASSERT_TRUE(home.ok()) << home.error();

  {
    // This launch sits in its own scope, so the first shell object is closed and destroyed before
    // the second one starts on the same home.
    auto first = launch(f.server->url("/persist.html"), home->path());
    ASSERT_TRUE(first);
    auto report = f.server->wait_for_report(report_of("persist", "load"), 30s);
    ASSERT_TRUE(report.has_value()) << first->stderr_text();
    EXPECT_EQ(report->json()->at("cookie"), "");
    EXPECT_TRUE(report->json()->at("stored").is_null());
    // Give the web view a moment to write what the page set, as a user's session would.
    std::this_thread::sleep_for(2s);
    close_and_wait(f, *first);
  }
  auto second = launch(f.server->url("/persist.html"), home->path());
  ASSERT_TRUE(second);
  auto report = f.server->wait_for_report(report_of("persist", "load"), 30s);
  ASSERT_TRUE(report.has_value()) << second->stderr_text();
  // document.cookie lists only name=value, without the max-age and path attributes that were set.
  EXPECT_EQ(report->json()->at("cookie"), "kept=cookie-value");
  EXPECT_EQ(report->json()->at("stored"), "storage-value");
  close_and_wait(f, *second);
}

}  // namespace
}  // namespace sash::e2e
