// Test shell for the display tests. Unlike the product, it reads its command line:
//   --url ADDRESS    the main window's address
//   --fail-webview   web view creation fails (setup must end the process with 101)
//   --fail-context   context construction fails fatally (101, no window)
// Anything else is ignored.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/fatal.hpp"
#include "context/app_context.hpp"
#include "context/content_table.hpp"
#include "platform/platform.hpp"
#include "shell/app_runner.hpp"

namespace {

struct Switches {
  std::string url = "about:blank";
  bool fail_webview = false;
  bool fail_context = false;
};

Switches parse(int argc, char** argv) {
  Switches switches;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--url" && i + 1 < args.size()) {
      switches.url = std::string(args[++i]);
    } else if (args[i] == "--fail-webview") {
      switches.fail_webview = true;
    } else if (args[i] == "--fail-context") {
      switches.fail_context = true;
    }
  }
  return switches;
}

// Passes everything through to the real backend, except that web views cannot be made.
class NoWebViewPlatform final : public sash::platform::Platform {
 public:
  explicit NoWebViewPlatform(std::unique_ptr<sash::platform::Platform> inner)
      : inner_(std::move(inner)) {}
  bool is_process_main_thread() const override { return inner_->is_process_main_thread(); }
  void run(sash::platform::LoopHandler& handler) override { inner_->run(handler); }
  void quit() override { inner_->quit(); }
  void wake() override { inner_->wake(); }
  void request_terminate() override { inner_->request_terminate(); }
  sash::Result<std::unique_ptr<sash::platform::NativeWindow>> create_window(
      const sash::platform::WindowSpec& spec) override {
    return inner_->create_window(spec);
  }
  sash::Result<std::unique_ptr<sash::platform::NativeWebView>> create_webview(
      sash::platform::NativeWindow&, sash::platform::WebViewSpec) override {
    return sash::Error{"the web view could not be created (test switch --fail-webview)"};
  }

 private:
  std::unique_ptr<sash::platform::Platform> inner_;
};

}  // namespace

int main(int argc, char** argv) {
  const Switches switches = parse(argc, argv);
  sash::AppRunOptions options;
  options.make_context = [switches] {
    if (switches.fail_context) sash::fatal("context construction failed (test switch)");
    sash::AppContext context =
        sash::make_generated_context(sash::ContentTable(sash::builtin_content_data()));
    for (auto& window : context.config.app.windows) {
      if (window.label == "main") window.url = sash::classify_window_url(switches.url);
    }
    return context;
  };
  options.make_platform = [switches](const sash::AppContext& context)
      -> sash::Result<std::unique_ptr<sash::platform::Platform>> {
    auto platform = sash::platform::create_platform(context.config.identifier);
    if (!platform || !switches.fail_webview) return platform;
    return std::unique_ptr<sash::platform::Platform>(
        std::make_unique<NoWebViewPlatform>(std::move(platform).value()));
  };
  sash::run_app(std::move(options));
}
