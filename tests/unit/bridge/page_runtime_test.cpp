// Runs the rendered scripts in node (when installed) with a stand-in window and checks what
// the page sends, in the shell's own decoders, and what it makes of the shell's answers.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "webview/ipc_codec.hpp"
#include "webview/page_scripts.hpp"

namespace sash {
namespace {

using json = nlohmann::json;

// Path to the node executable, fixed at build time; when it is empty, SetUpTestSuite does nothing
// and SetUp skips every test, so a machine without node reports skips rather than failures.
constexpr std::string_view kNode = SASH_NODE_EXECUTABLE;
// A 20-character key given to the bridge settings; the scheme and message-channel tests check that
// calls decoded in the shell carry this exact key back.
constexpr std::string_view kInvokeKey = "0123456789abcdefghij";

// Pairs a response the shell would send with what the harness should report for it: the value
// handed to the callback, or the value the call was rejected with.
struct Answer {
  CommandResponse response;
  json expected;  // {"callback": value} or {"error": value}
};

// Builds the answers in a fixed order, because AnswersArriveAsData compares the harness outcomes
// with them by index. The list is built again on each call, so SetUpTestSuite and the test see the
// same entries.
std::vector<Answer> answers() {
  // Quotes with parentheses, CR and LF, the two Unicode line and paragraph separators, a closing
  // script tag, a backslash and both quote kinds. Each of these ends a JavaScript string or a
  // script element if it is pasted in unescaped, so the answer must reach the page only as data.
  const std::string hostile = "');alert(1);('\n\r\xE2\x80\xA8\xE2\x80\xA9</script>\\'\"";
  // Padding of 12000 characters makes this answer large, and it still carries the troublesome
  // text, so escaping is checked on a long payload too.
  const json big = {{"pad", std::string(12000, 'p')}, {"text", hostile}};
  // The __proto__ answer must come back as an ordinary own key and leave the prototype alone. Raw
  // bytes must reach the page as an array of numbers. The last entry is not valid JSON, so its
  // expected value is empty and AnswersArriveAsData checks it on its own.
  return {
      {ResponseJson{R"({"title":"퀀도릿"})"}, {{"callback", {{"title", "퀀도릿"}}}}},
      {ResponseJson{json(hostile).dump()}, {{"callback", hostile}}},
      {ResponseJson{big.dump()}, {{"callback", big}}},
      {ResponseJson{R"({"__proto__":{"polluted":true}})"},
       {{"callback", {{"__proto__", {{"polluted", true}}}}}}},
      {ResponseBytes{{0, 128, 255}}, {{"callback", {0, 128, 255}}}},
      {ResponseError{json("Command plugin:window|title not allowed by ACL")},
       {{"error", "Command plugin:window|title not allowed by ACL"}}},
      {ResponseJson{"1);globalThis.hacked=(1"}, json::object()},  // checked separately
  };
}

// Runs node once for the whole suite and keeps the parsed report in static members. Every test
// then reads a named step from that report, so the tests share a single harness run and never
// start node themselves.
class PageRuntime : public testing::Test {
 protected:
  // Collects the bridge init scripts, one answer script per entry of answers() and the rendered
  // core script into one JSON input. It writes that input to a temporary file, runs the harness on
  // it and parses what the harness prints. If any part fails, exit_status_ stays -1 or report_
  // stays unusable, and SetUp then fails each test with the report dump.
  static void SetUpTestSuite() {
    // Leaves exit_status_ at -1; SetUp checks kNode first and skips, so the -1 is never asserted.
    if (kNode.empty()) return;
    BridgeScriptSettings settings;
    settings.invoke_key = std::string(kInvokeKey);
    settings.window_label = "main";
    settings.webview_label = "main";
    settings.os_name = "linux";
    settings.module_scripts = builtin_module_scripts("linux");
    // The harness input has three parts: "scripts" (init scripts in order), "answers" (one entry
    // each) and "coreScript".
    json input = {{"scripts", json::array()}, {"answers", json::array()}};
    for (const auto& script : bridge_init_scripts(settings))
      input["scripts"].push_back(script.source);
    // Each answer is rendered with callback id 111 and error id 222, and the entry repeats those
    // ids so the harness can tell whether the page resolved or rejected the call.
    for (const auto& answer : answers()) {
      input["answers"].push_back({{"script", answer_script(answer.response, 111, 222)},
                                  {"callback", 111},
                                  {"error", 222}});
    }

    std::ostringstream core_template;
    // Reads core.js straight from the source tree through the stream buffer; the core script here
    // is rendered on its own, apart from the init scripts.
    core_template << std::ifstream(std::string(SASH_PAGE_SCRIPTS_DIR) + "/core.js").rdbuf();
    // Fills only os_name and protocol_scheme. If any other placeholder is present, rendering fails
    // and the early return leaves exit_status_ at -1.
    auto core =
        render_template(core_template.str(), {{"os_name", "linux"}, {"protocol_scheme", "http"}});
    if (!core.ok()) return;
    input["coreScript"] = *core;

    const auto dir = std::filesystem::temp_directory_path();
    // The process id in the file name keeps two concurrent runs of this binary from writing to the
    // same input file.
    const auto input_path = dir / ("sash-page-harness-" + std::to_string(getpid()) + ".json");
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before node opens it.
    std::ofstream(input_path) << input.dump();
    const std::string command =
        std::string(kNode) + " " + SASH_PAGE_HARNESS + " " + input_path.string();
    std::string output;
    // Only the harness's standard output is read. If popen fails, output stays empty and
    // exit_status_ stays -1.
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      std::size_t read = 0;
      while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, read);
      // pclose returns the wait status, which is zero only when node exited normally with code 0.
      exit_status_ = pclose(pipe);
    }
    // The input file is removed whether or not the harness succeeded.
    std::filesystem::remove(input_path);
    // Parsing without exceptions turns bad or empty output into a discarded value, which is not an
    // object, so SetUp fails on it instead of throwing here.
    report_ = json::parse(output, nullptr, false);
  }

  // Runs before each test: it skips when node is absent, and otherwise stops the test early if the
  // harness exited with a failure or printed no "steps" object.
  void SetUp() override {
    if (kNode.empty()) GTEST_SKIP() << "node is not installed";
    ASSERT_EQ(exit_status_, 0) << report_.dump(2);
    ASSERT_TRUE(report_.is_object() && report_.contains("steps")) << report_.dump(2);
  }

  // report_ is not const, so indexing a missing step inserts and returns null. The EXPECTs that
  // follow then fail with a mismatch instead of throwing.
  static const json& step(const char* name) { return report_["steps"][name]; }

  static inline json report_;
  static inline int exit_status_ = -1;
};

// Checks the bridge object the init scripts install. The harness reports each member's typeof
// under "members", along with flags and sample results for the members that have special rules.
TEST_F(PageRuntime, BridgeObjectHasEveryMember) {
  const json& shape = step("shape");
  EXPECT_EQ(shape["isSash"], true);
  for (const auto& [name, kind] : shape["members"].items()) {
    // Exactly these four members must be objects; every other reported member must be a function.
    const bool object_member = name == "plugins" || name == "metadata" ||
                               name == "__SASH_PATTERN__" || name == "callbacks";
    EXPECT_EQ(kind, object_member ? "object" : "function") << name;
  }
  // Adding a bridge member changes this count of 11, and also the list above if the new member is
  // not a function.
  EXPECT_EQ(shape["members"].size(), 11U);
  EXPECT_EQ(shape["callbacksIsMap"], true);
  EXPECT_EQ(shape["pattern"], json({{"pattern", "brownfield"}}));
  EXPECT_EQ(shape["patternFrozen"], true);
  EXPECT_EQ(shape["ipcFrozen"], true);
  EXPECT_EQ(shape["channelFrozen"], true);
  EXPECT_EQ(shape["path"], json({{"sep", "/"}, {"delimiter", ":"}}));
  EXPECT_EQ(shape["pathWritable"], false);
  EXPECT_EQ(shape["metadata"], json({{"currentWindow", {{"label", "main"}}},
                                     {"currentWebview", {{"label", "main"}}}}));
  EXPECT_EQ(shape["convertFileSrc"], "asset://localhost/%2Ftmp%2Fa%20b.png");
  EXPECT_EQ(shape["unregisterListener"], "function");
  EXPECT_EQ(shape["listenerDispatch"], "function");
}

// Turns a request the page made into what the web view would hand to the scheme handler.
IpcSchemeRequest scheme_request(const json& fetch) {
  IpcSchemeRequest request;
  request.method = fetch["method"];
  const std::string url = fetch["url"];
  const std::string base = "ipc://localhost";
  EXPECT_EQ(url.rfind(base + "/", 0), 0U) << url;
  request.path = url.substr(base.size());
  for (const auto& [name, value] : fetch["headers"].items()) request.headers.add(name, value);
  // Adds the Origin header that a web view would put on the request itself, so the shell's decoder
  // sees a complete request.
  request.headers.add("Origin", "https://kwondorit.brontile.com");
  // The harness reports the body as a JSON array of byte values, one number per byte.
  for (const auto& byte : fetch["body"]) request.body.push_back(byte.get<std::uint8_t>());
  return request;
}

TEST_F(PageRuntime, SchemeCallsDecodeInTheShell) {
  const json& json_call = step("jsonCall");
  EXPECT_EQ(json_call["outcome"], json({{"resolved", {{"ok", 1}}}}));
  // Feeds the page's first fetch through the same decoder the shell uses for scheme requests.
  const auto call = decode_ipc_request(scheme_request(json_call["request"]));
  ASSERT_TRUE(call.ok()) << call.error();
  EXPECT_EQ(call->cmd, "plugin:window|title");
  EXPECT_EQ(call->invoke_key, kInvokeKey);
  EXPECT_TRUE(invoke_key_matches(kInvokeKey, call->invoke_key));
  EXPECT_EQ(call->headers.get("X-Test"), "yes");
  // In the shell the body is plain JSON: members m, u, b and t arrive as ordinary objects, arrays
  // and strings.
  EXPECT_EQ(std::get<json>(call->body),
            json({{"m", {{"k", 1}}}, {"u", {1, 2}}, {"b", {3}}, {"t", "converted"}}));
  // The page registers separate callback and error ids, so the shell can resolve or reject a call.
  EXPECT_NE(call->callback, call->error);

  const json& bytes_call = step("bytesCall");
  // The bytes call sends 9, 8, 7 as a raw body, and the shell's byte answer 5, 6 resolves in the
  // page as an array of numbers.
  EXPECT_EQ(bytes_call["outcome"], json({{"resolved", {{"bytes", {5, 6}}}}}));
  const auto bytes = decode_ipc_request(scheme_request(bytes_call["request"]));
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(bytes->body), (std::vector<std::uint8_t>{9, 8, 7}));

  // A byte array goes raw; an array that holds other numbers stays JSON.
  const auto byte_array = decode_ipc_request(scheme_request(step("arrays")["bytes"]));
  ASSERT_TRUE(byte_array.ok()) << byte_array.error();
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(byte_array->body),
            (std::vector<std::uint8_t>{1, 2, 255}));
  const auto mixed = decode_ipc_request(scheme_request(step("arrays")["mixed"]));
  ASSERT_TRUE(mixed.ok()) << mixed.error();
  // 300 does not fit in a byte, so the whole array stays JSON instead of being sent as raw bytes.
  EXPECT_EQ(std::get<json>(mixed->body), json({1, 2, 300}));
}

// A failed scheme answer and a refused command both reject with the shell's error text. A callback
// count of 0 afterwards means each settled call removed its registered callbacks.
TEST_F(PageRuntime, ErrorAnswersRejectAndCleanUp) {
  EXPECT_EQ(step("status500"), json({{"rejected", "Origin header is not a valid URL"}}));
  EXPECT_EQ(step("refused"),
            json({{"rejected", "Command plugin:window|title not allowed by ACL"}}));
  EXPECT_EQ(step("callbacksLeft"), 0);
}

// The first scheme fetch fails. The page warns once and sends the same call through the message
// channel, and that answer resolves the call.
TEST_F(PageRuntime, FailedSchemeFallsBackToTheMessageChannel) {
  const json& fallback = step("fallback");
  EXPECT_EQ(fallback["fetchesUsed"], 1);
  EXPECT_EQ(fallback["warnings"], 1);
  EXPECT_EQ(fallback["outcome"], json({{"resolved", "answered"}}));
  ASSERT_EQ(fallback["posted"].size(), 1U);
  // The posted message is a JSON string, decoded here as the shell would decode a script message
  // from the page's origin.
  const auto call = decode_script_message(fallback["posted"][0].get<std::string>(),
                                          "https://kwondorit.brontile.com/");
  ASSERT_TRUE(call.ok()) << call.error();
  EXPECT_EQ(call->cmd, "plugin:window|title");
  EXPECT_EQ(call->invoke_key, kInvokeKey);
  EXPECT_EQ(std::get<json>(call->body), json({{"a", 1}}));
  EXPECT_EQ(call->headers.get("x-h"), "v");
  // The posted call is marked customProtocolIpcBlocked, so the shell can tell it came through the
  // fallback.
  EXPECT_EQ(
      json::parse(fallback["posted"][0].get<std::string>())["options"]["customProtocolIpcBlocked"],
      true);

  // Later calls skip the scheme; the channel-data fetch still tries it first.
  const json& after = step("afterFallback");
  // After one failure, ordinary commands go straight to the channel. The channel-data fetch is
  // posted too, but only after the scheme fetch below was tried first. The warning count stays at
  // 1.
  EXPECT_EQ(after["posted"], json({"plugin:window|is_visible", "plugin:__SASH_CHANNEL__|fetch"}));
  // The command name is percent-encoded in the path: ':' becomes %3A and '|' becomes %7C.
  EXPECT_EQ(after["fetches"], json({"ipc://localhost/plugin%3A__SASH_CHANNEL__%7Cfetch"}));
  EXPECT_EQ(after["warnings"], 1);
}

// Each answer script runs in the page, and the harness records what the callback or error
// received, so the expected values show the data arrived unchanged.
TEST_F(PageRuntime, AnswersArriveAsData) {
  const auto expected = answers();
  const json& outcomes = step("answers");
  ASSERT_EQ(outcomes.size(), expected.size());
  // Stops before the last entry, whose expected value is a placeholder object.
  for (std::size_t i = 0; i + 1 < expected.size(); ++i) {
    EXPECT_EQ(outcomes[i], expected[i].expected) << i;
  }
  // Text after a JSON value never runs; the call fails instead.
  const json& injected = outcomes.back();
  // The text after the JSON value must not run; the harness reports a rejection instead.
  ASSERT_TRUE(injected.contains("error")) << injected.dump();
  // Only the start of the error text is fixed, so details after it may change.
  EXPECT_EQ(injected["error"].get<std::string>().rfind("the answer is not valid JSON", 0), 0U);
}

// An answer for a callback id the page never registered gives exactly one warning. The warning
// holds the id 12345 and mentions a reload.
TEST_F(PageRuntime, UnknownCallbackWarnsWithItsId) {
  const json& warnings = step("unknownCallback");
  ASSERT_EQ(warnings.size(), 1U);
  const std::string text = warnings[0];
  EXPECT_NE(text.find("12345"), std::string::npos) << text;
  EXPECT_NE(text.find("reloaded"), std::string::npos) << text;
}

// Each case names an element the harness pressed on. The page must send only the listed window
// commands, and it cancels the default action exactly when it sends one.
TEST_F(PageRuntime, DragRegionsFollowTheWalkRules) {
  const json& drag = step("drag");
  const json start = json::array({"plugin:window|start_dragging"});
  const json none = json::array();
  // Drag starts only where the drag region applies and the press lands on nothing interactive:
  // buttons, button roles, tabbable elements, editable elements, an element under a region that is
  // turned off, a right button or a triple click all send nothing. A double click sends
  // internal_toggle_maximize instead.
  const std::vector<std::pair<std::string, json>> cases = {
      {"region", start},
      {"inRegion", none},
      {"inDeep", start},
      {"button", none},
      {"roleButton", none},
      {"tabbable", none},
      {"untabbable", start},
      {"editable", none},
      {"notEditable", start},
      {"underOff", none},
      {"explicitTrue", start},
      {"doubleClick", json::array({"plugin:window|internal_toggle_maximize"})},
      {"tripleClick", none},
      {"rightButton", none},
      {"outside", none},
  };
  for (const auto& [name, commands] : cases) {
    EXPECT_EQ(drag[name]["commands"], commands) << name;
    // Prevention is tied to sending a command, so a case that sends nothing must also leave the
    // default action alone.
    EXPECT_EQ(drag[name]["prevented"], !commands.empty()) << name;
  }
  // The double-click-on-release rule is for macOS only.
  EXPECT_EQ(step("mouseupListeners"), 0);
}

// Printing goes through the normal command path with an empty payload, so the ACL refusal from the
// shell reaches the page as a rejection.
TEST_F(PageRuntime, PrintIsACommandCall) {
  const json& print = step("print");
  EXPECT_EQ(print["cmd"], "plugin:webview|print");
  EXPECT_EQ(print["payload"], json::object());
  EXPECT_EQ(print["outcome"],
            json({{"rejected", "Command plugin:webview|print not allowed by ACL"}}));
}

// Unregistering removes the handler but keeps its entry. Dispatch delivers the event name, a null
// payload and the listener id 5.
TEST_F(PageRuntime, EventListenersUnregisterAndDispatch) {
  EXPECT_EQ(step("unregister"),
            json({{"hadHandler", true}, {"hasHandler", false}, {"entryKept", true}}));
  EXPECT_EQ(step("dispatch"),
            json::array({{{"event", "sash://focus"}, {"payload", nullptr}, {"id", 5}}}));
}

// Calls made before the transport exists are held. Once it is ready they are sent oldest first,
// and a newer call waits behind older ones.
TEST_F(PageRuntime, CallsBeforeTheTransportWaitInOrder) {
  const json& queue = step("queue");
  EXPECT_EQ(queue["sentBeforeIpc"], 0);
  // A call made while older ones still wait does not overtake them.
  EXPECT_EQ(queue["sentRightAway"], json::array());
  EXPECT_EQ(queue["sent"], json({"first", "second", "third", "fourth"}));
}

}  // namespace
}  // namespace sash
