#pragma once
// What the page bridge adds to every web view: its init scripts, the "ipc" scheme handler and
// the script-message hook (registered on the builder by add_page_bridge).

#include <string>

#include "base/result.hpp"
#include "platform/webview.hpp"
#include "shell/shell.hpp"
#include "webview/page_scripts.hpp"

namespace sash {

// The bridge script settings for a web view of the window `definition`: the process's invoke
// key, the labels, this backend's system name, the definition's zoom hotkeys and the
// registered modules' scripts in registration order.
[[nodiscard]] BridgeScriptSettings bridge_settings_for(Shell& shell,
                                                       const WindowDefinition& definition,
                                                       const std::string& webview_label);

// The web view preparer: appends the bridge scripts (all main-frame only), the "ipc" scheme
// handler (unless the list has one already) and the script-message hook.
Result<void> prepare_page_bridge(Shell& shell, const WindowDefinition& definition,
                                 platform::WebViewPlan& plan);

}  // namespace sash
