#pragma once
// Command handlers of the built-in modules, added to the modules the shell registered.

#include "base/result.hpp"
#include "shell/shell.hpp"

namespace sash::modules {

Result<void> add_path_commands(Shell& shell);
Result<void> add_window_commands(Shell& shell);
Result<void> add_webview_commands(Shell& shell);
Result<void> add_app_commands(Shell& shell);
Result<void> add_resources_commands(Shell& shell);
Result<void> add_image_commands(Shell& shell);
Result<void> add_menu_commands(Shell& shell);

// All of the above.
Result<void> add_all_commands(Shell& shell);

}  // namespace sash::modules
