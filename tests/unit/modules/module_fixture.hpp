#pragma once
// A shell with the built-in modules' handlers on a platform double, and a way to call a
// command the way the dispatcher does.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "context/app_context.hpp"
#include "context/content_table.hpp"
#include "shell/features.hpp"
#include "shell/shell.hpp"
#include "window_host/fake_platform.hpp"

namespace sash::testing {

using Json = nlohmann::json;

// The double with what the modules ask of the desktop: two monitors, a pointer and a
// stand-in image decoder ("IMG", width, height -> opaque red pixels).
class DesktopPlatform final : public platform::Platform {
 public:
  explicit DesktopPlatform(std::unique_ptr<FakePlatform> inner) : inner_(std::move(inner)) {}
  FakePlatform& fake() { return *inner_; }

  bool is_process_main_thread() const override { return inner_->is_process_main_thread(); }
  void run(platform::LoopHandler& handler) override { inner_->run(handler); }
  void quit() override { inner_->quit(); }
  void wake() override { inner_->wake(); }
  void request_terminate() override { inner_->request_terminate(); }
  Result<std::unique_ptr<platform::NativeWindow>> create_window(
      const platform::WindowPlan& plan) override {
    return inner_->create_window(plan);
  }
  Result<std::unique_ptr<platform::NativeWebView>> create_webview(
      platform::NativeWindow& window, platform::WebViewPlan plan) override {
    return inner_->create_webview(window, std::move(plan));
  }

  std::vector<platform::MonitorInfo> monitors() const override { return monitors_; }
  std::optional<platform::MonitorInfo> primary_monitor() const override { return monitors_[0]; }
  Result<platform::LogicalPoint> cursor_position() const override {
    return platform::LogicalPoint{2000, 100};  // on the second monitor (scale 2)
  }
  Result<platform::IconImage> decode_image(std::span<const std::uint8_t> bytes) const override {
    if (bytes.size() != 5 || bytes[0] != 'I' || bytes[1] != 'M' || bytes[2] != 'G') {
      return Error{"the image could not be decoded"};
    }
    platform::IconImage image{bytes[3], bytes[4], {}};
    for (std::uint32_t i = 0; i < image.width * image.height; ++i) {
      image.rgba.insert(image.rgba.end(), {255, 0, 0, 255});
    }
    return image;
  }
  Result<void> set_app_theme(std::optional<Theme> theme) override {
    app_themes.push_back(theme);
    return {};
  }

  std::vector<std::optional<Theme>> app_themes;

 private:
  std::unique_ptr<FakePlatform> inner_;
  std::vector<platform::MonitorInfo> monitors_ = {
      {"left", {{0, 0}, {1920, 1080}}, {{0, 30}, {1920, 1050}}, 1.0},
      {std::nullopt, {{1920, 0}, {1280, 720}}, {{1920, 0}, {1280, 720}}, 2.0},
  };
};

struct Answer {
  bool answered = false;
  bool ok = false;
  Json value;                       // the JSON answer, or the error value
  std::vector<std::uint8_t> bytes;  // a bytes answer
};

class ModulesTest : public ::testing::Test {
 protected:
  // Builds the shell with the module handlers and a main window of 1280 x 820.
  void SetUp() override {
    auto builder = ShellBuilder::create();
    ASSERT_TRUE(builder.ok());
    add_module_handlers(*builder);
    AppContext context = make_generated_context(ContentTable(builtin_content_data()));
    for (auto& window : context.config.app.windows) {
      window.url = classify_window_url("https://example.com/");
    }
    auto shell = builder->build(std::move(context), [this](const AppContext&) {
      auto platform = std::make_unique<DesktopPlatform>(std::make_unique<FakePlatform>());
      platform_ = platform.get();
      return Result<std::unique_ptr<platform::Platform>>(std::move(platform));
    });
    ASSERT_TRUE(shell.ok()) << shell.error();
    shell_ = std::move(shell).value();
  }

  // Runs the loop: the main window exists while `body` runs.
  void run(const std::function<void()>& body) {
    platform_->fake().body = [&](FakePlatform&) {
      body();
      shell_->host().exit(0);
    };
    shell_->run(nullptr);
  }

  // One pass of the loop: tasks sent through the proxy run.
  void flush() { platform_->fake().flush(); }

  Answer call(const std::string& module, const std::string& command, Json args = Json::object(),
              const std::string& webview = "main", const std::string& window = "main") {
    return *call_async(module, command, std::move(args), webview, window);
  }

  // The answer as it stands; commands that work on the next pass fill it after flush().
  std::shared_ptr<Answer> call_async(const std::string& module, const std::string& command,
                                     Json args = Json::object(),
                                     const std::string& webview = "main",
                                     const std::string& window = "main") {
    auto answer = std::make_shared<Answer>();
    ModuleCall call;
    call.command = command;
    call.call.cmd = "plugin:" + module + "|" + command;
    call.call.body = std::move(args);
    call.window_label = window;
    call.webview_label = webview;
    call.respond = [answer](CommandResponse response) {
      EXPECT_FALSE(answer->answered) << "answered twice";
      answer->answered = true;
      if (auto* json = std::get_if<ResponseJson>(&response)) {
        answer->ok = true;
        answer->value = Json::parse(json->text);
      } else if (auto* bytes = std::get_if<ResponseBytes>(&response)) {
        answer->ok = true;
        answer->bytes = bytes->bytes;
      } else {
        answer->value = std::get<ResponseError>(response).value;
      }
    };
    Module* found = shell_->manager().find_module(module);
    EXPECT_NE(found, nullptr) << module;
    if (found != nullptr) found->handle(*shell_, std::move(call));
    return answer;
  }

  // The answer of a call expected to succeed.
  Json ok(const std::string& module, const std::string& command, Json args = Json::object(),
          const std::string& webview = "main") {
    Answer answer = call(module, command, std::move(args), webview);
    EXPECT_TRUE(answer.answered) << module << "|" << command;
    EXPECT_TRUE(answer.ok) << module << "|" << command << ": " << answer.value.dump();
    return answer.value;
  }

  // The error text of a call expected to fail.
  std::string error(const std::string& module, const std::string& command,
                    Json args = Json::object(), const std::string& webview = "main") {
    Answer answer = call(module, command, std::move(args), webview);
    EXPECT_TRUE(answer.answered) << module << "|" << command;
    EXPECT_FALSE(answer.ok) << module << "|" << command << " answered " << answer.value.dump();
    return answer.value.is_string() ? answer.value.get<std::string>() : answer.value.dump();
  }

  FakeWebView* main_webview() { return dynamic_cast<FakeWebView*>(shell_->host().webview("main")); }

  DesktopPlatform* platform_ = nullptr;
  std::unique_ptr<Shell> shell_;
};

}  // namespace sash::testing
