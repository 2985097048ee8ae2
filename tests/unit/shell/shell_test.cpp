/*
 * Tests ShellBuilder, Shell, Manager and CommandModule end to end on a FakePlatform. build hands
 * ShellBuilder::build a platform factory and keeps a raw pointer to the FakePlatform it creates.
 * Tests use that pointer to script the event loop through its body callback and to inspect what
 * was created. The tests cover what a build registers, the order of window creation and setup when
 * run starts, how failures end start-up, the release order of resources on exit, and menu event
 * delivery.
 */
#include "shell/shell.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/fatal.hpp"
#include "context/app_context.hpp"
#include "context/content_table.hpp"
#include "webview/channel.hpp"
#include "webview/page_scripts.hpp"
#include "window_host/fake_platform.hpp"

namespace sash {
namespace {

using testing::FakePlatform;

// Starts from the generated context and replaces only its window list.
AppContext context_with(std::vector<WindowDefinition> windows) {
  AppContext context = make_generated_context(ContentTable(builtin_content_data()));
  context.config.app.windows = std::move(windows);
  return context;
}

// Every window points at the same external https address; create false marks a definition that
// setup must skip.
WindowDefinition window(std::string label, bool create = true) {
  WindowDefinition d;
  d.label = std::move(label);
  d.create = create;
  d.url = classify_window_url("https://example.com/");
  return d;
}

// Builds a shell on a platform double that the test keeps a pointer to.
struct Built {
  // Points into the platform that built.shell owns, so it is usable only while shell lives, and
  // stays null if the factory never ran.
  FakePlatform* platform = nullptr;
  std::unique_ptr<Shell> shell;
};

Built build(ShellBuilder& builder, AppContext context) {
  Built built;
  // The factory runs during build and records the platform pointer into built before ownership
  // moves into the shell.
  auto shell = builder.build(std::move(context), [&built](const AppContext&) {
    auto platform = std::make_unique<FakePlatform>();
    built.platform = platform.get();
    return Result<std::unique_ptr<platform::Platform>>(std::move(platform));
  });
  // A failed build marks the test failed but returns with shell null, so each caller asserts on
  // built.shell before use.
  EXPECT_TRUE(shell.ok()) << (shell.ok() ? "" : shell.error());
  if (shell.ok()) built.shell = std::move(shell).value();
  return built;
}

ShellBuilder new_builder() {
  // Each create draws a fresh invoke key, which is why two builders below differ.
  auto builder = ShellBuilder::create();
  EXPECT_TRUE(builder.ok());
  return std::move(builder).value();
}

TEST(ShellBuilder, DrawsAnInvokeKeyAndRendersItsScript) {
  ShellBuilder builder = new_builder();
  // Twenty characters is the Z85 form of the sixteen key bytes.
  EXPECT_EQ(builder.invoke_key().size(), 20U);
  // Rendered for this builder's key (the key's "<", ">" and "&" are escaped in the script).
  EXPECT_EQ(builder.invoke_script(), invoke_init_script(builder.invoke_key(), "linux"));
  // The rendered script must contain no unreplaced "__TEMPLATE_" placeholder.
  EXPECT_EQ(builder.invoke_script().find("__TEMPLATE_"), std::string::npos);
  ShellBuilder other = new_builder();
  EXPECT_NE(other.invoke_key(), builder.invoke_key());
  EXPECT_NE(other.invoke_script(), builder.invoke_script());
  // The default menu is enabled unless switched off.
  EXPECT_TRUE(builder.default_menu_enabled());
}

TEST(ShellBuilder, RegistersTheBuiltInModulesInOrderThenTheChannelModule) {
  ShellBuilder builder = new_builder();
  Built built = build(builder, context_with({window("main")}));
  ASSERT_TRUE(built.shell);
  // Built-in modules register in this fixed order, with the channel module last. "fetch" belongs
  // only to the channel module, and no "tray" module is registered.
  const std::vector<std::string> want = {"path",      "event", "window", "webview",         "app",
                                         "resources", "image", "menu",   "__SASH_CHANNEL__"};
  EXPECT_EQ(built.shell->manager().module_names(), want);
  Module* channel = built.shell->manager().find_module("__SASH_CHANNEL__");
  ASSERT_NE(channel, nullptr);
  EXPECT_TRUE(channel->has_command("fetch"));
  Module* window_module = built.shell->manager().find_module("window");
  ASSERT_NE(window_module, nullptr);
  EXPECT_TRUE(window_module->has_command("close"));
  EXPECT_FALSE(window_module->has_command("fetch"));
  EXPECT_EQ(built.shell->manager().find_module("tray"), nullptr);
}

TEST(ShellBuilder, RegistersTheSharedState) {
  ShellBuilder builder = new_builder();
  Built built = build(builder, context_with({}));
  ASSERT_TRUE(built.shell);
  const StateRegistry& state = built.shell->manager().state();
  auto environment = state.get<ProcessEnvironment>();
  ASSERT_NE(environment, nullptr);
  ASSERT_FALSE(environment->args.empty());
  EXPECT_NE(state.get<Scopes>(), nullptr);
  EXPECT_NE(state.get<ChannelDataQueue>(), nullptr);
  // Exactly three entries: the process environment, the scopes and the channel data queue.
  EXPECT_EQ(state.size(), 3U);
}

TEST(ShellBuilder, ModulesAreInitialisedWithTheirSettingsEntry) {
  ShellBuilder builder = new_builder();
  AppContext context = context_with({});
  // Settings are keyed by module name. A module with no entry, such as "path" below, receives JSON
  // null.
  context.config.module_settings["window"] = nlohmann::json{{"a", 1}};
  Built built = build(builder, std::move(context));
  ASSERT_TRUE(built.shell);
  auto* window_module = dynamic_cast<CommandModule*>(built.shell->manager().find_module("window"));
  ASSERT_NE(window_module, nullptr);
  EXPECT_EQ(window_module->settings(), (nlohmann::json{{"a", 1}}));
  auto* path_module = dynamic_cast<CommandModule*>(built.shell->manager().find_module("path"));
  ASSERT_NE(path_module, nullptr);
  EXPECT_TRUE(path_module->settings().is_null());
}

// A module that records its initialisation and may refuse it.
class RecordingModule final : public CommandModule {
 public:
  // The name and an empty command list go to CommandModule. log is not owned and must outlive the
  // module.
  RecordingModule(std::string name, bool fail, std::vector<std::string>* log)
      : CommandModule(std::move(name), {}), fail_(fail), log_(log) {}
  // The name is logged before deciding, so a module that refuses still appears in the log.
  Result<void> init(Shell& shell, const nlohmann::json& settings) override {
    log_->push_back(std::string(name()));
    if (fail_) return Error{"refused"};
    return CommandModule::init(shell, settings);
  }

 private:
  bool fail_;
  std::vector<std::string>* log_;
};

TEST(ShellBuilder, TheFirstModuleThatFailsToInitialiseStopsTheBuild) {
  std::vector<std::string> log;
  ShellBuilder builder = new_builder();
  // Initialisation stops at the first refusal. "late" is never initialised, and the build error
  // names the module and wraps its text.
  builder.add_module_extension([&](Shell& shell) -> Result<void> {
    auto first =
        shell.manager().register_module(std::make_unique<RecordingModule>("ok", false, &log));
    if (!first) return first;
    auto second =
        shell.manager().register_module(std::make_unique<RecordingModule>("bad", true, &log));
    if (!second) return second;
    return shell.manager().register_module(std::make_unique<RecordingModule>("late", false, &log));
  });
  auto shell = builder.build(context_with({}), [](const AppContext&) {
    return Result<std::unique_ptr<platform::Platform>>(std::make_unique<FakePlatform>());
  });
  ASSERT_FALSE(shell.ok());
  EXPECT_EQ(shell.error(), "failed to initialize plugin `bad`: refused");
  EXPECT_EQ(log, (std::vector<std::string>{"ok", "bad"}));
}

TEST(ShellBuilder, AFailingBuildStepFailsTheBuild) {
  ShellBuilder builder = new_builder();
  // An error from a module extension is returned from build unchanged.
  builder.add_module_extension([](Shell&) -> Result<void> { return Error{"no such thing"}; });
  auto shell = builder.build(context_with({}), [](const AppContext&) {
    return Result<std::unique_ptr<platform::Platform>>(std::make_unique<FakePlatform>());
  });
  ASSERT_FALSE(shell.ok());
  EXPECT_EQ(shell.error(), "no such thing");

  ShellBuilder other = new_builder();
  auto no_loop = other.build(context_with({}), [](const AppContext&) {
    auto platform = std::make_unique<FakePlatform>();
    // A platform not on the main thread makes build fail with a message mentioning the main
    // thread.
    platform->main_thread = false;
    return Result<std::unique_ptr<platform::Platform>>(std::move(platform));
  });
  ASSERT_FALSE(no_loop.ok());
  EXPECT_NE(no_loop.error().find("main thread"), std::string::npos);
}

TEST(ShellBuilder, ChoosesTheMenuBuilder) {
  struct Case {
    const char* name;
    bool default_flag;
    bool app_menu;
    const char* want;  // which builder ran, "" for none
  };
  // A menu given with menu() always wins, even when the default is switched off. The default
  // builder runs only when enabled and no application menu is given. The installer runs exactly
  // once when a builder ran, and never otherwise.
  const std::vector<Case> cases = {
      {"default menu", true, false, "default"},
      {"default menu switched off", false, false, ""},
      {"the application's own menu wins", true, true, "app"},
      {"own menu without the default", false, true, "app"},
  };
  for (const auto& c : cases) {
    std::string ran;
    int installed = 0;
    ShellBuilder builder = new_builder();
    builder.enable_default_menu(c.default_flag);
    builder.default_menu_builder([&](Shell&) -> Result<MenuPtr> {
      ran += "default";
      return MenuPtr{};
    });
    builder.menu_installer([&](Shell& shell, const MenuPtr&) -> Result<void> {
      // No window may exist yet when the menu is installed.
      EXPECT_TRUE(shell.host().window_labels().empty()) << "the menu bar comes before windows";
      ++installed;
      return {};
    });
    if (c.app_menu) {
      builder.menu([&](Shell&) -> Result<MenuPtr> {
        ran += "app";
        return MenuPtr{};
      });
    }
    Built built = build(builder, context_with({window("main")}));
    ASSERT_TRUE(built.shell) << c.name;
    EXPECT_EQ(ran, c.want) << c.name;
    EXPECT_EQ(installed, std::string(c.want).empty() ? 0 : 1) << c.name;
  }
}

TEST(ShellSetup, CreatesTheWindowsToCreateInOrderThenCallsTheHookOnce) {
  std::vector<std::string> trace;
  ShellBuilder builder = new_builder();
  builder.setup([&](Shell& shell) -> Result<void> {
    trace.push_back("hook with " + std::to_string(shell.host().window_labels().size()) +
                    " windows");
    return {};
  });
  // Preparers run in the order added, each seeing the plan the previous one filled; only the first
  // writes to the trace.
  builder.add_webview_preparer(
      [&](Shell&, const WindowDefinition& d, platform::WebViewPlan& plan) -> Result<void> {
        trace.push_back("prepare " + d.label);
        plan.init_scripts.push_back({"first", true});
        return {};
      });
  builder.add_webview_preparer(
      [&](Shell&, const WindowDefinition&, platform::WebViewPlan& plan) -> Result<void> {
        plan.init_scripts.push_back({"second", true});
        return {};
      });
  builder.add_window_created_hook(
      [&](Shell&, const std::string& label) { trace.push_back("created " + label); });
  // "skipped" has create false, so only "a" and "b" are created.
  Built built = build(builder, context_with({window("a"), window("skipped", false), window("b")}));
  ASSERT_TRUE(built.shell);
  // The fake event loop runs this body after setup; exit(0) ends the loop and makes run return 0.
  built.platform->body = [&](FakePlatform&) {
    trace.push_back("running");
    built.shell->host().exit(0);
  };
  std::vector<std::string> callback_events;
  const int code = built.shell->run([&](Shell& shell, RunEvent& event) {
    if (std::holds_alternative<ReadyEvent>(event)) {
      trace.push_back("ready passed on, setup done: " +
                      std::string(shell.is_setup_done() ? "yes" : "no"));
    }
  });
  EXPECT_EQ(code, 0);
  // Each window is prepared and then reported created before the next one starts. The setup hook
  // runs once after all windows exist. The ReadyEvent reaches the callback with setup already
  // marked done, and only then does the loop body run.
  const std::vector<std::string> want = {
      "prepare a", "created a",           "prepare b",
      "created b", "hook with 2 windows", "ready passed on, setup done: yes",
      "running"};
  EXPECT_EQ(trace, want);
  EXPECT_EQ(built.platform->created_webviews, (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(built.platform->created_windows.size(), 2U);
  // 4096 RGBA bytes are 1024 pixels at four bytes each.
  EXPECT_EQ(built.platform->created_windows[0].icon.rgba.size(), 4096U);
  EXPECT_EQ(built.shell->manager().window_labels(), (std::vector<std::string>{"a", "b"}));
}

TEST(ShellSetup, TheWebViewCarriesTheDefinitionsAddressAndSettings) {
  ShellBuilder builder = new_builder();
  WindowDefinition d = window("main");
  d.user_agent = "agent/1";
  d.incognito = true;
  d.url = classify_window_url("index.html");
  Built built = build(builder, context_with({d}));
  ASSERT_TRUE(built.shell);
  auto plan = built.shell->webview_plan(d);
  ASSERT_TRUE(plan.ok()) << plan.error();
  EXPECT_EQ(plan->label, "main");
  EXPECT_EQ(plan->url, "sash://localhost/index.html");
  EXPECT_EQ(plan->settings.user_agent, "agent/1");
  EXPECT_TRUE(plan->settings.incognito);
}

TEST(ShellSetup, AFailureEndsStartUpWithTheSetupReport) {
  struct Case {
    const char* name;
    bool fail_webview;
    bool fail_hook;
    const char* message;
  };
  // A setup failure throws FatalError whose text is "Failed to setup app: " followed by the cause.
  // A web view failure happens before the setup hook, which then never runs.
  const std::vector<Case> cases = {
      {"web view", true, false, "Failed to setup app: webview refused"},
      {"setup hook", false, true, "Failed to setup app: hook refused"},
  };
  for (const auto& c : cases) {
    int hook_calls = 0;
    ShellBuilder builder = new_builder();
    builder.setup([&](Shell&) -> Result<void> {
      ++hook_calls;
      if (c.fail_hook) return Error{"hook refused"};
      return {};
    });
    Built built = build(builder, context_with({window("main")}));
    ASSERT_TRUE(built.shell);
    built.platform->fail_webview = c.fail_webview;
    std::vector<std::string> seen;
    // run must not return here: the FatalError escapes it, and no ExitEvent reaches the callback.
    try {
      built.shell->run([&](Shell&, RunEvent& event) {
        if (std::holds_alternative<ExitEvent>(event)) seen.push_back("exit");
      });
      ADD_FAILURE() << c.name << ": run returned";
    } catch (const FatalError& error) {
      EXPECT_EQ(std::string(error.what()), c.message) << c.name;
    }
    EXPECT_TRUE(seen.empty()) << c.name << ": no exit event after a fatal error";
    EXPECT_EQ(hook_calls, c.fail_webview ? 0 : 1) << c.name;
  }
}

// Records its release in a shared log.
struct Tracked {
  // Not owned; it must outlive every Tracked, including those freed when the shell ends.
  std::vector<std::string>* log;
  std::string name;
  // Appends the name when the last shared_ptr releases the object, so the log shows release order.
  ~Tracked() { log->push_back(name); }
};

TEST(ShellExit, ResourcesAreReleasedAfterTheCallbackAppFirstThenWindowsThenWebViews) {
  std::vector<std::string> log;
  ShellBuilder builder = new_builder();
  Built built = build(builder, context_with({window("main")}));
  ASSERT_TRUE(built.shell);
  Manager& manager = built.shell->manager();
  // Added in the opposite order to the release order.
  manager.webview_resources("main").add(std::make_shared<Tracked>(&log, "webview"));
  manager.window_resources("main").add(std::make_shared<Tracked>(&log, "window"));
  manager.app_resources().add(std::make_shared<Tracked>(&log, "app"));
  built.platform->body = [&](FakePlatform& p) {
    p.fact(100, platform::CloseAskedFact{});  // the only window: the loop ends
  };
  // The callback sees ExitEvent first. Then app resources go, then window, then web view, and the
  // window list is empty afterwards.
  const int code = built.shell->run([&](Shell&, RunEvent& event) {
    if (std::holds_alternative<ExitEvent>(event)) log.push_back("callback");
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"callback", "app", "window", "webview"}));
  EXPECT_TRUE(manager.window_labels().empty());
}

TEST(ShellMenu, MenuEventsReachListenersThenTheCallback) {
  ShellBuilder builder = new_builder();
  Built built = build(builder, context_with({}));
  ASSERT_TRUE(built.shell);
  std::vector<std::string> order;
  built.shell->manager().menu_listeners().listen(
      [&](const MenuEvent& event) { order.push_back("listener " + event.id); });
  // forward_menu_event only queues the event, and flush delivers it: listeners first, then the run
  // callback.
  built.platform->body = [&](FakePlatform& p) {
    built.shell->forward_menu_event("9");
    EXPECT_TRUE(order.empty()) << "menu events arrive on a later pass";
    p.flush();
    built.shell->host().exit(0);
  };
  built.shell->run([&](Shell&, RunEvent& event) {
    if (const auto* menu = std::get_if<MenuRunEvent>(&event))
      order.push_back("callback " + menu->id);
  });
  EXPECT_EQ(order, (std::vector<std::string>{"listener 9", "callback 9"}));
}

TEST(Manager, RefusesASecondModuleOfTheSameName) {
  // A Manager built directly takes the context, an invoke key and an invoke script; no platform is
  // needed to register modules.
  Manager manager(context_with({}), "key", "script");
  ASSERT_TRUE(
      manager.register_module(std::make_unique<CommandModule>("x", std::vector<std::string>{}))
          .ok());
  auto again =
      manager.register_module(std::make_unique<CommandModule>("x", std::vector<std::string>{}));
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "a module named `x` is already registered");
}

TEST(CommandModule, AListedCommandWithoutHandlerAnswersAsUnknown) {
  CommandModule module("window", {"title"});
  // set_handler refuses a command that is not in the module's command list.
  EXPECT_FALSE(module.set_handler("nope", [](Shell&, ModuleCall&) {}).ok());
  std::optional<CommandResponse> answer;
  ModuleCall call;
  call.command = "title";
  call.respond = [&](CommandResponse response) { answer = std::move(response); };
  // handle needs a Shell, so a full build is made even though the module is not registered in it.
  ShellBuilder builder = new_builder();
  Built built = build(builder, context_with({}));
  ASSERT_TRUE(built.shell);
  // A listed command with no handler still answers through respond, with a ResponseError, rather
  // than leaving the call unanswered.
  module.handle(*built.shell, std::move(call));
  ASSERT_TRUE(answer.has_value());
  ASSERT_TRUE(std::holds_alternative<ResponseError>(*answer));
  EXPECT_EQ(std::get<ResponseError>(*answer).value, "Command title not found");
}

}  // namespace
}  // namespace sash
