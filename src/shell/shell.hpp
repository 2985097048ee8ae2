#pragma once
// The shell: the builder that collects its settings, and the built shell that runs the loop.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "context/app_context.hpp"
#include "platform/platform.hpp"
#include "shell/invoke_key.hpp"
#include "shell/manager.hpp"
#include "window_host/menu.hpp"
#include "window_host/window_host.hpp"

namespace sash {

class Shell;

using SetupHook = std::function<Result<void>(Shell&)>;
using RunEventCallback = std::function<void(Shell&, RunEvent&)>;
using PlatformFactory =
    std::function<Result<std::unique_ptr<platform::Platform>>(const AppContext&)>;
// Builds a menu bar for the shell (an application's own, or the default one).
using MenuBuilder = std::function<Result<MenuPtr>(Shell&)>;
// Installs a built menu as the application's menu bar.
using MenuInstaller = std::function<Result<void>(Shell&, const MenuPtr&)>;
// Adds what one part of the shell contributes to a new web view (scheme handlers, scripts,
// hooks), in registration order.
using WebViewPreparer =
    std::function<Result<void>(Shell&, const WindowDefinition&, platform::WebViewPlan&)>;
// Runs once a window and its web view are registered.
using WindowCreatedHook = std::function<void(Shell&, const std::string& label)>;
// Adds a module's behaviour (handlers) after the built-in modules exist.
using ModuleExtension = std::function<Result<void>(Shell&)>;

inline constexpr std::string_view kBuildFailure = "error while running Sash application";
inline constexpr std::string_view kSetupFailure = "Failed to setup app: ";

class ShellBuilder {
 public:
  // Draws the invoke key and renders the invoke initialisation script.
  static Result<ShellBuilder> create(const EntropySource& entropy = system_entropy);

  ShellBuilder& setup(SetupHook hook);
  ShellBuilder& menu(MenuBuilder builder);
  ShellBuilder& enable_default_menu(bool enabled);
  // Filled by the menu's backend side: what "the default application menu" is and how a menu
  // bar is installed. Without them no menu bar is built.
  ShellBuilder& default_menu_builder(MenuBuilder builder);
  ShellBuilder& menu_installer(MenuInstaller installer);
  ShellBuilder& add_webview_preparer(WebViewPreparer preparer);
  ShellBuilder& add_window_created_hook(WindowCreatedHook hook);
  ShellBuilder& add_module_extension(ModuleExtension extension);

  [[nodiscard]] const std::string& invoke_key() const { return invoke_key_; }
  [[nodiscard]] const std::string& invoke_script() const { return invoke_script_; }
  [[nodiscard]] bool default_menu_enabled() const { return default_menu_; }

  // Builds in this order: menu builder selection, manager, event loop (via the platform),
  // menu event forwarding, menu bar, built-in modules, shared state, channel module, module
  // initialisation.
  Result<std::unique_ptr<Shell>> build(AppContext context, const PlatformFactory& platform);

 private:
  ShellBuilder() = default;
  std::string invoke_key_;
  std::string invoke_script_;
  SetupHook setup_;
  std::optional<MenuBuilder> menu_builder_;
  bool default_menu_ = true;
  MenuBuilder default_menu_builder_;
  MenuInstaller menu_installer_;
  std::vector<WebViewPreparer> webview_preparers_;
  std::vector<WindowCreatedHook> window_created_hooks_;
  std::vector<ModuleExtension> module_extensions_;
};

class Shell {
 public:
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  [[nodiscard]] Manager& manager() { return *manager_; }
  [[nodiscard]] WindowHost& host() { return *host_; }
  [[nodiscard]] platform::Platform& platform() { return *platform_; }

  // Runs the loop; returns the exit code once the exit event has been handled. A fatal error
  // raised in a loop callback propagates instead.
  int run(RunEventCallback callback);

  // Creates a window and its web view from a definition and registers them.
  Result<void> create_window(const WindowDefinition& definition);
  // The web view plan a definition asks for, with every preparer's contribution.
  Result<platform::WebViewPlan> webview_plan(const WindowDefinition& definition);

  // The process-wide menu forwarder: hands an activation to the loop; dropped if it cannot.
  void forward_menu_event(std::string id);

  [[nodiscard]] bool is_setup_done() const { return setup_done_; }

 private:
  friend class ShellBuilder;
  Shell() = default;
  void on_run_event(RunEvent& event);
  Result<void> setup();

  std::unique_ptr<platform::Platform> platform_;
  std::unique_ptr<Manager> manager_;
  std::unique_ptr<WindowHost> host_;
  SetupHook setup_hook_;
  RunEventCallback callback_;
  std::vector<WebViewPreparer> webview_preparers_;
  std::vector<WindowCreatedHook> window_created_hooks_;
  bool setup_done_ = false;
};

// The default window icon of the context as an image.
[[nodiscard]] platform::IconImage default_icon_image(const AppContext& context);
// Platform web view settings for a definition.
[[nodiscard]] platform::WebViewSettings webview_settings_for(const WindowDefinition& definition);

}  // namespace sash
