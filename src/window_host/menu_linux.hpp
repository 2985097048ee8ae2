#pragma once
// How the Linux backend renders the menu model: macOS is the reference, these rules map its
// words onto a GTK menu bar.

#include <vector>

#include "window_host/menu.hpp"
#include "window_host/menu_shortcut.hpp"

namespace sash {

// False for entries Linux has no counterpart for (the Services item).
[[nodiscard]] bool shown_on_linux(const MenuEntry& entry);

// The entries of a menu or submenu as Linux shows them: hidden entries left out, and a
// separator dropped when it would directly follow another one because of that.
[[nodiscard]] std::vector<MenuEntryPtr> linux_visible_items(const std::vector<MenuEntryPtr>& items);

// Command becomes Control; a shortcut that held both keeps one Control.
[[nodiscard]] Shortcut linux_shortcut(const Shortcut& shortcut);

// Every shortcut the entry answers on Linux: its mapped shortcut, and F11 as well for
// Toggle Full Screen. Empty for entries without a shortcut.
[[nodiscard]] std::vector<Shortcut> linux_shortcuts(const MenuEntry& entry);

}  // namespace sash
