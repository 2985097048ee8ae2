#pragma once
// Installing a menu as the application's menu bar, and the shell's record of its menus.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "window_host/menu.hpp"

namespace sash {

// What the platform does when a menu becomes the application menu. Called on the main thread.
class MenuBarBackend {
 public:
  virtual ~MenuBarBackend() = default;
  virtual Result<void> set_main_menu(const MenuPtr& menu) = 0;
  // The submenu the system treats as the window list.
  virtual void set_window_menu(const MenuEntryPtr& submenu) = 0;
  virtual void set_help_menu(const MenuEntryPtr& submenu) = 0;
};

// The shell's menus by identifier, and the current application menu.
class MenuRegistry {
 public:
  // Records `menu` under its identifier, replacing a menu recorded under the same one.
  void record(MenuPtr menu);
  [[nodiscard]] MenuPtr get(std::string_view id) const;
  // Forgets the menu; the current application menu stays current until replaced.
  MenuPtr remove(std::string_view id);
  [[nodiscard]] std::size_t size() const { return menus_.size(); }
  [[nodiscard]] const MenuPtr& current_app_menu() const { return current_; }
  void set_current_app_menu(MenuPtr menu) { current_ = std::move(menu); }

 private:
  std::map<std::string, MenuPtr, std::less<>> menus_;
  MenuPtr current_;
};

// The Window and Help submenus installation registers; null when the menu has no entry with
// that fixed identifier or the entry is not a submenu.
struct SystemSubmenus {
  MenuEntryPtr window;
  MenuEntryPtr help;
};
[[nodiscard]] SystemSubmenus find_system_submenus(const Menu& menu);

// Records the menu, makes it the menu bar, registers its Window and Help submenus when it has
// them (skipped quietly otherwise) and makes it the current application menu.
Result<void> install_app_menu(MenuRegistry& registry, const MenuPtr& menu, MenuBarBackend& backend);

}  // namespace sash
