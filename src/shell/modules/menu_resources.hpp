#pragma once
// Menus and menu items that pages hold as resources of their web view, how pages describe
// them, and where their menu events go.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "shell/resource_table.hpp"
#include "webview/channel.hpp"
#include "window_host/menu.hpp"

namespace sash {
class Shell;
}

namespace sash::modules {

// A menu bar or one entry (item, check, icon, predefined item or submenu).
struct MenuRef {
  MenuPtr menu;
  MenuEntryPtr entry;
  [[nodiscard]] bool is_container() const { return menu || (entry && entry->is_submenu()); }
  [[nodiscard]] const std::string& id() const { return menu ? menu->id() : entry->id(); }
};

// "Menu", "MenuItem", "Check", "Icon", "Predefined" or "Submenu".
[[nodiscard]] std::string kind_name(const MenuRef& ref);

// The predefined kind a page names ("Copy", "CloseWindow", "About", ...).
[[nodiscard]] std::optional<PredefinedKind> predefined_kind_from(std::string_view name);

// How the menu module keeps its resources: the resource id each web view holds for each menu
// object (so the same object keeps its number), and the channels of items built by pages.
class MenuBook {
 public:
  // The id under which `webview` holds the object, adding it to `table` when it holds none.
  ResourceId rid_of(ResourceTable& table, const std::string& webview, const MenuRef& ref);
  // Menu events of the item with this identifier go to the channel.
  void add_handler(const std::string& item_id, std::shared_ptr<Channel> channel);
  // The channels that receive the events of an item.
  [[nodiscard]] std::vector<std::shared_ptr<Channel>> handlers(const std::string& item_id) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::map<const void*, ResourceId>> rids_;
  std::map<std::string, std::vector<std::shared_ptr<Channel>>> handlers_;
};

// The menu object a web view holds under `rid` (its own table, then the application's).
[[nodiscard]] Result<MenuRef> find_menu(Shell& shell, const std::string& webview, ResourceId rid);

// Builds a menu object from the page's description, `kind` plus its options. Items given as
// objects are built the same way; numbers name objects the web view already holds. Every item
// built gets `handler` (when given) for its menu events.
struct BuildContext {
  Shell& shell;
  std::string webview;
  MenuBook& book;
  std::shared_ptr<Channel> handler;
  std::string app_name;
};
[[nodiscard]] Result<MenuRef> build_menu_object(BuildContext& context, std::string_view kind,
                                                const nlohmann::json& options);
// One element of an `items` list: a resource id, or an object with `kind` and its options.
[[nodiscard]] Result<MenuEntryPtr> item_from_json(BuildContext& context,
                                                  const nlohmann::json& value);

}  // namespace sash::modules
