// The page bridge in the real web view: command calls from a page served by 127.0.0.1 (a remote
// origin) and from a built-in page (a local origin), over the "ipc" scheme and the
// script-message channel.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/support/http_server.hpp"
#include "e2e/support/page_report.hpp"
#include "e2e/support/paths.hpp"
#include "e2e/support/shell_process.hpp"
#include "e2e/support/temp_dir.hpp"
#include "e2e/support/x11_session.hpp"

namespace sash::e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kTitle = "퀀도릿";
constexpr std::string_view kWrongKeyLine = "sash: dropped a command call with a wrong invoke key\n";

// Starts the app with `args`. When the app path or the start fails, it records a non-fatal failure
// and returns null, because ASSERT cannot be used in a function that returns a value; each caller
// must check the pointer before using it.
std::unique_ptr<ShellProcess> launch(std::vector<std::string> args) {
  auto path = e2e_app_path();
  EXPECT_TRUE(path.ok()) << (path.ok() ? "" : path.error());
  if (!path.ok()) return nullptr;
  LaunchOptions options;
  options.args = std::move(args);
  auto process = ShellProcess::start(*path, std::move(options));
  EXPECT_TRUE(process.ok()) << (process.ok() ? "" : process.error());
  return process.ok() ? std::move(*process) : nullptr;
}

// Page helpers shared by both pages: settle(promise, ms) gives {ok}, {err} or {pending}.
const char* kHelpers = R"JS(
function settle(promise, ms) {
  return Promise.race([
    Promise.resolve(promise).then(
      (value) => ({ ok: value === undefined ? null : value }),
      (reason) => ({ err: typeof reason === 'string' ? reason : String(reason) })),
    new Promise((resolve) => setTimeout(() => resolve({ pending: true }), ms || 5000)),
  ]);
}
const bridge = window.__SASH_INTERNALS__;
)JS";

// The hosted-application stand-in. It spies on the bridge's scheme requests, runs the automatic
// checks, waits for the harness to click the drag region, then switches the bridge to the
// script-message channel by making the scheme fail.
const char* kRemotePage = R"JS(
const seen = [];
const realFetch = window.fetch.bind(window);
let blockIpc = false;
window.fetch = function (input, init) {
  const url = String(input && input.url !== undefined ? input.url : input);
  if (!url.startsWith('ipc:')) return realFetch(input, init);
  if (blockIpc) return Promise.reject(new TypeError('the test blocks the ipc scheme'));
  const answer = realFetch(input, init);
  answer.then(
    (r) => r.clone().text().then((body) =>
      seen.push({ url, status: r.status, kind: r.headers.get('Sash-Response'), body })),
    (e) => seen.push({ url, failed: String(e) }));
  return answer;
};

const frames = {};
const framesDone = new Promise((resolve) => {
  window.addEventListener('message', (event) => {
    frames[event.data.kind] = event.data;
    if (frames.child && frames.sandboxed) resolve();
  });
});

const ipcUrl = 'ipc://localhost/plugin%3Awindow%7Ctitle';
const handMade = {
  'Content-Type': 'application/json', 'Sash-Callback': '1', 'Sash-Error': '2',
  'Sash-Invoke-Key': 'wrongwrongwrongwrong',
};
async function raw(method, headers, body) {
  const r = await realFetch(ipcUrl, { method, headers, body });
  return { status: r.status, type: r.headers.get('Content-Type'), body: await r.text() };
}

async function automatic() {
  const r = {};
  r.hasBridge = typeof bridge === 'object' && window.isSash === true;
  r.title = await settle(bridge.invoke('plugin:window|title'));
  r.appCommand = await settle(bridge.invoke('my_command'));
  r.print = await settle(window.print());
  r.channelFetch = await settle(bridge.invoke('plugin:__SASH_CHANNEL__|fetch', null,
                                              { headers: { 'Sash-Channel-Id': '424242' } }));
  r.get = await raw('GET');
  r.options = await raw('OPTIONS');
  r.html = await raw('POST', Object.assign({}, handMade, { 'Content-Type': 'text/html' }), '<p>');
  r.wrongKey = await settle(realFetch(ipcUrl, { method: 'POST', headers: handMade, body: '{}' })
                              .then((resp) => resp.status), 1000);
  r.scheme = seen.slice();
  await settle(framesDone, 5000);
  r.frames = frames;
  e2eReport({ automatic: r });
}

window.addEventListener('mousedown', (event) => {
  const target = event.target.id;
  const before = seen.length;
  // The refused call and its answer, seen through the spy.
  const started = Date.now();
  const wait = setInterval(async () => {
    const call = seen.slice(before).find((s) => s.url.endsWith('start_dragging'));
    if (!call && Date.now() - started < 3000) return;
    clearInterval(wait);
    e2eReport({ drag: { target, call: call || null } });
    blockIpc = true;
    const f = {};
    f.title = await settle(bridge.invoke('plugin:window|title'));
    f.channelFetch = await settle(bridge.invoke('plugin:__SASH_CHANNEL__|fetch', null,
                                                { headers: { 'Sash-Channel-Id': '424242' } }));
    e2eReport({ fallback: f });
  }, 20);
}, true);

window.addEventListener('load', automatic);
)JS";

// Runs in the same-origin child frame and posts back only the `typeof` of the three bridge
// globals. The remote page's framesDone promise resolves only after both this message and the
// sandboxed frame's message have arrived.
const char* kChildPage = R"JS(
parent.postMessage({ kind: 'child', internals: typeof window.__SASH_INTERNALS__,
                     flag: typeof window.isSash, ipc: typeof window.ipc }, '*');
)JS";

// A sandboxed frame has an opaque origin, so the web view sends "Origin: null".
const char* kSandboxedPage = R"JS(
fetch('ipc://localhost/plugin%3Awindow%7Ctitle', {
  method: 'POST', body: '{}',
  headers: { 'Content-Type': 'application/json', 'Sash-Callback': '1', 'Sash-Error': '2',
             'Sash-Invoke-Key': 'wrongwrongwrongwrong' },
}).then(
  (r) => r.text().then((body) =>
    parent.postMessage({ kind: 'sandboxed', status: r.status, body }, '*')),
  (e) => parent.postMessage({ kind: 'sandboxed', failed: String(e) }, '*'));
)JS";

// Builds the refusal text the shell gives for a command the grant does not allow. For example,
// acl("my_command") gives "Command my_command not allowed by ACL".
std::string acl(std::string_view key) {
  return "Command " + std::string(key) + " not allowed by ACL";
}

// The steps must run in this order. First the page's "automatic" report. Then the click, whose
// mousedown handler sends "drag" and then sets blockIpc before sending "fallback". Last, the
// close, so that stderr holds every wrong-key line before they are counted.
TEST(Bridge, CallsFromARemotePageAreRefusedAndTheSchemeAnswersEveryCase) {
  auto server = HttpServer::start();
  ASSERT_TRUE(server.ok()) << server.error();
  HttpServer& http = **server;
  const std::string body = std::string("<div id=\"drag\" data-sash-drag-region ") +
                           "style=\"position:fixed;left:0;top:0;width:400px;height:200px\">" +
                           "drag</div>\n<script>" + kHelpers + kRemotePage + "</script>\n" +
                           "<iframe src=\"/child.html\" style=\"margin-top:220px\"></iframe>\n" +
                           "<iframe sandbox=\"allow-scripts\" src=\"/sandboxed.html\"></iframe>";
  http.add_page("/page.html", "text/html; charset=utf-8", report_page(http, "bridge", body));
  http.add_page("/child.html", "text/html; charset=utf-8",
                std::string("<!doctype html><script>") + kChildPage + "</script>");
  // This page gets an opaque origin only from the iframe's sandbox attribute in `body`; served on
  // its own, it would be an ordinary same-origin page.
  http.add_page("/sandboxed.html", "text/html; charset=utf-8",
                std::string("<!doctype html><script>") + kSandboxedPage + "</script>");
  auto x11 = X11Session::open();
  ASSERT_TRUE(x11.ok()) << x11.error();

  // Loading the page by --url from the local HTTP server makes it the hosted page, so every
  // granted command should be refused below.
  auto shell = launch({"--url", http.url("/page.html")});
  ASSERT_TRUE(shell);
  // The window is looked up before waiting for any report, so a shell that never maps a window
  // fails here with its stderr attached.
  auto window = (*x11)->find_window(kTitle, 20s);
  ASSERT_TRUE(window.ok()) << window.error() << "\n" << shell->stderr_text();

  // automatic() reports only after every check has settled, including up to 5s of waiting for both
  // frames, so 30s covers a slow start plus that wait.
  auto automatic = http.wait_for_report_with("automatic", 30s);
  ASSERT_TRUE(automatic.has_value()) << "no report\n" << shell->stderr_text();
  const nlohmann::json r = automatic->json()->at("automatic");
  // Prints the whole report beside any failed expectation that follows, which is needed because
  // the checks below show only single members.
  SCOPED_TRACE(r.dump(2));
  EXPECT_EQ(r.at("hasBridge"), true);

  struct Refusal {
    const char* member;
    std::string want;
  };
  // settle turns each rejection into {err: text}. window.print() is expected to be refused under
  // the name plugin:webview|print.
  const std::vector<Refusal> refusals = {
      {"title", acl("plugin:window|title")},
      {"appCommand", acl("my_command")},
      {"print", acl("plugin:webview|print")},
      // The channel-data fetch passes the gate: the refusal is the queue's, not the grant's.
      {"channelFetch", "data not found"},
  };
  for (const Refusal& refusal : refusals) {
    // The whole object is compared, so an {ok} answer, or a {pending} one from a call that went
    // unanswered for 5s, also fails.
    EXPECT_EQ(r.at(refusal.member), (nlohmann::json{{"err", refusal.want}})) << refusal.member;
  }

  struct Raw {
    const char* member;
    int status;
    nlohmann::json type;
    std::string body;
  };
  // These requests go through realFetch and skip the spy. OPTIONS has no Content-Type, so
  // headers.get returns null, which matches the nullptr entry. The html request carries the same
  // wrong key as wrongKey but gets a 500 for its content type instead.
  const std::vector<Raw> raws = {
      {"get", 405, "text/plain", "only POST and OPTIONS are allowed"},
      {"options", 200, nullptr, ""},
      {"html", 500, "text/plain", "content type text/html is not implemented"},
  };
  for (const Raw& raw : raws) {
    // Each check names its member, because one loop checks all three requests.
    EXPECT_EQ(r.at(raw.member).at("status"), raw.status) << raw.member;
    EXPECT_EQ(r.at(raw.member).at("type"), raw.type) << raw.member;
    EXPECT_EQ(r.at(raw.member).at("body"), raw.body) << raw.member;
  }

  // A wrong invoke key: the request is never answered.
  EXPECT_EQ(r.at("wrongKey"), (nlohmann::json{{"pending", true}}));

  // The bridge's own calls went over the scheme and came back as "error" answers.
  bool title_over_scheme = false;
  // `seen` holds only ipc: requests made through the patched fetch before blockIpc was set. A
  // refusal over the scheme comes back as status 200 with Sash-Response "error", and its body is
  // the refusal encoded as a JSON string, quotes included, hence the dump(). If the title URL
  // appears several times, the last entry decides.
  for (const auto& request : r.at("scheme")) {
    if (request.value("url", "") == "ipc://localhost/plugin%3Awindow%7Ctitle") {
      title_over_scheme =
          request.value("status", 0) == 200 && request.value("kind", "") == "error" &&
          request.value("body", "") == nlohmann::json(acl("plugin:window|title")).dump();
    }
  }
  EXPECT_TRUE(title_over_scheme);

  // Frames get no bridge; a sandboxed frame's Origin is no URL.
  const nlohmann::json& frames = r.at("frames");
  // ASSERT rather than EXPECT: if framesDone timed out, `frames` lacks the member and the .at
  // calls below would throw.
  ASSERT_TRUE(frames.contains("child"));
  EXPECT_EQ(frames.at("child").at("internals"), "undefined");
  EXPECT_EQ(frames.at("child").at("flag"), "undefined");
  EXPECT_EQ(frames.at("child").at("ipc"), "undefined");
  ASSERT_TRUE(frames.contains("sandboxed"));
  // value() with defaults: a frame whose fetch rejected reports `failed` instead of `status`, so
  // the status reads 0 and the check fails instead of throwing.
  EXPECT_EQ(frames.at("sandboxed").value("status", 0), 500);
  EXPECT_EQ(frames.at("sandboxed").value("body", ""), "Origin header is not a valid URL");

  // The drag region: one refused call, and the window stays where it was.
  auto before = (*x11)->geometry(*window);
  ASSERT_TRUE(before.ok()) << before.error();
  // (50, 50) lies inside the fixed 400×200 div at the window's top-left, so the capturing
  // mousedown listener sees target id "drag".
  ASSERT_TRUE((*x11)->click(*window, 50, 50).ok());
  auto drag = http.wait_for_report_with("drag", 10s);
  ASSERT_TRUE(drag.has_value()) << shell->stderr_text();
  // `call` is null when no start_dragging request reached `seen` within 3s of the mousedown.
  const nlohmann::json d = drag->json()->at("drag");
  EXPECT_EQ(d.at("target"), "drag");
  ASSERT_TRUE(d.at("call").is_object()) << d.dump();
  EXPECT_EQ(d.at("call").at("url"), "ipc://localhost/plugin%3Awindow%7Cstart_dragging");
  EXPECT_EQ(d.at("call").at("kind"), "error");
  EXPECT_EQ(d.at("call").at("body"), nlohmann::json(acl("plugin:window|start_dragging")).dump());
  auto after = (*x11)->geometry(*window);
  ASSERT_TRUE(after.ok()) << after.error();
  EXPECT_EQ(*after, *before);

  // With the scheme failing, the calls go over the script-message channel and still get their
  // answers (the fetch's header travels with the message).
  auto fallback = http.wait_for_report_with("fallback", 15s);
  // The fallback report comes only after the drag report. The mousedown handler first sets
  // blockIpc, so these calls can succeed only over the script-message channel.
  ASSERT_TRUE(fallback.has_value()) << shell->stderr_text();
  const nlohmann::json f = fallback->json()->at("fallback");
  EXPECT_EQ(f.at("title"), (nlohmann::json{{"err", acl("plugin:window|title")}}));
  EXPECT_EQ(f.at("channelFetch"), (nlohmann::json{{"err", "data not found"}}));

  // Nothing on this page listens for the close, so WM_DELETE_WINDOW should end the shell with a
  // successful exit.
  ASSERT_TRUE((*x11)->request_close(*window).ok());
  const ExitStatus status = shell->wait(20s);
  EXPECT_TRUE(status.success()) << status.describe() << "\n" << shell->stderr_text();
  // Exactly one call had a wrong invoke key.
  const std::string err = shell->stderr_text();
  // Each search restarts one character past the last match, so every occurrence is counted. The
  // html and sandboxed requests carry the same wrong key but got 500 answers above, so only the
  // unanswered wrongKey request should leave this line.
  std::size_t lines = 0;
  for (std::size_t at = err.find(kWrongKeyLine); at != std::string::npos;
       at = err.find(kWrongKeyLine, at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1U) << err;
}

// The built-in page: a local origin, so the granted commands run.
const char* kLocalPage = R"JS(
async function checks() {
  const r = {};
  r.origin = location.origin;
  r.version = await settle(bridge.invoke('plugin:app|version'));
  r.name = await settle(bridge.invoke('plugin:app|name'));
  r.tray = await settle(bridge.invoke('plugin:tray|new'));
  r.unknownWindowCommand = await settle(bridge.invoke('plugin:window|no_such_thing'));
  r.appCommand = await settle(bridge.invoke('my_command'));
  r.print = await settle(window.print());
  r.startDragging = await settle(bridge.invoke('plugin:window|start_dragging'));
  r.channelFetch = await settle(bridge.invoke('plugin:__SASH_CHANNEL__|fetch', null,
                                              { headers: { 'Sash-Channel-Id': '7' } }));
  e2eReport({ local: r });
}
window.addEventListener('load', checks);
)JS";

TEST(Bridge, CallsFromTheBuiltInPagePassTheGrantAndReachTheModules) {
  auto server = HttpServer::start();
  ASSERT_TRUE(server.ok()) << server.error();
  HttpServer& http = **server;
  auto dir = TempDir::create("sash-bridge");
  ASSERT_TRUE(dir.ok()) << dir.error();
  const std::filesystem::path page = dir->path() / "index.html";
  {
    std::ofstream out(page, std::ios::binary);
    out << report_page(http, "local",
                       std::string("<script>") + kHelpers + kLocalPage + "</script>");
  }
  auto x11 = X11Session::open();
  ASSERT_TRUE(x11.ok()) << x11.error();
  auto shell = launch({"--local-page", page.string()});
  ASSERT_TRUE(shell);
  auto window = (*x11)->find_window(kTitle, 20s);
  ASSERT_TRUE(window.ok()) << window.error() << "\n" << shell->stderr_text();

  auto report = http.wait_for_report_with("local", 30s);
  ASSERT_TRUE(report.has_value()) << "no report\n" << shell->stderr_text();
  const nlohmann::json r = report->json()->at("local");
  SCOPED_TRACE(r.dump(2));
  // This origin shows the page runs as the built-in page and not from the HTTP server, even though
  // it reports to that server.
  EXPECT_EQ(r.at("origin"), "sash://localhost");

  struct Case {
    const char* member;
    nlohmann::json want;
  };
  // version and name pass the grant and run. tray and my_command get missing-plugin and
  // missing-command errors rather than ACL refusals. An unknown window command, print and
  // start_dragging are refused even here. Channel id 7 has nothing queued, so the fetch passes the
  // gate and finds no data.
  const std::vector<Case> cases = {
      {"version", {{"ok", "1.0.0"}}},
      {"name", {{"ok", "퀀도릿"}}},
      {"tray", {{"err", "plugin tray not found"}}},
      {"unknownWindowCommand", {{"err", acl("plugin:window|no_such_thing")}}},
      {"appCommand", {{"err", "Command my_command not found"}}},
      {"print", {{"err", acl("plugin:webview|print")}}},
      {"startDragging", {{"err", acl("plugin:window|start_dragging")}}},
      {"channelFetch", {{"err", "data not found"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(r.at(c.member), c.want) << c.member;

  ASSERT_TRUE((*x11)->request_close(*window).ok());
  const ExitStatus status = shell->wait(20s);
  EXPECT_TRUE(status.success()) << status.describe() << "\n" << shell->stderr_text();
  // This page makes no hand-made calls, so a wrong-key line here would mean one of the bridge's
  // own calls carried a bad key.
  EXPECT_EQ(shell->stderr_text().find(kWrongKeyLine), std::string::npos);
}

}  // namespace
}  // namespace sash::e2e
