/*
 * Turns JSON options into menus and menu entries and keeps per-web-view bookkeeping for them.
 * build_menu_object checks each kind's option names with only_members, reads typed options through
 * small readers, and builds children through `items` and item_from_json, which may recurse back
 * into it. item_from_json accepts either an existing resource id or an object with a `kind`. Each
 * built entry's id is registered with the context's handler channel. MenuBook, guarded by one
 * mutex, remembers which rid each object got in each web view and which channels want events for
 * each item id.
 */
#include "shell/modules/menu_resources.hpp"

#include <array>
#include <set>
#include <utility>

#include "shell/modules/image.hpp"
#include "shell/shell.hpp"

namespace sash::modules {
namespace {

using Json = nlohmann::json;

// Names accepted for a Predefined `item`, matched exactly and case-sensitively by a linear search.
// Note that "Fullscreen" maps to kToggleFullScreen.
constexpr std::array<std::pair<std::string_view, PredefinedKind>, 18> kPredefinedNames = {{
    {"About", PredefinedKind::kAbout},
    {"Services", PredefinedKind::kServices},
    {"Hide", PredefinedKind::kHide},
    {"HideOthers", PredefinedKind::kHideOthers},
    {"ShowAll", PredefinedKind::kShowAll},
    {"BringAllToFront", PredefinedKind::kBringAllToFront},
    {"Quit", PredefinedKind::kQuit},
    {"CloseWindow", PredefinedKind::kCloseWindow},
    {"Undo", PredefinedKind::kUndo},
    {"Redo", PredefinedKind::kRedo},
    {"Cut", PredefinedKind::kCut},
    {"Copy", PredefinedKind::kCopy},
    {"Paste", PredefinedKind::kPaste},
    {"SelectAll", PredefinedKind::kSelectAll},
    {"Fullscreen", PredefinedKind::kToggleFullScreen},
    {"Minimize", PredefinedKind::kMinimize},
    {"Maximize", PredefinedKind::kMaximize},
    {"Separator", PredefinedKind::kSeparator},
}};

// Checks that an options object holds only the members a kind knows.
Result<void> only_members(const Json& options, std::string_view kind,
                          const std::vector<std::string_view>& allowed) {
  // Only option names are checked here, not their values, and the first unknown name is reported.
  // Callers turn a null options value into an object or return before calling.
  if (!options.is_object())
    return Error{"the options of a " + std::string(kind) + " must be an object"};
  for (const auto& [key, value] : options.items()) {
    bool known = false;
    for (std::string_view name : allowed) known = known || key == name;
    if (!known) {
      return Error{"unknown option `" + key + "` for a " + std::string(kind)};
    }
  }
  return {};
}

// An absent member and a null member both mean "no value"; any non-string is an error.
Result<std::optional<std::string>> optional_text(const Json& options, std::string_view key) {
  auto it = options.find(key);
  if (it == options.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return Error{"the option `" + std::string(key) + "` must be a string"};
  return std::optional<std::string>{it->get<std::string>()};
}

// Absent or null gives `fallback`; any non-boolean is an error.
Result<bool> flag(const Json& options, std::string_view key, bool fallback) {
  auto it = options.find(key);
  if (it == options.end() || it->is_null()) return fallback;
  if (!it->is_boolean()) return Error{"the option `" + std::string(key) + "` must be a boolean"};
  return it->get<bool>();
}

Result<std::optional<Shortcut>> accelerator(const Json& options) {
  auto text = optional_text(options, "accelerator");
  if (!text) return std::move(text).take_error();
  // No text means no shortcut. Parse errors pass through unchanged, so the caller reports them.
  if (!*text) return std::optional<Shortcut>{};
  auto shortcut = parse_accelerator(**text);
  if (!shortcut) return std::move(shortcut).take_error();
  return std::optional<Shortcut>{*shortcut};
}

Result<std::optional<MenuIcon>> icon(BuildContext& context, const Json& options) {
  auto it = options.find("icon");
  if (it == options.end() || it->is_null()) return std::optional<MenuIcon>{};
  // Resolved in the context's shell and web view; the pixels are copied into the MenuIcon.
  auto image = image_from_argument(context.shell, context.webview, *it);
  if (!image) return std::move(image).take_error();
  return std::optional<MenuIcon>{MenuIcon{image->width, image->height, image->rgba}};
}

Result<std::vector<MenuEntryPtr>> items(BuildContext& context, const Json& options) {
  std::vector<MenuEntryPtr> out;
  auto it = options.find("items");
  // No `items`, or null, gives an empty list. Otherwise the first element that fails aborts the
  // whole list.
  if (it == options.end() || it->is_null()) return out;
  if (!it->is_array()) return Error{"the option `items` must be an array"};
  for (const Json& element : *it) {
    auto entry = item_from_json(context, element);
    if (!entry) return std::move(entry).take_error();
    out.push_back(std::move(entry).value());
  }
  return out;
}

Result<AboutMetadata> about_metadata(BuildContext& context, const Json& value) {
  AboutMetadata about;
  // Null metadata gives a default AboutMetadata with every field empty.
  if (value.is_null()) return about;
  if (Result<void> ok =
          only_members(value, "About item",
                       {"name", "version", "shortVersion", "copyright", "credits", "icon",
                        "authors", "comments", "license", "website", "websiteLabel"});
      !ok) {
    return std::move(ok).take_error();
  }
  const std::array<std::pair<std::string_view, std::optional<std::string>*>, 9> texts = {{
      {"name", &about.name},
      {"version", &about.version},
      {"shortVersion", &about.build_version},
      {"copyright", &about.copyright},
      {"credits", &about.credits},
      {"comments", &about.comments},
      {"license", &about.license},
      {"website", &about.website},
      {"websiteLabel", &about.website_label},
  }};
  for (const auto& [key, field] : texts) {
    auto text = optional_text(value, key);
    if (!text) return std::move(text).take_error();
    *field = *text;
  }
  if (auto it = value.find("authors"); it != value.end() && !it->is_null()) {
    if (!it->is_array()) return Error{"the option `authors` must be an array of strings"};
    std::vector<std::string> authors;
    for (const Json& author : *it) {
      if (!author.is_string()) return Error{"the option `authors` must be an array of strings"};
      authors.push_back(author.get<std::string>());
    }
    about.authors = std::move(authors);
  }
  auto image = icon(context, value);
  if (!image) return std::move(image).take_error();
  about.icon = *image;
  return about;
}

// Only contexts with a handler register anything; add_handler ignores a channel already listed for
// the same id.
void register_built(BuildContext& context, const MenuEntryPtr& entry) {
  if (context.handler) context.book.add_handler(entry->id(), context.handler);
}

}  // namespace

std::string kind_name(const MenuRef& ref) {
  if (ref.menu) return "Menu";
  switch (ref.entry->kind()) {
    case EntryKind::kItem:
      return "MenuItem";
    case EntryKind::kCheck:
      return "Check";
    case EntryKind::kIcon:
      return "Icon";
    case EntryKind::kPredefined:
      return "Predefined";
    case EntryKind::kSubmenu:
      return "Submenu";
  }
  // Reached only for a kind value outside the cases above.
  return "MenuItem";
}

std::optional<PredefinedKind> predefined_kind_from(std::string_view name) {
  for (const auto& [text, kind] : kPredefinedNames) {
    if (text == name) return kind;
  }
  return std::nullopt;
}

// Keyed by object address per web view. A remembered rid is reused only while the table still maps
// it to this same object. Example: an item got rid 4, the page closed 4, and now the item is added
// again and the new rid replaces 4 in the map.
ResourceId MenuBook::rid_of(ResourceTable& table, const std::string& webview, const MenuRef& ref) {
  std::lock_guard lock(mutex_);
  auto& known = rids_[webview];
  const void* key = ref.menu ? static_cast<const void*>(ref.menu.get())
                             : static_cast<const void*>(ref.entry.get());
  if (auto it = known.find(key); it != known.end()) {
    // Still the same object under that number (the page may have closed it since).
    const bool same = ref.menu ? table.get<Menu>(it->second) == ref.menu
                               : table.get<MenuEntry>(it->second) == ref.entry;
    if (same) return it->second;
  }
  const ResourceId rid = ref.menu ? table.add(ref.menu) : table.add(ref.entry);
  known[key] = rid;
  return rid;
}

// Duplicates are detected by pointer identity, so one channel is listed at most once per item id.
void MenuBook::add_handler(const std::string& item_id, std::shared_ptr<Channel> channel) {
  std::lock_guard lock(mutex_);
  auto& channels = handlers_[item_id];
  for (const auto& existing : channels) {
    if (existing == channel) return;
  }
  channels.push_back(std::move(channel));
}

// Returns a copy so callers can use it after the lock is released; an unknown id gives an empty
// list.
std::vector<std::shared_ptr<Channel>> MenuBook::handlers(const std::string& item_id) const {
  std::lock_guard lock(mutex_);
  auto it = handlers_.find(item_id);
  return it == handlers_.end() ? std::vector<std::shared_ptr<Channel>>{} : it->second;
}

// The web view table is searched first, then the application table, and within each table a Menu
// match is tried before a MenuEntry.
Result<MenuRef> find_menu(Shell& shell, const std::string& webview, ResourceId rid) {
  for (ResourceTable* table :
       {&shell.manager().webview_resources(webview), &shell.manager().app_resources()}) {
    if (auto menu = table->get<Menu>(rid)) return MenuRef{menu, nullptr};
    if (auto entry = table->get<MenuEntry>(rid)) return MenuRef{nullptr, entry};
  }
  return Error{"unknown menu resource " + std::to_string(rid)};
}

Result<MenuEntryPtr> item_from_json(BuildContext& context, const Json& value) {
  // An integer in [0, UINT32_MAX] is taken as a resource id. Example: -1 fails with "unknown menu
  // resource -1".
  if (value.is_number_unsigned() || value.is_number_integer()) {
    const auto number = value.get<long long>();
    if (number < 0 || number > static_cast<long long>(UINT32_MAX)) {
      return Error{"unknown menu resource " + value.dump()};
    }
    auto ref = find_menu(context.shell, context.webview, static_cast<ResourceId>(number));
    if (!ref) return std::move(ref).take_error();
    if (!ref->entry) return Error{"a menu bar cannot be an item of another menu"};
    return ref->entry;
  }
  if (value.is_object()) {
    auto kind = value.find("kind");
    if (kind == value.end() || !kind->is_string()) {
      return Error{"an item object needs a `kind` text"};
    }
    // `kind` is removed so the remaining members can be checked against that kind's allowed list,
    // which never includes "kind".
    Json options = value;
    options.erase("kind");
    auto built = build_menu_object(context, kind->get<std::string>(), options);
    if (!built) return std::move(built).take_error();
    if (!built->entry) return Error{"a menu bar cannot be an item of another menu"};
    return built->entry;
  }
  return Error{"an item must be a resource id or an object with a `kind`"};
}

Result<MenuRef> build_menu_object(BuildContext& context, std::string_view kind, const Json& given) {
  // Null options become an empty object. `id` is read before the kind is looked at, so a
  // non-string id fails first for every kind.
  const Json options = given.is_null() ? Json::object() : given;
  auto id = optional_text(options, "id");
  if (!id) return std::move(id).take_error();
  if (kind == "Menu") {
    if (Result<void> ok = only_members(options, kind, {"id", "items"}); !ok) {
      return std::move(ok).take_error();
    }
    auto children = items(context, options);
    if (!children) return std::move(children).take_error();
    auto menu = make_menu(*id, std::move(children).value());
    if (!menu) return std::move(menu).take_error();
    return MenuRef{*menu, nullptr};
  }

  // Starts as an error, so a kind matching no branch falls through to the check below and is
  // returned as "unknown menu kind".
  Result<MenuEntryPtr> entry = Error{"unknown menu kind `" + std::string(kind) + "`"};
  if (kind == "MenuItem" || kind == "Check" || kind == "Icon" || kind == "Submenu") {
    std::vector<std::string_view> allowed = {"id", "text", "enabled", "accelerator"};
    if (kind == "Check") allowed = {"id", "text", "enabled", "accelerator", "checked"};
    if (kind == "Icon") allowed = {"id", "text", "enabled", "accelerator", "icon"};
    // Submenus take no accelerator. Defaults for the entry kinds: text "", enabled true, checked
    // false.
    if (kind == "Submenu") allowed = {"id", "text", "enabled", "items"};
    if (Result<void> ok = only_members(options, kind, allowed); !ok) {
      return std::move(ok).take_error();
    }
    auto text = optional_text(options, "text");
    if (!text) return std::move(text).take_error();
    auto enabled = flag(options, "enabled", true);
    if (!enabled) return std::move(enabled).take_error();
    if (kind == "Submenu") {
      auto children = items(context, options);
      if (!children) return std::move(children).take_error();
      entry = make_submenu(
          SubmenuOptions{*id, text->value_or(""), *enabled, std::move(children).value()});
    } else {
      auto shortcut = accelerator(options);
      if (!shortcut) return std::move(shortcut).take_error();
      if (kind == "MenuItem") {
        entry = make_item(ItemOptions{*id, text->value_or(""), *enabled, *shortcut});
      } else if (kind == "Check") {
        auto checked = flag(options, "checked", false);
        if (!checked) return std::move(checked).take_error();
        entry = make_check_item(
            CheckItemOptions{*id, text->value_or(""), *enabled, *checked, *shortcut});
      } else {
        auto image = icon(context, options);
        if (!image) return std::move(image).take_error();
        entry = make_icon_item(IconItemOptions{*id, text->value_or(""), *enabled,
                                               std::move(image).value(), *shortcut});
      }
    }
  } else if (kind == "Predefined") {
    if (Result<void> ok = only_members(options, kind, {"id", "text", "item"}); !ok) {
      return std::move(ok).take_error();
    }
    auto text = optional_text(options, "text");
    if (!text) return std::move(text).take_error();
    auto item = options.find("item");
    // A missing `item` fails here. A present but null or non-name value reaches the final else
    // below.
    if (item == options.end()) return Error{"a Predefined item needs its `item`"};
    PredefinedOptions predefined;
    predefined.id = *id;
    predefined.text = *text;
    if (item->is_string()) {
      auto found = predefined_kind_from(item->get<std::string>());
      if (!found) return Error{"unknown predefined item `" + item->get<std::string>() + "`"};
      predefined.kind = *found;
      // "About" by name gets empty metadata, while the {"About": …} form parses it; a null inside
      // that form also gives empty metadata.
      if (*found == PredefinedKind::kAbout) predefined.about = AboutMetadata{};
    } else if (item->is_object() && item->size() == 1 && item->contains("About")) {
      auto about = about_metadata(context, (*item)["About"]);
      if (!about) return std::move(about).take_error();
      predefined.kind = PredefinedKind::kAbout;
      predefined.about = std::move(about).value();
    } else {
      return Error{"a predefined `item` is a name, or {\"About\": metadata}"};
    }
    entry = make_predefined(std::move(predefined), context.app_name);
  }
  if (!entry) return std::move(entry).take_error();
  // Only entries are registered, and only after a successful build. Children built inline were
  // registered during their own builds, before their parent.
  register_built(context, *entry);
  return MenuRef{nullptr, *entry};
}

}  // namespace sash::modules
