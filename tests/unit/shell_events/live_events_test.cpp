// The event module, window events and channels in a running shell on the platform double: what
// each page is asked to evaluate, and whether a close request is held.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "context/app_context.hpp"
#include "context/content_table.hpp"
#include "shell/features.hpp"
#include "shell/shell.hpp"
#include "shell/shell_events.hpp"
#include "webview/ipc_codec.hpp"
#include "window_host/fake_platform.hpp"

namespace sash {
namespace {

using json = nlohmann::json;
using testing::FakePlatform;
using testing::FakeWebView;

// Builds a window that the shell creates at start-up, pointed at an external https address.
// drag_drop decides whether the web view gets a drag-drop hook, as the LiveDrag tests show.
WindowDefinition window(std::string label, bool drag_drop = true) {
  WindowDefinition d;
  d.label = std::move(label);
  d.create = true;
  d.url = classify_window_url("https://example.com/");
  d.drag_drop_enabled = drag_drop;
  return d;
}

// Holds the built shell next to a raw pointer to the FakePlatform that the shell owns. platform is
// only usable while shell lives, and it stays null if the build never ran the factory.
struct Live {
  FakePlatform* platform = nullptr;
  std::unique_ptr<Shell> shell;
};

// Builds a shell with the event module added and with the given windows in place of the configured
// ones. A failed build is recorded by EXPECT_TRUE and leaves live.shell empty, which is why every
// test asserts on it first.
Live build_shell(std::vector<WindowDefinition> windows) {
  auto builder = ShellBuilder::create();
  EXPECT_TRUE(builder.ok());
  add_shell_events(builder.value());
  AppContext context = make_generated_context(ContentTable(builtin_content_data()));
  context.config.app.windows = std::move(windows);
  Live live;
  // The factory records the platform pointer before handing ownership to the shell, so
  // live.platform is already set when build returns. Capturing live by reference is used only
  // during this call.
  auto shell = builder->build(std::move(context), [&live](const AppContext&) {
    auto platform = std::make_unique<FakePlatform>();
    live.platform = platform.get();
    return Result<std::unique_ptr<platform::Platform>>(std::move(platform));
  });
  EXPECT_TRUE(shell.ok()) << (shell.ok() ? "" : shell.error());
  if (shell.ok()) live.shell = std::move(shell).value();
  return live;
}

// A call of the event module from the page in `webview`; returns what the page is answered.
CommandResponse call(Shell& shell, const std::string& command, CallBody body,
                     const std::string& webview = "main") {
  Module* module = shell.manager().find_module("event");
  EXPECT_NE(module, nullptr);
  std::optional<CommandResponse> answer;
  ModuleCall c;
  c.command = command;
  // The cmd carries the "plugin:event|" prefix in front of the command name, while command holds
  // the bare name that the module dispatches on.
  c.call.cmd = "plugin:event|" + command;
  c.call.body = std::move(body);
  c.window_label = webview;
  c.webview_label = webview;
  // The respond callback stores the answer and flags a second one. If no answer ever comes, the
  // caller gets a ResponseError reading "no answer" along with a failed expectation.
  c.respond = [&answer](CommandResponse r) {
    EXPECT_FALSE(answer.has_value()) << "answered twice";
    answer = std::move(r);
  };
  module->handle(shell, std::move(c));
  EXPECT_TRUE(answer.has_value());
  return answer.value_or(ResponseError{"no answer"});
}

// Registers handler through the listen command and returns the event id that the shell assigned,
// parsed from the answer's JSON text. An error answer gives 0.
std::uint32_t listen(Shell& shell, const std::string& event, const json& target,
                     std::uint32_t handler, const std::string& webview = "main") {
  const CommandResponse r = call(
      shell, "listen", json{{"event", event}, {"target", target}, {"handler", handler}}, webview);
  const auto* ok = std::get_if<ResponseJson>(&r);
  EXPECT_NE(ok, nullptr);
  return ok ? static_cast<std::uint32_t>(std::stoul(ok->text)) : 0;
}

// Returns the error text, or "(not an error)" for a success or a non-string error value, so that a
// mismatch in EXPECT_EQ prints something readable.
std::string error_of(const CommandResponse& r) {
  const auto* e = std::get_if<ResponseError>(&r);
  return e && e->value.is_string() ? e->value.get<std::string>() : "(not an error)";
}

FakeWebView& page(Shell& shell, const std::string& label = "main") {
  // The cast assumes that the host runs on the FakePlatform that build_shell installs.
  auto* webview = dynamic_cast<FakeWebView*>(shell.host().webview(label));
  EXPECT_NE(webview, nullptr);
  return *webview;
}

// A window counts as closed only once the platform double logs the line "window <label> released".
bool released(const FakePlatform& p, const std::string& label) {
  return std::count(p.log.begin(), p.log.end(), "window " + label + " released") > 0;
}

// A listener target for the window labelled "main", in the JSON shape that listen and emit_to
// take.
const json kMainWindow = {{"kind", "Window"}, {"label", "main"}};

TEST(LiveEvents, ACloseRequestIsHeldWhileThePageListensForIt) {
  Live live = build_shell({window("main")});
  ASSERT_TRUE(live.shell);
  bool body_ran = false;
  // The body runs inside run() on the loop, so the shell, its host and its web views all exist
  // here.
  live.platform->body = [&](FakePlatform& p) {
    body_ran = true;
    Shell& shell = *live.shell;
    FakeWebView& main = page(shell);
    const platform::WindowId id = shell.host().window("main")->id();

    // Listening makes the page evaluate a registration script, which must equal listen_script for
    // the same id, target and handler 77.
    const std::uint32_t event_id = listen(shell, "sash://close-requested", kMainWindow, 77);
    ASSERT_FALSE(main.scripts.empty());
    EXPECT_EQ(main.scripts.back(),
              listen_script("sash://close-requested", event_id,
                            EventTarget{EventTarget::Kind::Window, "main"}, 77));

    // flush runs the work the shell handed to the loop. Because a listener aims at main, the
    // window stays, and the page is told with a null payload naming the one listener.
    p.fact(id, platform::CloseAskedFact{});
    p.flush();
    EXPECT_FALSE(released(p, "main"));
    EXPECT_EQ(main.scripts.back(), emit_script("sash://close-requested", "null", {event_id}));

    // A successful unlisten answers with the JSON text "null". With no listener left, the next
    // close request is no longer held.
    const CommandResponse r =
        call(shell, "unlisten", json{{"event", "sash://close-requested"}, {"eventId", event_id}});
    ASSERT_TRUE(std::holds_alternative<ResponseJson>(r));
    EXPECT_EQ(std::get<ResponseJson>(r).text, "null");

    p.fact(id, platform::CloseAskedFact{});
    p.flush();
    EXPECT_TRUE(released(p, "main"));
  };
  EXPECT_EQ(live.shell->run(nullptr), 0);
  EXPECT_TRUE(body_ran);
  // Releasing the only window ends the loop, so run returns 0 and a quit has been requested.
  EXPECT_TRUE(live.platform->quit_requested());  // the last window went: the loop ended
}

// A listener of kind Any hears the close but does not hold it; the CloseHold cases in
// shell_events_test show the same rule without a platform.
TEST(LiveEvents, AListenerForEverythingDoesNotHoldTheClose) {
  Live live = build_shell({window("main")});
  ASSERT_TRUE(live.shell);
  live.platform->body = [&](FakePlatform& p) {
    Shell& shell = *live.shell;
    FakeWebView& main = page(shell);
    const std::uint32_t any = listen(shell, "sash://close-requested", {{"kind", "Any"}}, 1);
    p.fact(shell.host().window("main")->id(), platform::CloseAskedFact{});
    // The page still hears about it, but the window goes.
    EXPECT_NE(std::find(main.scripts.begin(), main.scripts.end(),
                        emit_script("sash://close-requested", "null", {any})),
              main.scripts.end());
    p.flush();
    EXPECT_TRUE(released(p, "main"));
  };
  EXPECT_EQ(live.shell->run(nullptr), 0);
}

TEST(LiveEvents, WindowEventsReachTheWindowsListeners) {
  Live live = build_shell({window("main")});
  ASSERT_TRUE(live.shell);
  live.platform->body = [&](FakePlatform& p) {
    Shell& shell = *live.shell;
    FakeWebView& main = page(shell);
    const platform::WindowId id = shell.host().window("main")->id();
    // Three listeners: Any for resize, a resize listener for a window labelled "other", and a blur
    // listener aimed at main.
    const std::uint32_t resize = listen(shell, "sash://resize", {{"kind", "Any"}}, 1);
    const std::uint32_t other =
        listen(shell, "sash://resize", {{"kind", "Window"}, {"label", "other"}}, 2);
    const std::uint32_t focus = listen(shell, "sash://blur", kMainWindow, 3);

    // A size of 800 by 600.4 at scale 2.0 reaches the page as 1600 by 1201, because 600.4 times 2
    // is 1200.8. Only the Any listener's id is listed, because the resize comes from main and not
    // from "other".
    p.fact(id, platform::ResizedFact{{800, 600.4}, 2.0});
    EXPECT_EQ(main.scripts.back(),
              emit_script("sash://resize",
                          script_safe_json(json{{"width", 1600}, {"height", 1201}}), {resize}));
    EXPECT_NE(resize, other);

    p.fact(id, platform::FocusFact{false});
    EXPECT_EQ(main.scripts.back(), emit_script("sash://blur", "null", {focus}));
    // No window closes in this test, so exit(0) is what ends run with code 0.
    shell.host().exit(0);
  };
  EXPECT_EQ(live.shell->run(nullptr), 0);
}

TEST(LiveEvents, EmitToAWindowReachesAnyButNotAnotherLabel) {
  // Two windows with a page each. Ids come from one counter in call order, which the next two
  // checks rely on.
  Live live = build_shell({window("main"), window("second")});
  ASSERT_TRUE(live.shell);
  live.platform->body = [&](FakePlatform&) {
    Shell& shell = *live.shell;
    FakeWebView& main = page(shell);
    FakeWebView& second = page(shell, "second");
    const std::uint32_t any = listen(shell, "ping", {{"kind", "Any"}}, 1);
    const std::uint32_t other = listen(shell, "ping", {{"kind", "Window"}, {"label", "x"}}, 2);
    // This listener is registered from page "second" but aims at window main.
    const std::uint32_t there =
        listen(shell, "ping", {{"kind", "Window"}, {"label", "main"}}, 3, "second");
    EXPECT_EQ(other, any + 1);
    EXPECT_EQ(there, any + 2);
    const std::size_t second_before = second.scripts.size();

    // emit_to main reaches main's Any listener but not its listener for "x". Page "second" gets
    // exactly one script, for its listener aimed at main.
    const CommandResponse r =
        call(shell, "emit_to", json{{"target", kMainWindow}, {"event", "ping"}, {"payload", 5}});
    ASSERT_TRUE(std::holds_alternative<ResponseJson>(r)) << error_of(r);
    EXPECT_EQ(main.scripts.back(), emit_script("ping", "5", {any}));
    ASSERT_EQ(second.scripts.size(), second_before + 1);
    EXPECT_EQ(second.scripts.back(), emit_script("ping", "5", {there}));

    // A page's emit reaches every listener, the emitting page's own included.
    static_cast<void>(call(shell, "emit", json{{"event", "ping"}}, "second"));
    // Without a target, both of main's listeners are listed, the one aimed at "x" included.
    EXPECT_EQ(main.scripts.back(), emit_script("ping", "null", {any, other}));

    // A name with a space is refused with this exact text.
    EXPECT_EQ(error_of(call(shell, "emit", json{{"event", "pi ng"}})),
              "invalid args `event` for command `emit`: Event name must include only "
              "alphanumeric characters, `-`, `/`, `:` and `_`.");
    shell.host().exit(0);
  };
  EXPECT_EQ(live.shell->run(nullptr), 0);
}

// A listen from a label that has no web view is refused with this text and registers nothing, so
// main's close is not held.
TEST(LiveEvents, ListenFromAWebViewThatIsGoneIsRefused) {
  Live live = build_shell({window("main")});
  ASSERT_TRUE(live.shell);
  live.platform->body = [&](FakePlatform&) {
    Shell& shell = *live.shell;
    const CommandResponse r =
        call(shell, "listen", json{{"event", "x"}, {"target", {{"kind", "Any"}}}, {"handler", 1}},
             "nowhere");
    EXPECT_EQ(error_of(r), "failed to acquire webview reference");
    EXPECT_FALSE(should_hold_close(shell.manager().event_listeners(), "main"));
    shell.host().exit(0);
  };
  EXPECT_EQ(live.shell->run(nullptr), 0);
}

// Pulls the channel data id out of a fetch script through its 'Sash-Channel-Id' header text. It
// gives 0 when the pattern is absent.
std::uint32_t fetched_id(const std::string& script) {
  static const std::regex id("'Sash-Channel-Id': '([0-9]+)'");
  std::smatch match;
  EXPECT_TRUE(std::regex_search(script, match, id)) << script;
  return match.empty() ? 0 : static_cast<std::uint32_t>(std::stoul(match[1].str()));
}

// Channel 9 gets four messages. The short JSON and the three bytes go inline, while the
// 9002-character JSON and the 1024 bytes go as fetch scripts that carry ids. The end script
// follows when the channel is destroyed at the closing brace. The last argument of each expected
// script counts messages from 0 to 4 in send order.
TEST(LiveChannels, MessagesReachThePageInOrderOnLaterPassesThenTheEnd) {
  Live live = build_shell({window("main")});
  ASSERT_TRUE(live.shell);
  live.platform->body = [&](FakePlatform& p) {
    Shell& shell = *live.shell;
    FakeWebView& main = page(shell);
    const std::size_t before = main.scripts.size();
    const std::string big = "\"" + std::string(9000, 'x') + "\"";
    const std::vector<std::uint8_t> large_bytes(1024, 7);
    {
      std::unique_ptr<Channel> channel = open_channel(shell, "main", 9);
      channel->send_json("{\"i\":0}");
      channel->send_json(big);
      channel->send_bytes(large_bytes);
      channel->send_bytes({1, 2, 3});
    }
    // Sending only queues work on the loop; the page sees nothing until flush.
    EXPECT_EQ(main.scripts.size(), before);  // handed to the loop, not evaluated at once
    p.flush();
    ASSERT_EQ(main.scripts.size(), before + 5);
    const std::vector<std::string> got(main.scripts.begin() + static_cast<std::ptrdiff_t>(before),
                                       main.scripts.end());
    EXPECT_EQ(got[0], channel_inline_json_script(9, "{\"i\":0}", 0));
    const std::uint32_t big_id = fetched_id(got[1]);
    EXPECT_EQ(got[1], channel_fetch_script(9, big_id, 1));
    const std::uint32_t bytes_id = fetched_id(got[2]);
    EXPECT_EQ(got[2], channel_fetch_script(9, bytes_id, 2));
    EXPECT_EQ(got[3], channel_inline_bytes_script(9, {1, 2, 3}, 3));
    EXPECT_EQ(got[4], channel_end_script(9, 4));

    // The page fetches the large ones from the shared queue, exactly once.
    auto queue = shell.manager().state().get<ChannelDataQueue>();
    ASSERT_NE(queue, nullptr);
    auto big_body = fetch_channel_data(*queue, std::to_string(big_id));
    ASSERT_TRUE(big_body.ok());
    EXPECT_EQ(std::get<std::string>(*big_body), big);
    auto bytes_body = fetch_channel_data(*queue, std::to_string(bytes_id));
    ASSERT_TRUE(bytes_body.ok());
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(*bytes_body), large_bytes);
    EXPECT_FALSE(fetch_channel_data(*queue, std::to_string(big_id)).ok());
    shell.host().exit(0);
  };
  EXPECT_EQ(live.shell->run(nullptr), 0);
}

// The channel is opened during the run but written only after run has returned. Neither the
// message nor the end reaches the page, so its script count stays as it was.
TEST(LiveChannels, AChannelThatOutlivesTheLoopDropsItsMessages) {
  Live live = build_shell({window("main")});
  ASSERT_TRUE(live.shell);
  std::unique_ptr<Channel> channel;
  live.platform->body = [&](FakePlatform&) {
    channel = open_channel(*live.shell, "main", 3);
    live.shell->host().exit(0);
  };
  EXPECT_EQ(live.shell->run(nullptr), 0);
  FakeWebView& main = page(*live.shell);
  const std::size_t before = main.scripts.size();
  channel->send_json("1");
  channel.reset();
  EXPECT_EQ(main.scripts.size(), before);
}

// channel_argument reads a channel from the named key of the call body. "__CHANNEL__:12" gives id
// 12. Another string, a negative id or a bare number are each refused with the same message
// quoting the value, and a missing key gets its own message.
TEST(LiveChannels, ChannelArgumentTexts) {
  Live live = build_shell({window("main")});
  ASSERT_TRUE(live.shell);
  struct Case {
    json body;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {json{{"onEvent", "__CHANNEL__:12"}}, ""},
      {json{{"onEvent", "nope"}},
       "invalid args `onEvent` for command `stream`: invalid channel value `nope`, expected a "
       "string in the `__CHANNEL__:ID` format"},
      {json{{"onEvent", "__CHANNEL__:-1"}},
       "invalid args `onEvent` for command `stream`: invalid channel value `__CHANNEL__:-1`, "
       "expected a string in the `__CHANNEL__:ID` format"},
      {json{{"onEvent", 12}},
       "invalid args `onEvent` for command `stream`: invalid channel value `12`, expected a "
       "string in the `__CHANNEL__:ID` format"},
      {json::object(), "command stream missing required key onEvent"},
  };
  for (const Case& c : cases) {
    // Each case builds a bare call whose command "stream" is quoted in the error texts.
    ModuleCall m;
    m.command = "stream";
    m.call.body = c.body;
    m.webview_label = "main";
    auto channel = channel_argument(*live.shell, m, "onEvent");
    if (c.error.empty()) {
      ASSERT_TRUE(channel.ok()) << channel.error();
      EXPECT_EQ((*channel)->id(), 12U);
    } else {
      ASSERT_FALSE(channel.ok()) << c.body.dump();
      EXPECT_EQ(channel.error(), c.error);
    }
  }
}

TEST(LiveDrag, ADropOpensItsPathsThenReachesThePage) {
  namespace fs = std::filesystem;
  // The process id in the file name keeps test processes running at once from sharing the file.
  const fs::path file =
      fs::temp_directory_path() / ("sash-live-drop-" + std::to_string(::getpid()) + ".txt");
  std::ofstream(file) << "x";
  Live live = build_shell({window("main")});
  ASSERT_TRUE(live.shell);
  live.platform->body = [&](FakePlatform& p) {
    Shell& shell = *live.shell;
    FakeWebView& main = page(shell);
    ASSERT_TRUE(main.plan().hooks.on_drag_drop);
    // A listener aimed at the web view's own label hears a window with one web view.
    const std::uint32_t id =
        listen(shell, "sash://drag-drop", {{"kind", "Webview"}, {"label", "main"}}, 4);
    const std::size_t before = main.scripts.size();
    // The hook only queues the drop, so no script is evaluated until flush.
    EXPECT_TRUE(main.plan().hooks.on_drag_drop(platform::DragDropFact{
        platform::DragDropFact::Kind::Drop, {file.string()}, {10, 20.5}, 2.0}));
    EXPECT_EQ(main.scripts.size(), before);  // handed to the loop first
    p.flush();
    // The position is scaled by 2.0, so 10 becomes 20.0 and 20.5 becomes 41.0, sent as floats. The
    // paths pass through unchanged.
    const json payload = {{"paths", {file.string()}}, {"position", {{"x", 20.0}, {"y", 41.0}}}};
    EXPECT_EQ(main.scripts.back(),
              emit_script("sash://drag-drop", script_safe_json(payload), {id}));
    auto events = shell.manager().state().get<ShellEvents>();
    ASSERT_NE(events, nullptr);
    // The drop also adds the dropped path to the file scopes in ShellEvents. It is recorded as a
    // file because a regular file exists at that path.
    EXPECT_EQ(events->file_scopes().files(), (std::set<std::string>{file.string()}));
    shell.host().exit(0);
  };
  EXPECT_EQ(live.shell->run(nullptr), 0);
  fs::remove(file);
}

// With drag handling off, the web view's plan has no drag-drop hook.
TEST(LiveDrag, WithDragHandlingOffTheWebViewKeepsItsOwn) {
  Live live = build_shell({window("main", /*drag_drop=*/false)});
  ASSERT_TRUE(live.shell);
  live.platform->body = [&](FakePlatform&) {
    EXPECT_FALSE(page(*live.shell).plan().hooks.on_drag_drop);
    live.shell->host().exit(0);
  };
  EXPECT_EQ(live.shell->run(nullptr), 0);
}

}  // namespace
}  // namespace sash
