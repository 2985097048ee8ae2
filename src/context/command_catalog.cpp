/*
 * Holds the compiled-in lists of module commands, split into granted and not granted. From them it
 * derives, once, each registered module's full sorted command list and the sorted set of granted
 * command keys. catalog() builds the Catalog on first use. module_catalog(),
 * granted_command_keys() and module_has_command() read from it, while module_exists() and the two
 * table getters read the constant arrays, so the command data is written only in the arrays here.
 */
#include "context/command_catalog.hpp"

#include <algorithm>
#include <array>
#include <iterator>

namespace sash {
namespace {

using namespace std::string_view_literals;

// Granted commands, per module.
constexpr std::array kAppGranted = {
    "bundle_type"sv,
    "identifier"sv,
    "name"sv,
    "register_listener"sv,
    "remove_listener"sv,
    kShellVersionCommand,
    "supports_multiple_windows"sv,
    "version"sv,
};
constexpr std::array kEventGranted = {"emit"sv, "emit_to"sv, "listen"sv, "unlisten"sv};
constexpr std::array kImageGranted = {"from_bytes"sv, "from_path"sv, "new"sv, "rgba"sv, "size"sv};
constexpr std::array kMenuGranted = {
    "append"sv,
    "create_default"sv,
    "get"sv,
    "insert"sv,
    "is_checked"sv,
    "is_enabled"sv,
    "items"sv,
    "new"sv,
    "popup"sv,
    "prepend"sv,
    "remove"sv,
    "remove_at"sv,
    "set_accelerator"sv,
    "set_as_app_menu"sv,
    "set_as_help_menu_for_nsapp"sv,
    "set_as_window_menu"sv,
    "set_as_windows_menu_for_nsapp"sv,
    "set_checked"sv,
    "set_enabled"sv,
    "set_icon"sv,
    "set_text"sv,
    "text"sv,
};
constexpr std::array kPathGranted = {
    "basename"sv, "dirname"sv,   "extname"sv, "is_absolute"sv,
    "join"sv,     "normalize"sv, "resolve"sv, "resolve_directory"sv};
constexpr std::array kResourcesGranted = {"close"sv};
constexpr std::array kTrayGranted = {
    "get_by_id"sv,
    "new"sv,
    "remove_by_id"sv,
    "set_icon"sv,
    "set_icon_as_template"sv,
    "set_icon_with_as_template"sv,
    "set_menu"sv,
    "set_show_menu_on_left_click"sv,
    "set_temp_dir_path"sv,
    "set_title"sv,
    "set_tooltip"sv,
    "set_visible"sv,
};
constexpr std::array kWebviewGranted = {"get_all_webviews"sv, "internal_toggle_devtools"sv,
                                        "webview_position"sv, "webview_size"sv};
constexpr std::array kWindowGranted = {
    "activity_name"sv,
    "available_monitors"sv,
    "current_monitor"sv,
    "cursor_position"sv,
    "get_all_windows"sv,
    "inner_position"sv,
    "inner_size"sv,
    "internal_toggle_maximize"sv,
    "is_always_on_top"sv,
    "is_closable"sv,
    "is_decorated"sv,
    "is_enabled"sv,
    "is_focused"sv,
    "is_fullscreen"sv,
    "is_maximizable"sv,
    "is_maximized"sv,
    "is_minimizable"sv,
    "is_minimized"sv,
    "is_resizable"sv,
    "is_visible"sv,
    "monitor_from_point"sv,
    "outer_position"sv,
    "outer_size"sv,
    "primary_monitor"sv,
    "scale_factor"sv,
    "scene_identifier"sv,
    "theme"sv,
    "title"sv,
};

// Commands the modules offer but the grant leaves out.
constexpr std::array kAppNotGranted = {
    "app_hide"sv,
    "app_show"sv,
    "default_window_icon"sv,
    "fetch_data_store_identifiers"sv,
    "remove_data_store"sv,
    "set_app_theme"sv,
    "set_dock_visibility"sv,
};
constexpr std::array kWebviewNotGranted = {
    "clear_all_browsing_data"sv,
    "create_webview"sv,
    "create_webview_window"sv,
    "print"sv,
    "reparent"sv,
    "set_webview_auto_resize"sv,
    "set_webview_background_color"sv,
    "set_webview_focus"sv,
    "set_webview_position"sv,
    "set_webview_size"sv,
    "set_webview_zoom"sv,
    "webview_close"sv,
    "webview_hide"sv,
    "webview_show"sv,
};
constexpr std::array kWindowNotGranted = {
    "center"sv,
    "close"sv,
    "create"sv,
    "destroy"sv,
    "hide"sv,
    "maximize"sv,
    "minimize"sv,
    "request_user_attention"sv,
    "set_always_on_bottom"sv,
    "set_always_on_top"sv,
    "set_background_color"sv,
    "set_badge_count"sv,
    "set_badge_label"sv,
    "set_closable"sv,
    "set_content_protected"sv,
    "set_cursor_grab"sv,
    "set_cursor_icon"sv,
    "set_cursor_position"sv,
    "set_cursor_visible"sv,
    "set_decorations"sv,
    "set_effects"sv,
    "set_enabled"sv,
    "set_focus"sv,
    "set_focusable"sv,
    "set_fullscreen"sv,
    "set_icon"sv,
    "set_ignore_cursor_events"sv,
    "set_max_size"sv,
    "set_maximizable"sv,
    "set_min_size"sv,
    "set_minimizable"sv,
    "set_overlay_icon"sv,
    "set_position"sv,
    "set_progress_bar"sv,
    "set_resizable"sv,
    "set_shadow"sv,
    "set_simple_fullscreen"sv,
    "set_size"sv,
    "set_size_constraints"sv,
    "set_skip_taskbar"sv,
    "set_theme"sv,
    "set_title"sv,
    "set_title_bar_style"sv,
    "set_visible_on_all_workspaces"sv,
    "show"sv,
    "start_dragging"sv,
    "start_resize_dragging"sv,
    "toggle_maximize"sv,
    "unmaximize"sv,
    "unminimize"sv,
};
// Added only to kChannelModule's full list in Catalog(). It is not in kGranted, so it yields no
// granted key.
constexpr std::array kChannelCommands = {kChannelFetchCommand};

// Entry order does not matter to the derived data, since Catalog() sorts. commands_of() returns
// only the first entry of a module.
constexpr std::array kGranted = {
    ModuleCommands{"app", kAppGranted},       ModuleCommands{"event", kEventGranted},
    ModuleCommands{"image", kImageGranted},   ModuleCommands{"menu", kMenuGranted},
    ModuleCommands{"path", kPathGranted},     ModuleCommands{"resources", kResourcesGranted},
    ModuleCommands{"tray", kTrayGranted},     ModuleCommands{"webview", kWebviewGranted},
    ModuleCommands{"window", kWindowGranted},
};
constexpr std::array kNotGranted = {
    ModuleCommands{"app", kAppNotGranted},
    ModuleCommands{"webview", kWebviewNotGranted},
    ModuleCommands{"window", kWindowNotGranted},
};
// Registration order of the modules that receive calls.
constexpr std::array kRegisteredModules = {
    "path"sv,      "event"sv, "window"sv, "webview"sv,    "app"sv,
    "resources"sv, "image"sv, "menu"sv,   kChannelModule,
};

// Linear search by module name. A module missing from the table gives an empty span and so
// contributes no commands.
std::span<const std::string_view> commands_of(std::span<const ModuleCommands> table,
                                              std::string_view module) {
  for (const ModuleCommands& entry : table) {
    if (entry.module == module) return entry.commands;
  }
  return {};
}

// A module's full list is derived from the two grant tables, so the data is written once.
struct Catalog {
  // Owns the full lists; `modules` holds spans into these vectors, so the vectors must not change
  // once built.
  std::vector<std::vector<std::string_view>> lists;
  std::vector<ModuleCommands> modules;
  // Sorted ascending and free of duplicates.
  std::vector<std::string> granted_keys;

  Catalog() {
    lists.reserve(kRegisteredModules.size());
    for (std::string_view module : kRegisteredModules) {
      std::vector<std::string_view> all;
      const auto granted = commands_of(kGranted, module);
      const auto refused = commands_of(kNotGranted, module);
      all.insert(all.end(), granted.begin(), granted.end());
      all.insert(all.end(), refused.begin(), refused.end());
      // kChannelModule is the only module that gets kChannelCommands on top of the two tables.
      if (module == kChannelModule)
        all.insert(all.end(), kChannelCommands.begin(), kChannelCommands.end());
      // Sorting gives the byte order that module_has_command()'s binary search needs. unique then
      // drops a command listed more than once, for example in both tables.
      std::ranges::sort(all);
      all.erase(std::unique(all.begin(), all.end()), all.end());
      lists.push_back(std::move(all));
    }
    // The spans are taken only after every list is complete, so each one refers to its list's
    // final contents.
    for (std::size_t i = 0; i < kRegisteredModules.size(); ++i) {
      modules.push_back(ModuleCommands{kRegisteredModules[i], lists[i]});
    }
    // Keys come from kGranted alone, so refused commands and the channel command never become
    // keys.
    for (const ModuleCommands& entry : kGranted) {
      for (std::string_view command : entry.commands) {
        granted_keys.push_back(make_command_key(entry.module, command));
      }
    }
    // Ascending order lets build_generated_access_table() append each key at the end of the map.
    std::ranges::sort(granted_keys);
    granted_keys.erase(std::unique(granted_keys.begin(), granted_keys.end()), granted_keys.end());
  }
};

const Catalog& catalog() {
  // Built on the first call; C++ makes concurrent first calls wait for that single construction.
  static const Catalog instance;
  return instance;
}

}  // namespace

std::span<const ModuleCommands> module_catalog() { return catalog().modules; }

// Both getters return spans over the constant tables.
std::span<const ModuleCommands> granted_catalog() { return kGranted; }

std::span<const ModuleCommands> not_granted_catalog() { return kNotGranted; }

std::string make_command_key(std::string_view module, std::string_view command) {
  std::string key;
  key.reserve(kModuleKeyPrefix.size() + module.size() + 1 + command.size());
  // For module "path" and command "join", the key is the prefix followed by "path|join";
  // classify() splits it back at the `|`.
  key.append(kModuleKeyPrefix).append(module).append("|").append(command);
  return key;
}

const std::vector<std::string>& granted_command_keys() { return catalog().granted_keys; }

bool module_exists(std::string_view module) {
  // Existence is decided by kRegisteredModules alone, not by the grant tables.
  return std::ranges::find(kRegisteredModules, module) != kRegisteredModules.end();
}

bool module_has_command(std::string_view module, std::string_view command) {
  for (const ModuleCommands& entry : module_catalog()) {
    // The binary search relies on the lists being sorted in Catalog(). An unknown module gives
    // false, though catalog_lookup() checks module_exists() first.
    if (entry.module == module) return std::ranges::binary_search(entry.commands, command);
  }
  return false;
}

}  // namespace sash
