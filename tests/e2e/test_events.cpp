// Shell events and channels with the real shell: a page's listener holds the close of its
// window, emit_to reaches the right listeners, a channel streams in order with an end mark, and
// the hosted (remote) page can neither listen nor hear anything.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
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
using json = nlohmann::json;

constexpr std::string_view kTitle = kMainWindowTitle;

// Holds the HTTP server, the display connection and the temp dir. `dir` is optional because its
// creation may fail. The hosted-page test does not need it, and the other tests assert it before
// launch_local writes into it.
struct Fixture {
  std::unique_ptr<HttpServer> server;
  std::unique_ptr<X11Session> x11;
  std::optional<TempDir> dir;
};

// A failed TempDir is only a non-fatal EXPECT here. Callers must check the returned members before
// use.
Fixture start_fixture() {
  Fixture f;
  auto display = open_display_fixture();
  f.server = std::move(display.server);
  f.x11 = std::move(display.x11);
  auto dir = TempDir::create("sash-e2e-events");
  EXPECT_TRUE(dir.ok()) << (dir.ok() ? "" : dir.error());
  if (dir.ok()) f.dir.emplace(std::move(*dir));
  return f;
}

// Records a non-fatal failure and returns null when the app path is missing. Callers ASSERT on the
// pointer.
std::unique_ptr<ShellProcess> launch(std::vector<std::string> args) {
  auto program = e2e_app_path();
  EXPECT_TRUE(program.ok()) << (program.ok() ? "" : program.error());
  if (!program.ok()) return nullptr;
  return start_shell(*program, std::move(args));
}

// Starts the test shell with its test module and `body` as a page with a local origin.
std::unique_ptr<ShellProcess> launch_local(Fixture& f, std::string_view body) {
  const std::filesystem::path page = f.dir->path() / "page.html";
  // The temporary ofstream is flushed and closed at the end of this statement, before the shell is
  // started with the page's path.
  std::ofstream(page) << report_page(*f.server, "events", body);
  return launch({"--test-module", "--local-page", page.string()});
}

// Returns the value under `key` from the first report that contains it, or nullopt after 20s.
std::optional<json> wait_for(HttpServer& server, std::string_view key) {
  auto report = server.wait_for_report_with(key, 20s);
  if (!report) return std::nullopt;
  return report->json()->at(std::string(key));
}

// Reports everything the shell sent while the page was listening; `failed` on any rejection.
const char* kLocalPage = R"(<script>
const B = window.__SASH_INTERNALS__;
const invoke = B.invoke;
const fetchKey = encodeURIComponent('plugin:__SASH_CHANNEL__|fetch');
let channelFetches = 0;
const realFetch = window.fetch;
window.fetch = function (input, init) {
  if (String(input).includes(fetchKey)) channelFetches++;
  return realFetch.call(this, input, init);
};

function describe(m) {
  const v = m.message;
  if (v instanceof ArrayBuffer) {
    const a = new Uint8Array(v);
    let ok = true;
    for (let i = 0; i < a.length; i++) {
      if (a[i] !== (a.length === 3 ? i + 1 : i % 251)) ok = false;
    }
    return { index: m.index, bytes: a.length, ok };
  }
  if (v && typeof v.large === 'string') return { index: m.index, large: v.large.length };
  return { index: m.index, seq: v ? v.seq : null };
}

async function main() {
  let pingAny = null;
  let pingOther = false;
  await invoke('plugin:event|listen', { event: 'ping', target: { kind: 'Any' },
      handler: B.transformCallback((e) => { pingAny = e.payload; }) });
  await invoke('plugin:event|listen', { event: 'ping', target: { kind: 'Window', label: 'other' },
      handler: B.transformCallback(() => { pingOther = true; }) });
  let doneHeard;
  const done = new Promise((resolve) => { doneHeard = resolve; });
  await invoke('plugin:event|listen', { event: 'done', target: { kind: 'Any' },
      handler: B.transformCallback(doneHeard) });
  await invoke('plugin:event|emit_to', { target: { kind: 'Window', label: 'main' }, event: 'ping',
      payload: 7 });
  await invoke('plugin:event|emit', { event: 'done' });
  await done;
  const badName = await invoke('plugin:event|listen', { event: 'bad name', target: { kind: 'Any' },
      handler: 1 }).then(() => 'accepted', (e) => String(e));
  await e2eReport({ emitTo: { pingAny, pingOther, badName } });

  const streamed = await new Promise((resolve) => {
    const messages = [];
    let endIndex = null;
    const check = () => {
      if (endIndex !== null && messages.length === endIndex) resolve({ messages, endIndex });
    };
    const id = B.transformCallback((m) => {
      if (m.end) endIndex = m.index; else messages.push(m);
      check();
    });
    invoke('plugin:e2e|stream', { channel: '__CHANNEL__:' + id, count: 5 })
        .catch((e) => resolve({ error: String(e) }));
  });
  if (streamed.error) throw new Error(streamed.error);
  streamed.messages.sort((a, b) => a.index - b.index);
  await e2eReport({ channel: { endIndex: streamed.endIndex, channelFetches,
      messages: streamed.messages.map(describe) } });

  let closeId = null;
  closeId = await invoke('plugin:event|listen', { event: 'sash://close-requested',
      target: { kind: 'Window', label: 'main' },
      handler: B.transformCallback(async (e) => {
        await e2eReport({ closeEvent: { event: e.event, payload: e.payload, id: e.id } });
        await invoke('plugin:event|unlisten', { event: 'sash://close-requested', eventId: closeId });
        await e2eReport({ unlistened: true });
      }) });
  await e2eReport({ ready: closeId });
}
main().catch((e) => e2eReport({ failed: String(e) }));
</script>)";

// The checks follow the page's own order: emitTo, channel, ready. The first close request is held
// while the page listens. A second close request, sent after the unlisten, goes through.
TEST(Events, LocalPageEmitsStreamsAndHoldsTheCloseWhileListening) {
  Fixture f = start_fixture();
  ASSERT_TRUE(f.server && f.x11 && f.dir);
  auto shell = launch_local(f, kLocalPage);
  ASSERT_TRUE(shell);
  auto window = f.x11->find_window(kTitle, 20s);
  ASSERT_TRUE(window.ok()) << window.error() << "\n" << shell->stderr_text();

  auto emit_to = wait_for(*f.server, "emitTo");
  ASSERT_TRUE(emit_to) << "no emit report\n" << shell->stderr_text();
  // emit_to targeted window "main": the Any listener hears payload 7, and the listener for window
  // "other" does not. The event name with a space is rejected when the listener is registered.
  EXPECT_EQ(emit_to->at("pingAny"), 7);
  EXPECT_EQ(emit_to->at("pingOther"), false);
  EXPECT_EQ(emit_to->at("badName"),
            "invalid args `event` for command `listen`: Event name must include only "
            "alphanumeric characters, `-`, `/`, `:` and `_`.");

  auto channel = wait_for(*f.server, "channel");
  ASSERT_TRUE(channel) << "no channel report\n" << shell->stderr_text();
  // Five sequence messages, one large JSON message and two byte messages take indices 0 to 7, and
  // the end mark carries index 8. The page resolves once it holds as many messages as the end
  // index, and sorts them because they may arrive out of order.
  EXPECT_EQ(channel->at("endIndex"), 8);
  const json want = json::parse(R"([
    {"index": 0, "seq": 0}, {"index": 1, "seq": 1}, {"index": 2, "seq": 2},
    {"index": 3, "seq": 3}, {"index": 4, "seq": 4}, {"index": 5, "large": 10000},
    {"index": 6, "bytes": 1500, "ok": true}, {"index": 7, "bytes": 3, "ok": true}])");
  EXPECT_EQ(channel->at("messages"), want);
  // The large JSON text and the large byte message came through the channel-data fetch.
  EXPECT_EQ(channel->at("channelFetches"), 2);

  auto ready = wait_for(*f.server, "ready");
  ASSERT_TRUE(ready) << "the page never listened\n" << shell->stderr_text();
  ASSERT_TRUE(f.x11->request_close(*window).ok());
  auto close_event = wait_for(*f.server, "closeEvent");
  ASSERT_TRUE(close_event) << "no close-requested event\n" << shell->stderr_text();
  EXPECT_EQ(close_event->at("event"), "sash://close-requested");
  EXPECT_TRUE(close_event->at("payload").is_null());
  // The event's id equals that listen id, so the held close reached the listener that holds it.
  EXPECT_EQ(close_event->at("id"), *ready);
  // The hold was decided before the event was emitted, so the window is still there now.
  EXPECT_TRUE(f.x11->is_viewable(*window));
  EXPECT_TRUE(shell->running());

  // The page sends `unlistened` only after its unlisten call resolved, so the second close request
  // should no longer be held.
  ASSERT_TRUE(wait_for(*f.server, "unlistened")) << shell->stderr_text();
  ASSERT_TRUE(f.x11->request_close(*window).ok());
  EXPECT_TRUE(f.x11->wait_until_gone(*window, 20s));
  const ExitStatus status = shell->wait(20s);
  EXPECT_TRUE(status.success()) << status.describe() << "\n" << shell->stderr_text();
  // With 0ms this only looks at reports already received. The streamed failures->body is evaluated
  // only when the expectation fails, that is, when a failed report exists.
  const auto failures = f.server->wait_for_report_with("failed", 0ms);
  EXPECT_FALSE(failures) << failures->body;
}

TEST(Events, ListenersForEverythingOrAnotherWindowDoNotHoldTheClose) {
  Fixture f = start_fixture();
  ASSERT_TRUE(f.server && f.x11 && f.dir);
  auto shell = launch_local(f, R"(<script>
const B = window.__SASH_INTERNALS__;
Promise.all([
  B.invoke('plugin:event|listen', { event: 'sash://close-requested', target: { kind: 'Any' },
      handler: B.transformCallback(() => {}) }),
  B.invoke('plugin:event|listen', { event: 'sash://close-requested',
      target: { kind: 'Window', label: 'other' }, handler: B.transformCallback(() => {}) }),
  B.invoke('plugin:event|listen', { event: 'sash://close-requested',
      target: { kind: 'Webview', label: 'main' }, handler: B.transformCallback(() => {}) }),
]).then((ids) => e2eReport({ ready: ids }), (e) => e2eReport({ failed: String(e) }));
</script>)");
  ASSERT_TRUE(shell);
  auto window = f.x11->find_window(kTitle, 20s);
  ASSERT_TRUE(window.ok()) << window.error() << "\n" << shell->stderr_text();
  auto ready = wait_for(*f.server, "ready");
  ASSERT_TRUE(ready) << shell->stderr_text();
  // Three ids means all three listen calls were accepted, so the close below is tested with
  // listeners in place.
  ASSERT_EQ(ready->size(), 3U);
  ASSERT_TRUE(f.x11->request_close(*window).ok());
  EXPECT_TRUE(f.x11->wait_until_gone(*window, 20s));
  const ExitStatus status = shell->wait(20s);
  EXPECT_TRUE(status.success()) << status.describe() << "\n" << shell->stderr_text();
}

// Loaded by --url, the page is hosted. Both listen calls should be refused, and a real resize
// should reach the page's DOM but no shell event.
TEST(Events, TheHostedPageCannotListenAndReceivesNoShellEvents) {
  Fixture f = start_fixture();
  ASSERT_TRUE(f.server && f.x11);
  f.server->add_page("/hosted.html", "text/html; charset=utf-8",
                     report_page(*f.server, "hosted", R"(<script>
const B = window.__SASH_INTERNALS__;
let heard = 0;
let reported = false;
const hear = B.transformCallback(() => { heard++; });
Promise.all(['sash://resize', 'sash://close-requested'].map((event) =>
  B.invoke('plugin:event|listen', { event, target: { kind: 'Window', label: 'main' },
      handler: hear }).then(() => 'allowed', (e) => String(e))))
  .then((answers) => e2eReport({ listen: answers }));
addEventListener('resize', () => {
  if (reported) return;
  reported = true;
  // Give a wrongly delivered event time to arrive: a round trip to the shell, then a pause.
  B.invoke('plugin:event|emit', { event: 'x' }).catch(() => {})
    .then(() => new Promise((resolve) => setTimeout(resolve, 300)))
    .then(() => e2eReport({ afterResize: { heard, width: innerWidth } }));
});
</script>)"));
  auto shell = launch({"--url", f.server->url("/hosted.html")});
  ASSERT_TRUE(shell);
  auto window = f.x11->find_window(kTitle, 20s);
  ASSERT_TRUE(window.ok()) << window.error() << "\n" << shell->stderr_text();

  auto listen = wait_for(*f.server, "listen");
  ASSERT_TRUE(listen) << shell->stderr_text();
  EXPECT_EQ(*listen, json::array({"Command plugin:event|listen not allowed by ACL",
                                  "Command plugin:event|listen not allowed by ACL"}));

  // Without a window manager, the raw resize reaches the client directly. The page's first resize
  // event waits for an emit round trip and then 300ms before reporting.
  ASSERT_TRUE(f.x11->resize(*window, 1000, 700).ok());
  auto after = wait_for(*f.server, "afterResize");
  ASSERT_TRUE(after) << "the page saw no resize\n" << shell->stderr_text();
  EXPECT_EQ(after->at("heard"), 0);
  EXPECT_EQ(after->at("width"), 1000);

  // Its refused listener cannot hold the close either.
  ASSERT_TRUE(f.x11->request_close(*window).ok());
  // The refused close-requested listener cannot hold anything, so one close request removes the
  // window.
  EXPECT_TRUE(f.x11->wait_until_gone(*window, 20s));
  const ExitStatus status = shell->wait(20s);
  EXPECT_TRUE(status.success()) << status.describe() << "\n" << shell->stderr_text();
}

}  // namespace
}  // namespace sash::e2e
