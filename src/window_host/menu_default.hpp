#pragma once
// The default application menu: the standard commands of a desktop application.

#include <optional>
#include <string>

#include "base/result.hpp"
#include "window_host/menu.hpp"

namespace sash {

struct DefaultMenuInputs {
  std::string package_name;              // application submenu title and About name
  std::string version;                   // package version as text
  std::optional<std::string> copyright;  // from the packaging settings, when any
  std::optional<std::string> publisher;  // from the packaging settings, when any
  // The name the system reports for the running application, used in the About, Hide and
  // Quit labels; empty when it reports none.
  std::string system_app_name;
};

// Name, version, copyright and (one-element) authors; every other field empty.
[[nodiscard]] AboutMetadata default_about_metadata(const DefaultMenuInputs& inputs);

// Builds the menu bar: application submenu, File, Edit, View, Window, Help. Each call makes a
// fresh menu with new identifiers, except the fixed Window and Help submenu identifiers.
[[nodiscard]] Result<MenuPtr> build_default_menu(const DefaultMenuInputs& inputs);

}  // namespace sash
