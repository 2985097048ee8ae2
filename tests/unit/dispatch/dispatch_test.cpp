/*
 * Runs dispatch_call inside a BridgeShell harness with a fake platform, and checks the answer
 * strings that Answers records. Each test builds a call with make_call, dispatches it inside
 * bridge.run and flushes the platform so queued answers arrive. It then compares the recorded "ok
 * …", "error …" or "bytes …" lines. The tests cover the access gate's refusal and not-found texts,
 * the invoke-key check, what a module handler receives, the rule that each call is answered
 * exactly once, and one-time fetches from the channel data queue.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/url.hpp"
#include "context/command_catalog.hpp"
#include "dispatch/bridge_shell.hpp"
#include "shell/dispatcher.hpp"
#include "webview/channel.hpp"

namespace sash {
namespace {

using testing::Answers;
using testing::BridgeShell;
using testing::FakePlatform;
using testing::handler;
using testing::test_window;

// Origin of a hosted remote page. In these tests its calls are refused by ACL; the channel fetch
// is the only command that gets past the gate.
constexpr std::string_view kRemote = "https://example.com";
// Origin of the local content, which in these tests holds the grants for the "main" web view.
constexpr std::string_view kLocal = "sash://localhost";

// Builds a call that passes the invoke-key check because it copies the shell's current key.
// Callback 11 and error 12 are fixed ids that no answer text checks. The body is an empty JSON
// object. Tests that need a wrong key or another body overwrite those fields afterwards.
CommandCall make_call(Shell& shell, std::string cmd, std::string_view origin) {
  CommandCall call;
  call.cmd = std::move(cmd);
  call.callback = 11;
  call.error = 22;
  call.call_url = parse_url(origin).value();
  call.body = nlohmann::json::object();
  call.invoke_key = shell.manager().invoke_key();
  return call;
}

// Expected refusal line for a command key, in the quoted form that Answers records for an error
// response.
std::string acl(std::string_view key) {
  return "error \"Command " + std::string(key) + " not allowed by ACL\"";
}

// Each case dispatches one call and expects exactly one answer. Together they show the order of
// checks. A remote origin is refused before any lookup, even for an unregistered module. Locally,
// a granted but missing module reports "plugin tray not found". An unknown command of a known
// module is refused by ACL, so grants are checked per command. A granted command with no handler
// reports only the part after '|'.
TEST(Dispatch, RefusalsAndNotFoundTexts) {
  struct Case {
    const char* name;
    std::string cmd;
    std::string_view origin;
    std::string webview;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"remote module command", "plugin:window|title", kRemote, "main", acl("plugin:window|title")},
      {"remote application command", "my_command", kRemote, "main", acl("my_command")},
      {"local application command", "my_command", kLocal, "main",
       "error \"Command my_command not found\""},
      {"granted module that does not exist", "plugin:tray|new", kLocal, "main",
       "error \"plugin tray not found\""},
      {"unknown command of a known module", "plugin:window|no_such_thing", kLocal, "main",
       acl("plugin:window|no_such_thing")},
      {"start_dragging is never granted", "plugin:window|start_dragging", kLocal, "main",
       acl("plugin:window|start_dragging")},
      {"print is never granted", "plugin:webview|print", kLocal, "main",
       acl("plugin:webview|print")},
      {"another window gets no grant", "plugin:window|title", kLocal, "other",
       acl("plugin:window|title")},
      {"granted command without a handler", "plugin:image|size", kLocal, "main",
       "error \"Command size not found\""},
      {"fetch passes the gate from a remote page", std::string(kChannelFetchKey), kRemote, "main",
       "error \"missing channel id header\""},
      {"unregistered module from a remote page", "plugin:nothing|here", kRemote, "main",
       acl("plugin:nothing|here")},
  };
  BridgeShell::Options options;
  // A second window exists so that "other" is a real web view that simply holds no grant.
  options.windows = {test_window("main"), test_window("other")};
  BridgeShell bridge(options);
  ASSERT_TRUE(bridge.ok());
  bridge.run([&](Shell& shell, FakePlatform& platform) {
    for (const Case& c : cases) {
      Answers answers;
      dispatch_call(shell, make_call(shell, c.cmd, c.origin), c.webview, answers.sink());
      // Answers travel through the platform loop, so the recorded lines are only complete after
      // this flush.
      platform.flush();
      EXPECT_EQ(answers.got(), std::vector<std::string>{c.want}) << c.name;
    }
  });
}

// Every wrong key must be dropped with exactly one standard-error line. The call gets no answer
// and the handler never runs. The keys tried are empty, too short, unrelated, and a same-length
// key that differs only in its last byte.
TEST(Dispatch, AWrongInvokeKeyIsDroppedWithOneLineOnStandardError) {
  bool handler_ran = false;
  BridgeShell::Options options;
  options.extensions = {handler("window", "title", [&](Shell&, ModuleCall& call) {
    handler_ran = true;
    call.respond(ResponseJson{"1"});
  })};
  BridgeShell bridge(options);
  ASSERT_TRUE(bridge.ok());
  const std::vector<std::string> wrong_keys = {"", "x", "not the key at all!!"};
  bridge.run([&](Shell& shell, FakePlatform& platform) {
    std::vector<std::string> keys = wrong_keys;
    // Same length, one byte off at the end.
    std::string near = shell.manager().invoke_key();
    // Changes the last character to something certain to differ: a key ending in 'a' gets 'b', and
    // any other ending gets 'a'. This relies on the invoke key being non-empty.
    near.back() = near.back() == 'a' ? 'b' : 'a';
    keys.push_back(near);
    for (const std::string& key : keys) {
      Answers answers;
      CommandCall call = make_call(shell, "plugin:window|title", kLocal);
      call.invoke_key = key;
      ::testing::internal::CaptureStderr();
      // Standard error is captured only around the dispatch and flush, so the comparison sees just
      // the drop line.
      dispatch_call(shell, std::move(call), "main", answers.sink());
      platform.flush();
      const std::string err = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(err, "sash: dropped a command call with a wrong invoke key\n") << key;
      EXPECT_TRUE(answers.got().empty()) << key;
    }
  });
  // Checked after run returns, so that no late delivery could still reach the handler.
  EXPECT_FALSE(handler_ran);
}

// The handler copies what it received into seen, so the fields can be checked after the shell is
// gone.
TEST(Dispatch, AModuleCallCarriesTheCommandLabelsGrantsAndCall) {
  ModuleCall seen;
  BridgeShell::Options options;
  options.extensions = {handler("window", "title", [&](Shell&, ModuleCall& call) {
    seen.command = call.command;
    seen.call = call.call;
    seen.window_label = call.window_label;
    seen.webview_label = call.webview_label;
    seen.grants = call.grants;
    // A non-ASCII JSON string as the answer checks that the text passes through unchanged into the
    // "ok" line.
    call.respond(ResponseJson{"\"퀀도릿\""});
  })};
  BridgeShell bridge(options);
  ASSERT_TRUE(bridge.ok());
  bridge.run([&](Shell& shell, FakePlatform& platform) {
    Answers answers;
    CommandCall call = make_call(shell, "plugin:window|title", kLocal);
    call.body = nlohmann::json{{"a", 1}};
    dispatch_call(shell, std::move(call), "main", answers.sink());
    platform.flush();
    EXPECT_EQ(answers.got(), std::vector<std::string>{"ok \"퀀도릿\""});
  });
  // The module sees only the part after '|', while call.cmd keeps the full key.
  EXPECT_EQ(seen.command, "title");
  EXPECT_EQ(seen.call.cmd, "plugin:window|title");
  EXPECT_EQ(std::get<nlohmann::json>(seen.call.body), (nlohmann::json{{"a", 1}}));
  EXPECT_EQ(seen.window_label, "main");
  EXPECT_EQ(seen.webview_label, "main");
  // A local call from "main" carries exactly one grant, and that grant has a local origin.
  ASSERT_EQ(seen.grants.size(), 1U);
  EXPECT_EQ(seen.grants[0].origin.kind, GrantOrigin::Kind::kLocal);
}

// Each handler misbehaves in a different way, and the call must still get exactly one answer. A
// second respond is ignored. Answers from another thread or from a later runtime task are
// delivered. A handler that returns without answering produces an error naming the command. A
// throw becomes an error carrying the exception text, unless an answer was already sent.
TEST(Dispatch, EveryCallIsAnsweredExactlyOnce) {
  struct Case {
    const char* name;
    CommandModule::Handler handle;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"answers twice",
       [](Shell&, ModuleCall& call) {
         call.respond(ResponseJson{"1"});
         call.respond(ResponseJson{"2"});
       },
       {"ok 1"}},
      {"answers from another thread",
       [](Shell&, ModuleCall& call) {
         // The responder is copied into the worker, so it can be called from another thread.
         // Joining keeps that call inside the handler.
         std::thread worker([respond = call.respond] { respond(ResponseBytes{{7, 8}}); });
         worker.join();
       },
       {"bytes 2 7"}},
      {"answers later from the runtime",
       [](Shell& shell, ModuleCall& call) {
         // Posting to the runtime lets the handler return first, so the answer arrives after
         // dispatch_call has finished.
         ASSERT_TRUE(shell.manager().runtime().post(
             [respond = call.respond] { respond(ResponseJson{"\"late\""}); }));
       },
       {"ok \"late\""}},
      {"drops the responder",
       [](Shell&, ModuleCall&) {},
       {"error \"command plugin:window|title ended without an answer\""}},
      {"throws", [](Shell&, ModuleCall&) { throw std::runtime_error("boom"); }, {"error \"boom\""}},
      {"answers, then throws",
       [](Shell&, ModuleCall& call) {
         call.respond(ResponseJson{"1"});
         throw std::runtime_error("boom");
       },
       {"ok 1"}},
  };
  for (const Case& c : cases) {
    // Declared outside the inner scope so it outlives the shell and still holds the answers after
    // teardown.
    Answers answers;
    {
      BridgeShell::Options options;
      options.extensions = {handler("window", "title", c.handle)};
      BridgeShell bridge(options);
      ASSERT_TRUE(bridge.ok());
      // There is no flush here. Delivery of posted and queued answers relies on the shell's
      // teardown when the scope ends.
      bridge.run([&](Shell& shell, FakePlatform&) {
        dispatch_call(shell, make_call(shell, "plugin:window|title", kLocal), "main",
                      answers.sink());
      });
    }  // the shell (and its runtime) is gone: every late answer has arrived
    EXPECT_EQ(answers.got(), c.want) << c.name;
  }
}

// Stores one JSON entry and one byte entry in the shell's ChannelDataQueue, then fetches them
// through the fetch command by id. A second fetch of the same id finds nothing. Three header
// problems all give the same "missing channel id header" error: no header, a non-number, and
// 4294967296, which is one past the largest u32.
TEST(Dispatch, ChannelDataIsFetchedOnceByItsIdentifier) {
  BridgeShell bridge;
  ASSERT_TRUE(bridge.ok());
  bridge.run([&](Shell& shell, FakePlatform& platform) {
    // The queue is shared shell state. The same object is what the fetch command reads from.
    auto queue = shell.manager().state().get<ChannelDataQueue>();
    ASSERT_NE(queue, nullptr);
    const std::uint32_t json_id = queue->store(std::string(R"({"big":true})"));
    // Byte entries record as "bytes <length> <first byte>": {9, 1, 2} becomes "bytes 3 9".
    const std::uint32_t bytes_id = queue->store(std::vector<std::uint8_t>{9, 1, 2});
    struct Case {
      const char* name;
      std::optional<std::string> header;
      std::string want;
    };
    const std::vector<Case> cases = {
        {"json entry", std::to_string(json_id), R"(ok {"big":true})"},
        {"json entry again", std::to_string(json_id), "error \"data not found\""},
        {"bytes entry", std::to_string(bytes_id), "bytes 3 9"},
        {"bytes entry again", std::to_string(bytes_id), "error \"data not found\""},
        {"never stored", "424242", "error \"data not found\""},
        {"no header", std::nullopt, "error \"missing channel id header\""},
        {"not a number", "abc", "error \"missing channel id header\""},
        {"beyond u32", "4294967296", "error \"missing channel id header\""},
    };
    for (const Case& c : cases) {
      Answers answers;
      // From the hosted application: the fetch needs no grant.
      CommandCall call = make_call(shell, std::string(kChannelFetchKey), kRemote);
      // The fetch carries no payload. The id travels only in the header.
      call.body = nlohmann::json(nullptr);
      if (c.header) call.headers.add("sash-channel-id", *c.header);
      dispatch_call(shell, std::move(call), "main", answers.sink());
      platform.flush();
      EXPECT_EQ(answers.got(), std::vector<std::string>{c.want}) << c.name;
    }
  });
}

}  // namespace
}  // namespace sash
