#pragma once
// What the shell adds to every application beyond the bare window host: each feature registers
// its preparers, hooks, modules' handlers or menu bar on the builder.

#include "shell/shell.hpp"

namespace sash {

// The local content scheme, registered on every web view before the page bridge.
void add_content_scheme(ShellBuilder& builder);
// The page bridge: init scripts, the "ipc" scheme, the script-message channel, the dispatcher.
void add_page_bridge(ShellBuilder& builder);
// Command handlers of the built-in modules.
void add_module_handlers(ShellBuilder& builder);
// Shell events to pages and the event and channel modules.
void add_shell_events(ShellBuilder& builder);
// The default application menu and its installation as the menu bar.
void add_menu_bar(ShellBuilder& builder);

// All of the above, in the order web views need them.
inline void add_builtin_features(ShellBuilder& builder) {
  add_content_scheme(builder);
  add_page_bridge(builder);
  add_module_handlers(builder);
  add_shell_events(builder);
  add_menu_bar(builder);
}

}  // namespace sash
