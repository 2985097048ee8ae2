/*
 * Keeps the shell's menus by identifier and installs one of them as the application menu bar.
 * install_app_menu records the menu in MenuRegistry and hands it to the MenuBarBackend. It then
 * finds the fixed Window and Help submenus with find_system_submenus, registers them, and only
 * then marks the menu as current.
 */
#include "window_host/menu_install.hpp"

#include <utility>

#include "window_host/menu_id.hpp"

namespace sash {
namespace {

MenuEntryPtr submenu_with_id(const Menu& menu, std::string_view id) {
  MenuEntryPtr entry = menu.find(id);
  // An entry with a fixed identifier that is not a submenu is ignored, not reported.
  if (entry && entry->is_submenu()) return entry;
  return nullptr;
}

}  // namespace

void MenuRegistry::record(MenuPtr menu) {
  if (!menu) return;
  // The identifier is copied first because the pointer is moved into the map on the next line.
  const std::string id = menu->id();
  menus_.insert_or_assign(id, std::move(menu));
}

MenuPtr MenuRegistry::get(std::string_view id) const {
  const auto it = menus_.find(id);
  return it == menus_.end() ? nullptr : it->second;
}

MenuPtr MenuRegistry::remove(std::string_view id) {
  const auto it = menus_.find(id);
  if (it == menus_.end()) return nullptr;
  MenuPtr menu = std::move(it->second);
  menus_.erase(it);
  return menu;
}

SystemSubmenus find_system_submenus(const Menu& menu) {
  return SystemSubmenus{submenu_with_id(menu, kWindowSubmenuId),
                        submenu_with_id(menu, kHelpSubmenuId)};
}

Result<void> install_app_menu(MenuRegistry& registry, const MenuPtr& menu,
                              MenuBarBackend& backend) {
  if (!menu) return make_error("no menu to install");
  registry.record(menu);
  // A backend failure returns before the Window and Help submenus and the current menu change, but
  // the menu stays recorded.
  if (auto ok = backend.set_main_menu(menu); !ok) return ok;
  const SystemSubmenus system = find_system_submenus(*menu);
  if (system.window) backend.set_window_menu(system.window);
  if (system.help) backend.set_help_menu(system.help);
  registry.set_current_app_menu(menu);
  return {};
}

}  // namespace sash
