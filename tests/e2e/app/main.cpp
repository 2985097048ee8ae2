// Test shell for the display tests. Unlike the product, it reads its command line:
//   --url ADDRESS    the main window's address
//   --fail-webview   web view creation fails (setup must end the process with 101)
//   --fail-context   context construction fails fatally (101, no window)
//   --test-module    adds the module `e2e` (command `stream`), granted to local pages
//   --local-page F   the file F becomes the built-in page index.html, the main window's address
//   --print-run-events  one line per run event on standard output ("run-event exit", ...)
//   --custom-menu    the application's own menu bar instead of the default one (see custom_menu)
// Anything else is ignored.

#include <cstdio>
#include <brotli/encode.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fatal.hpp"
#include "context/app_context.hpp"
#include "context/content_table.hpp"
#include "context/perfect_hash.hpp"
#include "platform/platform.hpp"
#include "shell/app_runner.hpp"
#include "shell/module.hpp"
#include "shell/shell_events.hpp"

namespace {

struct Switches {
  std::string url = "about:blank";
  bool fail_webview = false;
  bool fail_context = false;
  bool test_module = false;
  std::optional<std::string> local_page;
  bool print_run_events = false;
  bool custom_menu = false;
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
    } else if (args[i] == "--test-module") {
      switches.test_module = true;
    } else if (args[i] == "--local-page" && i + 1 < args.size()) {
      switches.local_page = std::string(args[++i]);
    } else if (args[i] == "--print-run-events") {
      switches.print_run_events = true;
    } else if (args[i] == "--custom-menu") {
      switches.custom_menu = true;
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
      const sash::platform::WindowPlan& plan) override {
    return inner_->create_window(plan);
  }
  sash::Result<std::unique_ptr<sash::platform::NativeWebView>> create_webview(
      sash::platform::NativeWindow&, sash::platform::WebViewPlan) override {
    return sash::Error{"the web view could not be created (test switch --fail-webview)"};
  }

 private:
  std::unique_ptr<sash::platform::Platform> inner_;
};

// One page held as the built-in content "/index.html", so that it has a local origin. It lives
// as long as the process, like the generated table.
struct LocalPage {
  std::string key = "/index.html";
  std::vector<std::uint8_t> stream;
  std::vector<sash::ContentEntry> entries;
  std::vector<std::uint32_t> seeds;
  std::vector<std::uint32_t> slots;
  sash::ContentTableData data;
};

const sash::ContentTableData& local_page_content(const std::string& file) {
  static LocalPage page;
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) sash::fatal("cannot read the local page " + file);
  std::string plain;
  char chunk[4096];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) plain.append(chunk, n);
  std::fclose(in);
  std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  page.stream.resize(size);
  if (BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                            plain.size(), reinterpret_cast<const std::uint8_t*>(plain.data()),
                            &size, page.stream.data()) != BROTLI_TRUE) {
    sash::fatal("cannot compress the local page " + file);
  }
  page.stream.resize(size);
  page.entries = {sash::ContentEntry{page.key, page.stream}};
  const std::string_view keys[] = {page.key};
  auto layout = sash::build_perfect_hash(keys);
  if (!layout) sash::fatal(layout.error());
  page.seeds = std::move(layout->displacements);
  page.slots = std::move(layout->slots);
  page.data =
      sash::ContentTableData{page.entries, page.seeds, page.slots, layout->hash_seed, {}, {}};
  return page.data;
}

// The test module: `stream` sends `count` small JSON messages {"seq": i} into the channel
// `channel`, then one JSON text too large to go inline, one large and one small byte message,
// and drops the channel (its end mark).
void stream(sash::Shell& shell, sash::ModuleCall& call) {
  auto channel = sash::channel_argument(shell, call, "channel");
  if (!channel) {
    call.respond(sash::ResponseError{nlohmann::json(channel.error())});
    return;
  }
  auto count = sash::CommandArgs(call.command, call.call.body).get<std::uint32_t>("count");
  if (!count) {
    call.respond(sash::ResponseError{nlohmann::json(count.error())});
    return;
  }
  sash::Channel& out = **channel;
  for (std::uint32_t i = 0; i < *count; ++i) out.send_json(nlohmann::json{{"seq", i}}.dump());
  out.send_json(nlohmann::json{{"large", std::string(10000, 'L')}}.dump());
  std::vector<std::uint8_t> bytes(1500);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
  out.send_bytes(std::move(bytes));
  out.send_bytes({1, 2, 3});
  channel->reset();
  call.respond(sash::ResponseJson{"null"});
}

sash::Result<void> add_test_module(sash::Shell& shell) {
  auto module = std::make_unique<sash::CommandModule>("e2e", std::vector<std::string>{"stream"});
  if (auto set = module->set_handler("stream", stream); !set) return set;
  return shell.manager().register_module(std::move(module));
}

void grant_test_module(sash::AppContext& context) {
  auto main_label = sash::WildcardPattern::compile("main");
  if (!main_label) sash::fatal(main_label.error());
  sash::GrantEntry entry;
  entry.origin = sash::GrantOrigin::local();
  entry.window_patterns = {*main_label};
  context.access_table.allowed["plugin:e2e|stream"].push_back(std::move(entry));
}

// The run event as one line, for tests that watch the process from outside.
std::string describe(const sash::RunEvent& event) {
  if (std::holds_alternative<sash::ReadyEvent>(event)) return "ready";
  if (std::holds_alternative<sash::ExitRequestedEvent>(event)) return "exit-requested";
  if (std::holds_alternative<sash::ExitEvent>(event)) return "exit";
  if (const auto* menu = std::get_if<sash::MenuRunEvent>(&event)) return "menu " + menu->id;
  if (const auto* window = std::get_if<sash::WindowRunEvent>(&event)) {
    std::string kind = "other";
    if (std::holds_alternative<sash::WindowCloseRequested>(window->event)) {
      kind = "close-requested";
    } else if (std::holds_alternative<sash::WindowDestroyed>(window->event)) {
      kind = "destroyed";
    } else if (const auto* focus = std::get_if<sash::WindowFocused>(&window->event)) {
      kind = focus->focused ? "focused" : "blurred";
    }
    return "window " + window->label + " " + kind;
  }
  return "other";
}

// One submenu "Custom": a plain item (id "ping") whose label keeps an underscore and shows one
// ampersand, a check item (id "check"), a separator, Quit, and a disabled item (id "off").
sash::Result<sash::MenuPtr> custom_menu(sash::Shell&) {
  std::vector<sash::MenuEntryPtr> items;
  for (auto made : {sash::make_item({.id = "ping", .text = "Ping_me && more"}),
                    sash::make_check_item({.id = "check", .text = "Check"}),
                    sash::make_predefined({.kind = sash::PredefinedKind::kSeparator}, ""),
                    sash::make_predefined({.kind = sash::PredefinedKind::kQuit}, "Test"),
                    sash::make_item({.id = "off", .text = "Disabled", .enabled = false})}) {
    if (!made) return std::move(made).take_error();
    items.push_back(std::move(made).value());
  }
  auto custom = sash::make_submenu({.id = "custom", .text = "Custom", .items = std::move(items)});
  if (!custom) return std::move(custom).take_error();
  return sash::make_menu("custom-bar", {std::move(custom).value()});
}

}  // namespace

int main(int argc, char** argv) {
  const Switches switches = parse(argc, argv);
  sash::AppRunOptions options;
  options.make_context = [switches] {
    if (switches.fail_context) sash::fatal("context construction failed (test switch)");
    sash::AppContext context = sash::make_generated_context(
        sash::ContentTable(switches.local_page ? local_page_content(*switches.local_page)
                                               : sash::builtin_content_data()));
    const std::string address = switches.local_page ? "index.html" : switches.url;
    for (auto& window : context.config.app.windows) {
      if (window.label == "main") window.url = sash::classify_window_url(address);
    }
    if (switches.test_module) grant_test_module(context);
    return context;
  };
  options.make_platform = [switches](const sash::AppContext& context)
      -> sash::Result<std::unique_ptr<sash::platform::Platform>> {
    auto platform = sash::platform::create_platform(context.config.identifier, context.config.product_name);
    if (!platform || !switches.fail_webview) return platform;
    return std::unique_ptr<sash::platform::Platform>(
        std::make_unique<NoWebViewPlatform>(std::move(platform).value()));
  };
  if (switches.test_module) {
    options.configure = [](sash::ShellBuilder& builder) {
      builder.add_module_extension(add_test_module);
    };
  }
  if (switches.custom_menu) {
    options.configure = [inner = std::move(options.configure)](sash::ShellBuilder& builder) {
      if (inner) inner(builder);
      builder.menu(custom_menu);
    };
  }
  if (switches.print_run_events) {
    options.on_run_event = [](sash::Shell&, sash::RunEvent& event) {
      std::printf("run-event %s\n", describe(event).c_str());
      std::fflush(stdout);
    };
  }
  sash::run_app(std::move(options));
}
