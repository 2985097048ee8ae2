#pragma once
// A shell with the page bridge on a platform double: windows "main" (and optionally more) whose
// web views record the scripts evaluated in them, and a loop the test drives from inside.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "context/app_context.hpp"
#include "context/content_table.hpp"
#include "shell/dispatcher.hpp"
#include "shell/features.hpp"
#include "shell/shell.hpp"
#include "window_host/fake_platform.hpp"

namespace sash::testing {

inline WindowDefinition test_window(std::string label) {
  WindowDefinition d;
  d.label = std::move(label);
  d.url = classify_window_url("https://example.com/");
  return d;
}

struct BridgeShellOptions {
  std::vector<WindowDefinition> windows = {test_window("main")};
  std::vector<ModuleExtension> extensions;        // after the bridge's own (handlers of modules)
  std::vector<WebViewPreparer> preparers_before;  // before the bridge's preparer
};

class BridgeShell {
 public:
  using Extension = ModuleExtension;
  using Preparer = WebViewPreparer;
  using Options = BridgeShellOptions;

  BridgeShell() : BridgeShell(Options{}) {}
  explicit BridgeShell(Options options) {
    auto created = ShellBuilder::create();
    EXPECT_TRUE(created.ok());
    ShellBuilder builder = std::move(created).value();
    for (auto& preparer : options.preparers_before) builder.add_webview_preparer(preparer);
    add_page_bridge(builder);
    for (auto& extension : options.extensions) builder.add_module_extension(extension);
    AppContext context = make_generated_context(ContentTable(builtin_content_data()));
    context.config.app.windows = options.windows;
    auto shell = builder.build(std::move(context), [this](const AppContext&) {
      auto platform = std::make_unique<FakePlatform>();
      platform_ = platform.get();
      return Result<std::unique_ptr<platform::Platform>>(std::move(platform));
    });
    EXPECT_TRUE(shell.ok()) << (shell.ok() ? "" : shell.error());
    if (shell.ok()) shell_ = std::move(shell).value();
  }

  [[nodiscard]] bool ok() const { return shell_ != nullptr; }
  [[nodiscard]] Shell& shell() { return *shell_; }

  // Runs the loop: the windows are created, `body` runs, the loop's queue is emptied, the loop
  // ends.
  void run(const std::function<void(Shell&, FakePlatform&)>& body) {
    platform_->body = [&](FakePlatform& platform) {
      body(*shell_, platform);
      platform.flush();
      shell_->host().exit(0);
    };
    shell_->run({});
  }

  [[nodiscard]] FakeWebView* webview(const std::string& label) {
    return dynamic_cast<FakeWebView*>(shell_->host().webview(label));
  }

 private:
  FakePlatform* platform_ = nullptr;
  std::unique_ptr<Shell> shell_;
};

// One line per answer: "ok <json text>", "bytes <n> <first byte>", "error <json>".
inline std::string describe(const CommandResponse& response) {
  if (const auto* json = std::get_if<ResponseJson>(&response)) return "ok " + json->text;
  if (const auto* bytes = std::get_if<ResponseBytes>(&response)) {
    return "bytes " + std::to_string(bytes->bytes.size()) +
           (bytes->bytes.empty() ? "" : " " + std::to_string(bytes->bytes.front()));
  }
  return "error " + std::get<ResponseError>(response).value.dump();
}

// Collects the answers a call receives, from any thread.
class Answers {
 public:
  AnswerFn sink() {
    return [this](CommandResponse response) {
      std::lock_guard lock(mutex_);
      got_.push_back(describe(response));
    };
  }
  std::vector<std::string> got() {
    std::lock_guard lock(mutex_);
    return got_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> got_;
};

// Sets a handler on one of the registered modules.
inline BridgeShell::Extension handler(std::string module, std::string command,
                                      CommandModule::Handler handle) {
  return [module, command, handle](Shell& shell) -> Result<void> {
    auto* target = dynamic_cast<CommandModule*>(shell.manager().find_module(module));
    if (target == nullptr) return Error{"no module " + module};
    return target->set_handler(command, handle);
  };
}

}  // namespace sash::testing
