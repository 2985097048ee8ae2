#pragma once
// The page bridge's initialization scripts: rendering the embedded templates and putting them
// in the order every document receives them.

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace sash {

struct InitScript {
  std::string source;
  bool main_frame_only = true;
  friend bool operator==(const InitScript&, const InitScript&) = default;
};

// Placeholder values: `__TEMPLATE_name__` becomes the value as a script-safe JSON literal,
// `__RAW_name__` the text unchanged. Inserted text is never scanned again.
using TemplateValues = std::map<std::string, nlohmann::json, std::less<>>;
using TemplateRaw = std::map<std::string, std::string, std::less<>>;

// Fails on a placeholder without a value and on a malformed placeholder.
[[nodiscard]] Result<std::string> render_template(std::string_view text,
                                                  const TemplateValues& values,
                                                  const TemplateRaw& raw = {});

// One module's own page script, unwrapped.
struct ModuleScript {
  std::string module;
  std::string script;
};

struct BridgeScriptSettings {
  std::string invoke_key;
  std::string window_label;
  std::string webview_label;
  // The backend's name for its system: "linux" for GTK (the macOS-only double-click rule of
  // the drag region stays off), "macos" for Cocoa.
  std::string os_name;
  std::string protocol_scheme = "http";
  nlohmann::json pattern = {{"pattern", "brownfield"}};
  bool freeze_prototype = false;
  bool zoom_hotkeys_enabled = false;
  // Scripts of the registered modules, in registration order.
  std::vector<ModuleScript> module_scripts;
};

// The ordered list for one web view: channel, bootstrap, invoke initialisation, metadata, core
// bundle, each module script wrapped in its own function, and the zoom script when enabled.
[[nodiscard]] std::vector<InitScript> bridge_init_scripts(const BridgeScriptSettings& settings);

// The single scripts, rendered (exposed for the modules, the backend and tests).
[[nodiscard]] std::string channel_script();
[[nodiscard]] std::string bootstrap_script();
[[nodiscard]] std::string invoke_init_script(std::string_view invoke_key, std::string_view os_name);
[[nodiscard]] std::string metadata_script(std::string_view window_label,
                                          std::string_view webview_label);
[[nodiscard]] std::string core_bundle_script(const BridgeScriptSettings& settings);
[[nodiscard]] std::string zoom_script(std::string_view os_name);
[[nodiscard]] std::string wrap_module_script(std::string_view script);

// The built-in modules' scripts; modules without one (app, resources, image, menu, the channel
// module) contribute nothing.
[[nodiscard]] std::string path_module_script();
[[nodiscard]] std::string event_module_script();
[[nodiscard]] std::string window_module_script(std::string_view os_name);
[[nodiscard]] std::string webview_module_script();
// path, event, window, webview: the script-carrying modules in registration order.
[[nodiscard]] std::vector<ModuleScript> builtin_module_scripts(std::string_view os_name);

}  // namespace sash
