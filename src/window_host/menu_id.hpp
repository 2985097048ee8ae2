#pragma once
// Identifiers of menus, submenus and items.

#include <string>
#include <string_view>

namespace sash {

// Fixed identifiers of the two submenus that installation registers with the system.
inline constexpr std::string_view kWindowSubmenuId = "__SASH_WINDOW_SUBMENU__";
inline constexpr std::string_view kHelpSubmenuId = "__SASH_HELP_SUBMENU__";

// Takes the next value of the process-wide menu counter, as decimal text. Every menu, submenu
// and item created without an identifier of its own takes one; thread-safe.
[[nodiscard]] std::string next_menu_id();

}  // namespace sash
