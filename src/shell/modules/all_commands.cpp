/*
 * Adds the handlers of the listed modules in order and returns the first failure, so later modules
 * get no handlers.
 */
#include "shell/modules/modules.hpp"

namespace sash::modules {

Result<void> add_all_commands(Shell& shell) {
  for (auto add : {add_path_commands, add_window_commands, add_webview_commands, add_app_commands,
                   add_resources_commands, add_image_commands, add_menu_commands}) {
    if (Result<void> added = add(shell); !added) return added;
  }
  return {};
}

}  // namespace sash::modules
