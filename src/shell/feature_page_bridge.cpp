/*
 * Prepares each web view for the page bridge. It builds the bridge's init scripts from the invoke
 * key, the window and web view labels and the scripts of registered modules. It replaces the
 * invoke script with the copy rendered once at builder time. It adds an "ipc" scheme handler
 * unless one is already present, and routes posted script messages to handle_ipc_message.
 * add_page_bridge registers this preparer along with install_channel_fetch as a module extension.
 */
#include <string>
#include <utility>
#include <vector>

#include "shell/channel_module.hpp"
#include "shell/features.hpp"
#include "shell/ipc_transport.hpp"
#include "shell/page_bridge.hpp"
#include "webview/page_scripts.hpp"

namespace sash {

namespace {

// This name fills settings.os_name and also selects which built-in module scripts are available.
constexpr std::string_view kOsName = "linux";
// Where bridge_init_scripts puts the invoke initialisation script.
constexpr std::size_t kInvokeScriptIndex = 2;

}  // namespace

BridgeScriptSettings bridge_settings_for(Shell& shell, const WindowDefinition& definition,
                                         const std::string& webview_label) {
  BridgeScriptSettings settings;
  settings.invoke_key = shell.manager().invoke_key();
  settings.window_label = definition.label;
  settings.webview_label = webview_label;
  settings.os_name = std::string(kOsName);
  settings.zoom_hotkeys_enabled = definition.zoom_hotkeys_enabled;
  // The scripts of the modules that carry one, in the order the modules were registered.
  const std::vector<ModuleScript> available = builtin_module_scripts(kOsName);
  // The outer loop keeps registration order. A module with no matching script adds nothing, and
  // every script matching that module is added.
  for (const std::string& name : shell.manager().module_names()) {
    for (const ModuleScript& script : available) {
      if (script.module == name) settings.module_scripts.push_back(script);
    }
  }
  return settings;
}

Result<void> prepare_page_bridge(Shell& shell, const WindowDefinition& definition,
                                 platform::WebViewPlan& plan) {
  std::vector<InitScript> scripts =
      bridge_init_scripts(bridge_settings_for(shell, definition, plan.label));
  // The invoke initialisation script was rendered once, when the builder was made.
  if (scripts.size() > kInvokeScriptIndex) {
    scripts[kInvokeScriptIndex].source = shell.manager().invoke_script();
  }
  for (InitScript& script : scripts) {
    plan.init_scripts.push_back(
        platform::InitScript{std::move(script.source), script.main_frame_only});
  }

  // An "ipc" handler already in the plan is kept, and none is added on top of it.
  bool has_ipc = false;
  for (const auto& handler : plan.scheme_handlers)
    has_ipc = has_ipc || handler.scheme == kIpcScheme;
  if (!has_ipc) {
    plan.scheme_handlers.push_back(platform::SchemeHandler{
        std::string(kIpcScheme),
        [&shell](platform::SchemeRequest request, platform::SchemeResponder responder) {
          // The handler holds a reference to the shell, so the shell must outlive this web view's
          // requests.
          handle_ipc_request(shell, request, responder);
        }});
  }

  // The label is copied into the hook, so each web view's messages are dispatched under its own
  // label.
  plan.hooks.on_ipc_message = [&shell, label = plan.label](std::string text, std::string page_url) {
    handle_ipc_message(shell, label, text, page_url);
  };
  return {};
}

void add_page_bridge(ShellBuilder& builder) {
  builder.add_webview_preparer(prepare_page_bridge);
  builder.add_module_extension(install_channel_fetch);
}

}  // namespace sash
