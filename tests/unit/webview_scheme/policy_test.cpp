/*
 * Unit tests for the pure decision functions behind a web view, so no real web view is needed.
 * They cover navigation and response verdicts, new windows, script dialogs, media capture and the
 * file chooser. They also cover coordinate truncation, the script built for extra mouse buttons,
 * zoom clamping, scripts held until a first commit, and turning a window definition into view
 * settings. Navigation hooks are stubs from HookLog that record their name when called, so a test
 * can check both the verdict and which hooks ran, in what order. One mouse test can run the
 * generated script under node through a harness and read back a JSON report.
 */
#include "webview/policy.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/url.hpp"

namespace sash {
namespace {

// ---- Navigation ----

struct HookLog {
  // Names are appended in call order by every hook made from this log, so hooks from one log share
  // a single record.
  std::vector<std::string> calls;
  // The returned hook captures this log by pointer, so the log must outlive it. It ignores the
  // URL, records its name and returns the fixed answer.
  NavigationHook hook(std::string name, bool answer) {
    return [this, name = std::move(name), answer](const Url&) {
      calls.push_back(name);
      return answer;
    };
  }
};

// A true download flag gives kCancel while the log stays empty, so the download check comes before
// the own hook is consulted.
TEST(Navigation, DownloadsAreCancelledBeforeAnyHook) {
  HookLog log;
  const NavigationHook own = log.hook("own", true);
  EXPECT_EQ(decide_navigation("https://a.example/file.zip", true, &own, {}),
            NavigationDecision::kCancel);
  EXPECT_TRUE(log.calls.empty());
}

// The unparsable URL is allowed, and the own hook is never asked even though it would answer no.
TEST(Navigation, UnparsableUrlIsAllowedWithoutAsking) {
  HookLog log;
  const NavigationHook own = log.hook("own", false);
  EXPECT_EQ(decide_navigation("::not a url::", false, &own, {}), NavigationDecision::kAllow);
  EXPECT_TRUE(log.calls.empty());
}

// With a null own hook and an empty plug-in list, even a non-http scheme such as mailto is
// allowed.
TEST(Navigation, NoHooksAllowsAnySite) {
  EXPECT_EQ(decide_navigation("https://anywhere.example/", false, nullptr, {}),
            NavigationDecision::kAllow);
  EXPECT_EQ(decide_navigation("mailto:someone@example.com", false, nullptr, {}),
            NavigationDecision::kAllow);
}

// One row of the hook-chain table: whether the own hook is passed, each hook's answer, the
// expected verdict and the exact names expected in the log.
struct ChainCase {
  const char* what;
  bool own_present;
  bool own_answer;
  std::vector<bool> plugin_answers;
  NavigationDecision expected;
  std::vector<std::string> expected_calls;
};

class Chains : public ::testing::TestWithParam<ChainCase> {};

// Plug-in hooks are named plugin0, plugin1 and so on by index, so the expected call list shows how
// far the chain ran. The own hook is always built but passed only when own_present is set.
TEST_P(Chains, FirstNoCancelsInOrder) {
  const ChainCase& c = GetParam();
  HookLog log;
  const NavigationHook own = log.hook("own", c.own_answer);
  std::vector<NavigationHook> plugins;
  for (std::size_t i = 0; i < c.plugin_answers.size(); ++i) {
    plugins.push_back(log.hook("plugin" + std::to_string(i), c.plugin_answers[i]));
  }
  EXPECT_EQ(decide_navigation("https://kwondorit.brontile.com/next", false,
                              c.own_present ? &own : nullptr, plugins),
            c.expected)
      << c.what;
  EXPECT_EQ(log.calls, c.expected_calls) << c.what;
}

// Case three traces the stop: plugin0 says yes and plugin1 says no, so plugin2 never appears in
// the log and the verdict is kCancel. Case four shows that own_answer has no effect when
// own_present is false.
INSTANTIATE_TEST_SUITE_P(Hooks, Chains,
                         ::testing::Values(ChainCase{"all yes",
                                                     true,
                                                     true,
                                                     {true, true},
                                                     NavigationDecision::kAllow,
                                                     {"own", "plugin0", "plugin1"}},
                                           ChainCase{"own no stops the chain",
                                                     true,
                                                     false,
                                                     {true},
                                                     NavigationDecision::kCancel,
                                                     {"own"}},
                                           ChainCase{"second plug-in says no",
                                                     false,
                                                     true,
                                                     {true, false, true},
                                                     NavigationDecision::kCancel,
                                                     {"plugin0", "plugin1"}},
                                           ChainCase{"plug-ins only, all yes",
                                                     false,
                                                     true,
                                                     {true},
                                                     NavigationDecision::kAllow,
                                                     {"plugin0"}}));

// decide_response gives kAllow for both values of its flag.
TEST(Navigation, UndisplayableResponsesAreNotBlocked) {
  EXPECT_EQ(decide_response(true), NavigationDecision::kAllow);
  EXPECT_EQ(decide_response(false), NavigationDecision::kAllow);
}

// ---- New windows, dialogs, capture, file choosing ----

TEST(NewWindow, RefusedWithoutHandler) {
  EXPECT_EQ(decide_new_window("https://popup.example/", nullptr), NewWindowDecision::kRefuse);
  // A default-constructed hook holds no callable and counts as having no handler, so the window is
  // refused rather than an empty function being called.
  const NewWindowHook empty;
  EXPECT_EQ(decide_new_window("https://popup.example/", &empty), NewWindowDecision::kRefuse);
  // When a handler is present, its boolean answer alone picks kAllow or kRefuse.
  const NewWindowHook allow_same = [](std::string_view url) {
    return url.starts_with("https://kwondorit.brontile.com/");
  };
  EXPECT_EQ(decide_new_window("https://kwondorit.brontile.com/x", &allow_same),
            NewWindowDecision::kAllow);
  EXPECT_EQ(decide_new_window("https://popup.example/", &allow_same), NewWindowDecision::kRefuse);
}

// Every dialog is answered without being shown. Confirm and prompt are declined with no text, and
// alert gets {false, {}}. Only before-unload is confirmed, so leaving the page is not held up.
TEST(ScriptDialogs, NoneIsShown) {
  EXPECT_FALSE(answer_script_dialog(ScriptDialogKind::kConfirm).confirmed);
  EXPECT_EQ(answer_script_dialog(ScriptDialogKind::kPrompt).text, std::nullopt);
  EXPECT_FALSE(answer_script_dialog(ScriptDialogKind::kPrompt).confirmed);
  EXPECT_EQ(answer_script_dialog(ScriptDialogKind::kAlert), (ScriptDialogAnswer{false, {}}));
  EXPECT_TRUE(answer_script_dialog(ScriptDialogKind::kBeforeUnload).confirmed);
}

// request and window are origin strings; expected is the verdict for capture asked by request
// inside a window of that origin.
struct CaptureCase {
  std::string_view request;
  std::string_view window;
  PermissionDecision expected;
};

class Capture : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(Capture, OwnOriginOnly) {
  EXPECT_EQ(decide_media_capture(GetParam().request, GetParam().window), GetParam().expected)
      << GetParam().request << " vs " << GetParam().window;
}

// Capture is granted only on an exact match of scheme, host and port. A different port, http
// instead of https, the opaque "null" origin and empty strings all fall back to kAskDefault, even
// when both sides are equal.
INSTANTIATE_TEST_SUITE_P(
    Origins, Capture,
    ::testing::Values(CaptureCase{"https://kwondorit.brontile.com",
                                  "https://kwondorit.brontile.com", PermissionDecision::kGrant},
                      CaptureCase{"https://evil.example", "https://kwondorit.brontile.com",
                                  PermissionDecision::kAskDefault},
                      CaptureCase{"https://kwondorit.brontile.com:8443",
                                  "https://kwondorit.brontile.com",
                                  PermissionDecision::kAskDefault},
                      CaptureCase{"http://kwondorit.brontile.com", "https://kwondorit.brontile.com",
                                  PermissionDecision::kAskDefault},
                      CaptureCase{"null", "null", PermissionDecision::kAskDefault},
                      CaptureCase{"", "", PermissionDecision::kAskDefault}));

// Checks all four combinations of the two flags: the page's choices pass through, while file
// choosing and application-modal stay on.
TEST(FileChooser, FollowsThePage) {
  for (const bool multiple : {false, true}) {
    for (const bool directories : {false, true}) {
      const FileChooserOptions options = file_chooser_options(multiple, directories);
      EXPECT_TRUE(options.choose_files);
      EXPECT_TRUE(options.application_modal);
      EXPECT_EQ(options.multiple, multiple);
      EXPECT_EQ(options.directories, directories);
    }
  }
}

// whole_points truncates toward zero, so 12.9 gives 12 and -3.7 gives -3. NaN and infinity map to
// 0, and a huge finite value only needs a positive result.
TEST(Positions, CutTowardZero) {
  EXPECT_EQ(whole_points(12.9), 12);
  EXPECT_EQ(whole_points(-3.7), -3);
  EXPECT_EQ(whole_points(0.0), 0);
  EXPECT_EQ(whole_points(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(whole_points(std::numeric_limits<double>::infinity()), 0);
  EXPECT_GT(whole_points(1e300), 0);
}

// ---- Extra mouse buttons ----

TEST(ExtraMouseButtons, OnlyButtonsThreeAndFour) {
  // Buttons 0, 1 and 2 and the out-of-range values 5 and -1 get no script; only 3 and 4 do.
  for (const int button : {0, 1, 2, 5, -1}) {
    ExtraMouseButtonEvent event;
    event.button = button;
    EXPECT_EQ(extra_mouse_button_script(event), std::nullopt) << button;
  }
  ExtraMouseButtonEvent event;
  event.button = 4;
  EXPECT_NE(extra_mouse_button_script(event), std::nullopt);
}

// Trace: x 12.8 and y 34.2 truncate to 12 and 34, so screenX is 100 + 12 = 112 and screenY is 200
// + 34 = 234. A release of button 3 must contain history.back() and no history.forward().
TEST(ExtraMouseButtons, ScriptCarriesTheFields) {
  ExtraMouseButtonEvent event;
  event.button = 3;
  event.buttons = 8;
  event.x = 12.8;
  event.y = 34.2;
  event.window_screen_x = 100;
  event.window_screen_y = 200;
  event.click_count = 2;
  event.modifiers.meta = true;
  event.is_up = true;
  const std::optional<std::string> script = extra_mouse_button_script(event);
  ASSERT_TRUE(script);
  for (const char* part :
       {"\"mouseup\"", "x = 12, y = 34", "button: 3", "buttons: 8", "screenX: 112", "screenY: 234",
        "detail: 2", "metaKey: true", "ctrlKey: false", "history.back()"}) {
    EXPECT_NE(script->find(part), std::string::npos) << part << "\n" << *script;
  }
  EXPECT_EQ(script->find("history.forward()"), std::string::npos);

  // Pressing button 4 yields a mousedown with no history call; only a release steps history.
  event.button = 4;
  event.is_up = false;
  const std::optional<std::string> down = extra_mouse_button_script(event);
  ASSERT_TRUE(down);
  EXPECT_NE(down->find("\"mousedown\""), std::string::npos);
  EXPECT_EQ(down->find("history."), std::string::npos) << "a press never steps history";
}

#ifdef SASH_TEST_NODE
// Writes the script to a per-process temp file and runs node with the harness, the file and
// "cancel" or "keep". It collects all stdout, deletes the file and parses without exceptions, so a
// failed run yields a value that is not an object.
nlohmann::json run_in_fake_page(const std::string& script, bool cancel) {
  const auto path =
      std::filesystem::temp_directory_path() / ("sash_mouse_" + std::to_string(::getpid()) + ".js");
  {
    std::ofstream out(path, std::ios::binary);
    out << script;
  }
  const std::string command = std::string(SASH_TEST_NODE) + " " + SASH_TEST_MOUSE_HARNESS + " " +
                              path.string() + (cancel ? " cancel" : " keep");
  std::string output;
  // If popen fails, output stays empty and the parse below returns a non-object, which the
  // callers' ASSERTs catch.
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    ::pclose(pipe);
  }
  std::filesystem::remove(path);
  return nlohmann::json::parse(output, nullptr, false);
}
#endif

// When SASH_TEST_NODE is not defined at build time, the test is skipped instead of failing.
TEST(ExtraMouseButtons, DispatchesAndStepsHistoryInAPage) {
#ifndef SASH_TEST_NODE
  GTEST_SKIP() << "node is not installed";
#else
  ExtraMouseButtonEvent event;
  event.button = 4;
  event.buttons = 16;
  event.x = 40.6;
  event.y = 7.1;
  event.window_screen_x = 300;
  event.window_screen_y = 50;
  event.click_count = 1;
  // Two of the four modifiers are set; the expected fields below show them arriving as ctrlKey and
  // shiftKey.
  event.modifiers = {true, false, true, false};
  event.is_up = true;
  const std::optional<std::string> script = extra_mouse_button_script(event);
  ASSERT_TRUE(script);

  const nlohmann::json seen = run_in_fake_page(*script, false);
  ASSERT_TRUE(seen.is_object()) << "the script did not run:\n" << *script;
  EXPECT_EQ(seen["type"], "mouseup");
  EXPECT_EQ(seen["point"], nlohmann::json::array({40, 7}));
  EXPECT_TRUE(seen["viewIsWindow"].get<bool>());
  // Traced numbers: 40.6 and 7.1 truncate to 40 and 7 for every x, y, client, layer and page
  // coordinate. Screen coordinates add the window origin: 300 + 40 = 340 and 50 + 7 = 57.
  const nlohmann::json expected_fields = {
      {"button", 4},      {"buttons", 16},         {"x", 40},
      {"y", 7},           {"clientX", 40},         {"clientY", 7},
      {"layerX", 40},     {"layerY", 7},           {"pageX", 40},
      {"pageY", 7},       {"screenX", 340},        {"screenY", 57},
      {"detail", 1},      {"bubbles", true},       {"cancelable", true},
      {"composed", true}, {"cancelBubble", false}, {"ctrlKey", true},
      {"metaKey", false}, {"shiftKey", true},      {"altKey", false}};
  for (const auto& [key, value] : expected_fields.items()) {
    EXPECT_EQ(seen[key], value) << key;
  }
  // Releasing button 4 with the event kept steps history forward exactly once.
  EXPECT_EQ(seen["history"], nlohmann::json::array({"forward"}));

  // When the harness cancels the dispatched event, history is left untouched.
  const nlohmann::json cancelled = run_in_fake_page(*script, true);
  ASSERT_TRUE(cancelled.is_object());
  EXPECT_EQ(cancelled["history"], nlohmann::json::array()) << "a cancelled mouseup stays put";

  // The same release with button 3 steps back instead.
  event.button = 3;
  const nlohmann::json back = run_in_fake_page(*extra_mouse_button_script(event), false);
  EXPECT_EQ(back["history"], nlohmann::json::array({"back"}));
#endif
}

// ---- Zoom, pending scripts ----

TEST(Zoom, LevelStaysInRange) {
  // Values below and above the range clamp to the bounds, and an in-range 1.4 passes through. NaN
  // falls back to the default 1.0 rather than to a bound.
  EXPECT_DOUBLE_EQ(clamp_zoom(0.1), kZoomMin);
  EXPECT_DOUBLE_EQ(clamp_zoom(12.0), kZoomMax);
  EXPECT_DOUBLE_EQ(clamp_zoom(1.4), 1.4);
  EXPECT_DOUBLE_EQ(clamp_zoom(std::nan("")), kZoomDefault);
  EXPECT_DOUBLE_EQ(kZoomStep, 0.2);
  EXPECT_DOUBLE_EQ(kZoomDefault, 1.0);
}

// Before the first commit, submit holds each script and returns nothing. commit hands them out in
// submission order and empties the queue. After that, submit returns the script for immediate
// running, and later commits return an empty list.
TEST(PendingScripts, HeldUntilFirstCommitThenImmediate) {
  PendingScripts queue;
  EXPECT_EQ(queue.submit("a()"), std::nullopt);
  EXPECT_EQ(queue.submit("b()"), std::nullopt);
  EXPECT_EQ(queue.held(), 2u);
  EXPECT_FALSE(queue.committed());
  EXPECT_EQ(queue.commit(), (std::vector<std::string>{"a()", "b()"}));
  EXPECT_TRUE(queue.committed());
  EXPECT_EQ(queue.held(), 0u);
  EXPECT_EQ(queue.submit("c()"), std::optional<std::string>("c()"));
  EXPECT_TRUE(queue.commit().empty()) << "later commits hand out nothing again";
}

// ---- Settings ----

TEST(Settings, DefaultsOfAPlainDefinition) {
  // A default definition starts at the sash scheme index page, and inactive_scheduling stays unset
  // rather than being mapped.
  const WebViewSettings settings = webview_settings(WindowDefinition{});
  EXPECT_EQ(settings.start_address, "sash://localhost/index.html");
  EXPECT_TRUE(settings.visible);
  EXPECT_FALSE(settings.accept_first_mouse);
  EXPECT_FALSE(settings.incognito);
  EXPECT_TRUE(settings.autoplay);
  EXPECT_TRUE(settings.link_preview);
  EXPECT_TRUE(settings.drag_drop_handling);
  EXPECT_FALSE(settings.zoom_hotkeys);
  EXPECT_FALSE(settings.back_forward_gestures);
  EXPECT_FALSE(settings.developer_tools);
  EXPECT_TRUE(settings.picture_in_picture);
  EXPECT_TRUE(settings.tab_focuses_links);
  EXPECT_EQ(settings.inactive_scheduling, std::nullopt);
}

TEST(Settings, CopiedFromTheDefinition) {
  WindowDefinition definition;
  const auto hosted = parse_url("https://kwondorit.brontile.com/");
  ASSERT_TRUE(hosted);
  // An external URL's text becomes the start address. Most settings copy the definition under new
  // names, but devtools true still gives developer_tools false.
  definition.url = ExternalUrl{*hosted};
  definition.visible = false;
  definition.accept_first_mouse = true;
  definition.incognito = true;
  definition.user_agent = "Agent/1";
  definition.background_color = Color{1, 2, 3, 4};
  definition.background_throttling = BackgroundThrottling::Suspend;
  definition.javascript_disabled = true;
  definition.allow_link_preview = false;
  definition.drag_drop_enabled = false;
  definition.zoom_hotkeys_enabled = true;
  definition.devtools = true;
  // Only the first three bytes are given; the array initializer zero-fills the rest, and the whole
  // identifier must arrive unchanged.
  definition.data_store_identifier = std::array<std::uint8_t, 16>{1, 2, 3};
  const WebViewSettings settings = webview_settings(definition);
  EXPECT_EQ(settings.start_address, "https://kwondorit.brontile.com/");
  EXPECT_FALSE(settings.visible);
  EXPECT_TRUE(settings.accept_first_mouse);
  EXPECT_TRUE(settings.incognito);
  EXPECT_EQ(settings.user_agent, "Agent/1");
  EXPECT_EQ(settings.background_color, (Color{1, 2, 3, 4}));
  EXPECT_EQ(settings.inactive_scheduling, InactiveSchedulingPolicy::kSuspend);
  EXPECT_TRUE(settings.javascript_disabled);
  EXPECT_FALSE(settings.link_preview);
  EXPECT_FALSE(settings.drag_drop_handling);
  EXPECT_TRUE(settings.zoom_hotkeys);
  EXPECT_FALSE(settings.developer_tools) << "no inspector in this build";
  EXPECT_EQ(settings.data_store_identifier, definition.data_store_identifier);
}

// about:blank given as a custom-scheme URL yields no start address, so nothing is loaded.
TEST(Settings, AboutBlankLoadsNothing) {
  WindowDefinition definition;
  const auto blank = parse_url("about:blank");
  ASSERT_TRUE(blank);
  definition.url = CustomSchemeUrl{*blank};
  EXPECT_EQ(webview_settings(definition).start_address, std::nullopt);
}

// Each throttling value maps to exactly one scheduling policy, whereas a plain definition leaves
// the policy absent, as tested above.
TEST(Settings, ThrottlingMapsToSchedulingPolicy) {
  EXPECT_EQ(inactive_scheduling_policy(BackgroundThrottling::Disabled),
            InactiveSchedulingPolicy::kNone);
  EXPECT_EQ(inactive_scheduling_policy(BackgroundThrottling::Suspend),
            InactiveSchedulingPolicy::kSuspend);
  EXPECT_EQ(inactive_scheduling_policy(BackgroundThrottling::Throttle),
            InactiveSchedulingPolicy::kThrottle);
}

}  // namespace
}  // namespace sash
