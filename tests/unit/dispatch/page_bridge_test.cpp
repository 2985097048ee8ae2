/*
 * Checks what the page bridge puts into each web view's plan. It verifies the init scripts against
 * bridge_init_scripts for the window's settings, the presence of the IPC message hook, the
 * registration order of module scripts, and that the "ipc" scheme handler is added after any
 * earlier handlers and only once. Each test builds a BridgeShell, optionally with windows or
 * earlier preparers, and inspects the recorded plan of a web view by label.
 */
#include "shell/page_bridge.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dispatch/bridge_shell.hpp"

namespace sash {
namespace {

using testing::BridgeShell;
using testing::FakePlatform;
using testing::test_window;

// Scheme names in plan order, so a test can compare both the order and any duplicates.
std::vector<std::string> schemes_of(const platform::WebViewPlan& plan) {
  std::vector<std::string> schemes;
  for (const auto& handler : plan.scheme_handlers) schemes.push_back(handler.scheme);
  return schemes;
}

// Preparer that appends a handler for the given scheme that does nothing. Placed in
// preparers_before, it stands in for handlers registered ahead of the bridge.
BridgeShell::Preparer add_scheme(std::string scheme) {
  return [scheme](Shell&, const WindowDefinition&, platform::WebViewPlan& plan) -> Result<void> {
    plan.scheme_handlers.push_back(
        {scheme, [](platform::SchemeRequest, platform::SchemeResponder) {}});
    return {};
  };
}

// Rebuilds the expected scripts from the same settings the bridge should use: the current invoke
// key, the window label for both labels, "linux", and the zoom flag. The test then requires
// identical sources in identical order. Every script must be limited to the main frame.
TEST(PageBridge, EveryWebViewGetsTheBridgeScriptsInOrderForItsLabels) {
  struct Case {
    const char* name;
    WindowDefinition window;
    bool zoom;
  };
  WindowDefinition zoomed = test_window("second");
  zoomed.zoom_hotkeys_enabled = true;
  const std::vector<Case> cases = {{"main window", test_window("main"), false},
                                   {"zoom hotkeys on", zoomed, true}};
  for (const Case& c : cases) {
    BridgeShell::Options options;
    options.windows = {c.window};
    BridgeShell bridge(options);
    ASSERT_TRUE(bridge.ok()) << c.name;
    bridge.run([&](Shell& shell, FakePlatform&) {
      auto* view = bridge.webview(c.window.label);
      ASSERT_NE(view, nullptr) << c.name;
      const auto& scripts = view->plan().init_scripts;

      BridgeScriptSettings want_settings;
      want_settings.invoke_key = shell.manager().invoke_key();
      want_settings.window_label = c.window.label;
      want_settings.webview_label = c.window.label;
      want_settings.os_name = "linux";
      want_settings.zoom_hotkeys_enabled = c.zoom;
      want_settings.module_scripts = builtin_module_scripts("linux");
      const std::vector<InitScript> want = bridge_init_scripts(want_settings);

      ASSERT_EQ(scripts.size(), want.size()) << c.name;
      // Turning on zoom hotkeys adds exactly one script: 10 instead of 9.
      EXPECT_EQ(scripts.size(), c.zoom ? 10U : 9U) << c.name;
      for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(scripts[i].source, want[i].source) << c.name << " script " << i;
        EXPECT_TRUE(scripts[i].main_frame_only) << c.name << " script " << i;
      }
      // The invoke script is the one rendered when the builder was made.
      EXPECT_EQ(scripts[2].source, shell.manager().invoke_script()) << c.name;
      // The script at index 3 must carry the label as a quoted string, which ties it to this web
      // view.
      EXPECT_NE(scripts[3].source.find("\"" + c.window.label + "\""), std::string::npos) << c.name;
      EXPECT_TRUE(static_cast<bool>(view->plan().hooks.on_ipc_message)) << c.name;
    });
  }
}

// bridge_settings_for is used outside run. The module scripts must come in the order path, event,
// window, webview.
TEST(PageBridge, TheModuleScriptsFollowTheRegistrationOrder) {
  BridgeShell bridge;
  ASSERT_TRUE(bridge.ok());
  const BridgeScriptSettings settings =
      bridge_settings_for(bridge.shell(), test_window("main"), "main");
  std::vector<std::string> modules;
  for (const auto& script : settings.module_scripts) modules.push_back(script.module);
  EXPECT_EQ(modules, (std::vector<std::string>{"path", "event", "window", "webview"}));
}

// The "ipc" handler must come last. When one is already registered, the plan still holds a single
// "ipc" entry after "sash".
TEST(PageBridge, TheIpcSchemeComesAfterTheOthersAndOnlyOnce) {
  struct Case {
    const char* name;
    std::vector<BridgeShell::Preparer> before;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"alone", {}, {"ipc"}},
      {"after the content scheme", {add_scheme("sash")}, {"sash", "ipc"}},
      {"an ipc handler already there", {add_scheme("sash"), add_scheme("ipc")}, {"sash", "ipc"}},
  };
  for (const Case& c : cases) {
    BridgeShell::Options options;
    options.preparers_before = c.before;
    BridgeShell bridge(options);
    ASSERT_TRUE(bridge.ok()) << c.name;
    bridge.run([&](Shell&, FakePlatform&) {
      auto* view = bridge.webview("main");
      ASSERT_NE(view, nullptr) << c.name;
      EXPECT_EQ(schemes_of(view->plan()), c.want) << c.name;
    });
  }
}

}  // namespace
}  // namespace sash
