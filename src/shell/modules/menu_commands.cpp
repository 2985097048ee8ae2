/*
 * Registers the handlers of the "menu" command module: creating menus and items from JSON, editing
 * the children of menus and submenus, reading and setting item properties, installing a menu as
 * the menu bar and showing pop-up menus. Every handler takes a resource id, resolves it to a
 * MenuRef (a top-level menu or an entry) and answers either null or a `describe` record. One
 * shared MenuBook is captured by the handlers. It hands out resource ids per web view and
 * remembers which channels want events for items built with a handler. A choice in a pop-up either
 * runs a predefined action or is forwarded as a menu event, and the listener set up last sends
 * each event id to the channels the book holds for it.
 */
#include <utility>

#include "base/json.hpp"
#include "shell/modules/channels.hpp"
#include "shell/modules/image.hpp"
#include "shell/modules/menu_resources.hpp"
#include "shell/modules/modules.hpp"
#include "shell/modules/support.hpp"
#include "window_host/menu_default.hpp"
#include "window_host/menu_default_config.hpp"
#include "window_host/menu_events.hpp"
#include "window_host/menu_install.hpp"
#include "window_host/menu_linux.hpp"

namespace sash::modules {
namespace {

using Book = std::shared_ptr<MenuBook>;

// Answers {rid, id, kind}, for example {"rid": 7, "id": "save", "kind": "MenuItem"}. The book
// reuses the rid this web view already has for the object if its table still maps that rid to it;
// otherwise the object is added to the table under a new rid.
Json describe(Shell& shell, MenuBook& book, const std::string& webview, const MenuRef& ref) {
  const ResourceId rid = book.rid_of(shell.manager().webview_resources(webview), webview, ref);
  return Json{{"rid", rid}, {"id", ref.id()}, {"kind", kind_name(ref)}};
}

// Errors from reading "rid" pass through unchanged. Lookup tries the caller's web view resources
// first, then the application resources.
Result<MenuRef> menu_argument(Shell& shell, const ModuleCall& call, const CommandArgs& args) {
  auto rid = args.get<ResourceId>("rid");
  if (!rid) return std::move(rid).take_error();
  return find_menu(shell, call.webview_label, *rid);
}

// A top-level Menu has no entry, so every property command refuses it here before touching
// anything.
Result<MenuEntryPtr> entry_argument(Shell& shell, const ModuleCall& call, const CommandArgs& args) {
  auto ref = menu_argument(shell, call, args);
  if (!ref) return std::move(ref).take_error();
  if (!ref->entry) return Error{"a menu bar has no such property; use one of its items"};
  return ref->entry;
}

// Only refs for which is_container() holds get past this check. The child-editing commands and
// popup rely on it before calling `children`.
Result<MenuRef> container_argument(Shell& shell, const ModuleCall& call, const CommandArgs& args) {
  auto ref = menu_argument(shell, call, args);
  if (!ref) return std::move(ref).take_error();
  if (!ref->is_container()) return Error{"the resource is not a menu or a submenu"};
  return ref;
}

// With the default null handler, entries built through this context are not registered with any
// channel. So items built inline by append, prepend or insert get no event channel of their own.
BuildContext build_context(Shell& shell, const ModuleCall& call, MenuBook& book,
                           std::shared_ptr<Channel> handler = nullptr) {
  return BuildContext{shell, call.webview_label, book, std::move(handler),
                      shell.platform().application_name()};
}

// Every element is resolved or built before anything is added, and the first bad element fails the
// whole call with the error reported against "items".
Result<std::vector<MenuEntryPtr>> items_argument(Shell& shell, const ModuleCall& call,
                                                 const CommandArgs& args, MenuBook& book) {
  auto value = args.get<Json>("items");
  if (!value) return std::move(value).take_error();
  if (!value->is_array()) return invalid_arg(call.command, "items", "expected an array");
  BuildContext context = build_context(shell, call, book);
  std::vector<MenuEntryPtr> out;
  for (const Json& element : *value) {
    auto entry = item_from_json(context, element);
    if (!entry) return invalid_arg(call.command, "items", entry.error());
    out.push_back(std::move(entry).value());
  }
  return out;
}

// Adds items one by one; stops at the first refusal (those added before stay).
Result<Json> add_items(
    Shell& shell, ModuleCall& call, const CommandArgs& args, MenuBook& book,
    const std::function<Result<void>(const MenuRef&, MenuEntryPtr, std::size_t)>& add) {
  // The container is checked and all items are parsed before `add` runs once. A malformed element
  // therefore leaves the container untouched, while a refusal from `add` keeps the earlier
  // additions.
  auto ref = container_argument(shell, call, args);
  if (!ref) return std::move(ref).take_error();
  auto entries = items_argument(shell, call, args, book);
  if (!entries) return std::move(entries).take_error();
  // The zero-based position within the given list, which prepend and insert add to their base
  // position to keep the given order.
  std::size_t index = 0;
  for (MenuEntryPtr& entry : *entries) {
    if (Result<void> added = add(*ref, std::move(entry), index++); !added) {
      return std::move(added).take_error();
    }
  }
  return Json(nullptr);
}

// Precondition: `ref` is a container. When `menu` is null this dereferences `entry` without a
// check.
const std::vector<MenuEntryPtr>& children(const MenuRef& ref) {
  return ref.menu ? ref.menu->items() : ref.entry->items();
}

// What a predefined item chosen from a pop-up menu does on Linux.
void perform_predefined(Shell& shell, const std::string& window_label, PredefinedKind kind) {
  WindowHost& host = shell.host();
  // Null when no window has this label. Only the per-window cases below check it; close and quit
  // do not need it.
  platform::NativeWindow* window = host.window(window_label);
  // Looks every label up again and skips labels that no longer have a live window.
  const auto each_window = [&host](const std::function<void(platform::NativeWindow&)>& act) {
    for (const std::string& label : host.window_labels()) {
      if (platform::NativeWindow* w = host.window(label)) act(*w);
    }
  };
  switch (kind) {
    case PredefinedKind::kCloseWindow:
      // The close result is discarded; a pop-up callback returns nothing, so there is no caller to
      // report it to.
      static_cast<void>(host.close_window(window_label));
      break;
    case PredefinedKind::kMinimize:
      if (window != nullptr) window->set_minimized(true);
      break;
    case PredefinedKind::kMaximize:
      // Toggles: a maximized window is restored and any other window is maximized, and likewise
      // for full screen below.
      if (window != nullptr) window->set_maximized(!window->is_maximized());
      break;
    case PredefinedKind::kToggleFullScreen:
      if (window != nullptr) window->set_fullscreen(!window->is_fullscreen());
      break;
    case PredefinedKind::kQuit:
      host.terminate();
      break;
    case PredefinedKind::kHide:
      // Hide minimizes every window and ShowAll un-minimizes every window.
      each_window([](platform::NativeWindow& w) { w.set_minimized(true); });
      break;
    case PredefinedKind::kShowAll:
      each_window([](platform::NativeWindow& w) { w.set_minimized(false); });
      break;
    case PredefinedKind::kBringAllToFront:
      each_window([](platform::NativeWindow& w) { w.focus(); });
      break;
    // About, Services, HideOthers and Separator also fall through to here and do nothing.
    default:
      break;  // the editing commands go to the web view through the backend
  }
}

// Maps the six editing kinds to the command names handed to the pop-up backend; any other kind
// gives an empty string.
std::string editing_command(PredefinedKind kind) {
  switch (kind) {
    case PredefinedKind::kUndo:
      return "undo";
    case PredefinedKind::kRedo:
      return "redo";
    case PredefinedKind::kCut:
      return "cut";
    case PredefinedKind::kCopy:
      return "copy";
    case PredefinedKind::kPaste:
      return "paste";
    case PredefinedKind::kSelectAll:
      return "select-all";
    default:
      return {};
  }
}

// The pop-up description of entries; `chosen` collects the entries by token.
std::vector<platform::PopupMenuItem> popup_items(const std::vector<MenuEntryPtr>& entries,
                                                 std::vector<MenuEntryPtr>& chosen) {
  // Tokens are indices into `chosen`, given depth-first with each parent before its children.
  // Example: [A, Sub{B, C}, D] gives A=0, Sub=1, B=2, C=3, D=4. Every listed entry gets a token,
  // separators and submenus included, so the callback can index `chosen` directly.
  std::vector<platform::PopupMenuItem> out;
  for (const MenuEntryPtr& entry : linux_visible_items(entries)) {
    platform::PopupMenuItem item;
    item.text = entry->text();
    item.enabled = entry->is_enabled();
    // The token is taken before the recursion below, so a submenu's token is always smaller than
    // its children's.
    item.token = chosen.size();
    chosen.push_back(entry);
    if (entry->is_separator()) {
      item.kind = platform::PopupMenuItem::Kind::kSeparator;
    } else if (entry->is_submenu()) {
      item.kind = platform::PopupMenuItem::Kind::kSubmenu;
      item.children = popup_items(entry->items(), chosen);
    } else if (entry->kind() == EntryKind::kCheck) {
      item.kind = platform::PopupMenuItem::Kind::kCheck;
      item.checked = entry->is_checked();
    } else {
      // Icons are copied only for entries that are not separators, submenus or check items; the
      // pixels go into the pop-up description.
      if (entry->icon()) {
        item.icon =
            platform::IconImage{entry->icon()->width, entry->icon()->height, entry->icon()->rgba};
      }
      // Predefined editing items carry their command name so the backend can act on the web view.
      // Other predefined kinds are run by perform_predefined when chosen.
      if (auto kind = entry->predefined()) item.editing_command = editing_command(*kind);
    }
    out.push_back(std::move(item));
  }
  return out;
}

// "new" needs `kind`, while `options` and `handler` are optional. With a handler, the channel is
// opened for the caller's web view and every entry built in this call, nested ones included, is
// registered with it.
Result<void> add_creation(CommandModule& m, const Book& book) {
  if (auto r = set_json_handler(
          m, "new",
          [book](Shell& s, ModuleCall& call, const CommandArgs& args) -> Result<Json> {
            auto kind = args.get<std::string>("kind");
            if (!kind) return std::move(kind).take_error();
            auto options = args.get_optional<Json>("options");
            if (!options) return std::move(options).take_error();
            auto handler = args.get_optional<Json>("handler");
            if (!handler) return std::move(handler).take_error();
            std::shared_ptr<Channel> channel;
            if (*handler) {
              auto id = parse_channel_argument(**handler);
              if (!id) return invalid_arg(call.command, "handler", id.error());
              channel = open_channel(s, call.webview_label, *id);
            }
            BuildContext context = build_context(s, call, *book, channel);
            // Missing options count as an empty object, so a kind with no required options can be
            // built from just its name.
            auto built = build_menu_object(context, *kind, options->value_or(Json::object()));
            if (!built) return invalid_arg(call.command, "options", built.error());
            // The built object exists only through the caller's resource table from here on.
            return describe(s, *book, call.webview_label, *built);
          });
      !r)
    return r;
  // "create_default" builds the default menu from the config, package info and application name.
  // It only describes the result and does not install it.
  return set_json_handler(
      m, "create_default", [book](Shell& s, ModuleCall& call, const CommandArgs&) -> Result<Json> {
        const Manager& manager = s.manager();
        auto menu = build_default_menu(default_menu_inputs(
            manager.config(), manager.context().package_info, s.platform().application_name()));
        if (!menu) return std::move(menu).take_error();
        return describe(s, *book, call.webview_label, MenuRef{*menu, nullptr});
      });
}

// All registrations are attempted. The first failed one is returned only after the rest have been
// tried.
Result<void> add_containers(CommandModule& m, const Book& book) {
  std::vector<Result<void>> results;
  results.push_back(
      set_json_handler(m, "append", [book](Shell& s, ModuleCall& call, const CommandArgs& args) {
        return add_items(s, call, args, *book,
                         [](const MenuRef& ref, MenuEntryPtr entry, std::size_t) {
                           return ref.menu ? ref.menu->append(std::move(entry))
                                           : ref.entry->append(std::move(entry));
                         });
      }));
  results.push_back(
      set_json_handler(m, "prepend", [book](Shell& s, ModuleCall& call, const CommandArgs& args) {
        // Prepended in the order given: the first item ends up first.
        return add_items(s, call, args, *book,
                         [](const MenuRef& ref, MenuEntryPtr entry, std::size_t index) {
                           // Inserting at 0, 1, 2… keeps the given order. Example: children [X],
                           // items [A, B]: A at 0 gives [A, X], then B at 1 gives [A, B, X].
                           return ref.menu ? ref.menu->insert(std::move(entry), index)
                                           : ref.entry->insert(std::move(entry), index);
                         });
      }));
  results.push_back(set_json_handler(
      m, "insert", [book](Shell& s, ModuleCall& call, const CommandArgs& args) -> Result<Json> {
        // `position` is read before the container and items, so a missing position fails before
        // anything else is checked.
        auto position = args.get<std::size_t>("position");
        if (!position) return std::move(position).take_error();
        const std::size_t at = *position;
        return add_items(s, call, args, *book,
                         [at](const MenuRef& ref, MenuEntryPtr entry, std::size_t index) {
                           // Example: children [A, B, C, D], position 2, items [X, Y]: X at 2,
                           // then Y at 3 gives [A, B, X, Y, C, D].
                           return ref.menu ? ref.menu->insert(std::move(entry), at + index)
                                           : ref.entry->insert(std::move(entry), at + index);
                         });
      }));
  results.push_back(set_json_handler(
      m, "remove", [](Shell& s, ModuleCall& call, const CommandArgs& args) -> Result<Json> {
        // The item is found by its own resource id and handed by reference to the container's
        // remove, which decides what happens when it is not a child.
        auto ref = container_argument(s, call, args);
        if (!ref) return std::move(ref).take_error();
        auto item = args.get<ResourceId>("item");
        if (!item) return std::move(item).take_error();
        auto target = find_menu(s, call.webview_label, *item);
        if (!target) return std::move(target).take_error();
        if (!target->entry) return Error{"a menu bar is never an item of another menu"};
        Result<void> removed =
            ref->menu ? ref->menu->remove(*target->entry) : ref->entry->remove(*target->entry);
        if (!removed) return std::move(removed).take_error();
        return Json(nullptr);
      }));
  results.push_back(set_json_handler(
      m, "remove_at", [book](Shell& s, ModuleCall& call, const CommandArgs& args) -> Result<Json> {
        auto ref = container_argument(s, call, args);
        if (!ref) return std::move(ref).take_error();
        auto position = args.get<std::size_t>("position");
        if (!position) return std::move(position).take_error();
        // An out-of-range position answers null, not an error. Example: with three children,
        // position 3 answers null.
        if (*position >= children(*ref).size()) return Json(nullptr);
        auto removed =
            ref->menu ? ref->menu->remove_at(*position) : ref->entry->remove_at(*position);
        if (!removed) return std::move(removed).take_error();
        // The removed entry is described, so the caller gets a rid for it even after it has left
        // the container.
        return describe(s, *book, call.webview_label, MenuRef{nullptr, *removed});
      }));
  results.push_back(set_json_handler(
      m, "items", [book](Shell& s, ModuleCall& call, const CommandArgs& args) -> Result<Json> {
        auto ref = container_argument(s, call, args);
        if (!ref) return std::move(ref).take_error();
        Json out = Json::array();
        for (const MenuEntryPtr& entry : children(*ref)) {
          out.push_back(describe(s, *book, call.webview_label, MenuRef{nullptr, entry}));
        }
        return out;
      }));
  results.push_back(set_json_handler(
      m, "get", [book](Shell& s, ModuleCall& call, const CommandArgs& args) -> Result<Json> {
        auto ref = container_argument(s, call, args);
        if (!ref) return std::move(ref).take_error();
        auto id = args.get<std::string>("id");
        if (!id) return std::move(id).take_error();
        // A missing id answers null rather than an error.
        MenuEntryPtr entry = ref->menu ? ref->menu->get(*id) : ref->entry->get(*id);
        if (!entry) return Json(nullptr);
        return describe(s, *book, call.webview_label, MenuRef{nullptr, entry});
      }));
  for (auto& result : results) {
    if (!result) return std::move(result).take_error();
  }
  return {};
}

Result<void> add_properties(CommandModule& m) {
  std::vector<Result<void>> results;
  // Captures `m` by reference; it is only called while this function runs. The value returned by
  // `get` is converted straight to Json.
  const auto getter = [&m](std::string_view command, auto get) {
    return set_json_handler(
        m, command, [get](Shell& s, ModuleCall& call, const CommandArgs& args) -> Result<Json> {
          auto entry = entry_argument(s, call, args);
          if (!entry) return std::move(entry).take_error();
          return Json(get(**entry));
        });
  };
  results.push_back(getter("text", [](const MenuEntry& e) { return e.text(); }));
  results.push_back(getter("is_enabled", [](const MenuEntry& e) { return e.is_enabled(); }));
  results.push_back(getter("is_checked", [](const MenuEntry& e) { return e.is_checked(); }));
  results.push_back(set_json_handler(
      m, "set_text", [](Shell& s, ModuleCall& call, const CommandArgs& args) -> Result<Json> {
        auto entry = entry_argument(s, call, args);
        if (!entry) return std::move(entry).take_error();
        auto text = args.get<std::string>("text");
        if (!text) return std::move(text).take_error();
        if (Result<void> r = (*entry)->set_text(*text); !r) return std::move(r).take_error();
        return Json(nullptr);
      }));
  results.push_back(set_json_handler(
      m, "set_enabled", [](Shell& s, ModuleCall& call, const CommandArgs& args) -> Result<Json> {
        auto entry = entry_argument(s, call, args);
        if (!entry) return std::move(entry).take_error();
        auto enabled = args.get<bool>("enabled");
        if (!enabled) return std::move(enabled).take_error();
        (*entry)->set_enabled(*enabled);
        return Json(nullptr);
      }));
  results.push_back(set_json_handler(
      m, "set_checked", [](Shell& s, ModuleCall& call, const CommandArgs& args) -> Result<Json> {
        auto entry = entry_argument(s, call, args);
        if (!entry) return std::move(entry).take_error();
        auto checked = args.get<bool>("checked");
        if (!checked) return std::move(checked).take_error();
        if (Result<void> r = (*entry)->set_checked(*checked); !r) return std::move(r).take_error();
        return Json(nullptr);
      }));
  results.push_back(
      set_json_handler(m, "set_accelerator",
                       [](Shell& s, ModuleCall& call, const CommandArgs& args) -> Result<Json> {
                         auto entry = entry_argument(s, call, args);
                         if (!entry) return std::move(entry).take_error();
                         // An absent or null accelerator clears the shortcut; a string must parse,
                         // or the error is reported against "accelerator".
                         auto text = args.get_optional<std::string>("accelerator");
                         if (!text) return std::move(text).take_error();
                         std::optional<Shortcut> shortcut;
                         if (*text) {
                           auto parsed = parse_accelerator(**text);
                           if (!parsed)
                             return invalid_arg(call.command, "accelerator", parsed.error());
                           shortcut = *parsed;
                         }
                         if (Result<void> r = (*entry)->set_accelerator(shortcut); !r) {
                           return std::move(r).take_error();
                         }
                         return Json(nullptr);
                       }));
  results.push_back(set_json_handler(
      m, "set_icon", [](Shell& s, ModuleCall& call, const CommandArgs& args) -> Result<Json> {
        auto entry = entry_argument(s, call, args);
        if (!entry) return std::move(entry).take_error();
        // An absent or null icon clears it. Otherwise the image is resolved in the caller's web
        // view and its pixels are moved into the MenuIcon.
        auto value = args.get_optional<Json>("icon");
        if (!value) return std::move(value).take_error();
        std::optional<MenuIcon> icon;
        if (*value) {
          auto image = image_from_argument(s, call.webview_label, **value);
          if (!image) return invalid_arg(call.command, "icon", image.error());
          icon = MenuIcon{image->width, image->height, std::move(image->rgba)};
        }
        if (Result<void> r = (*entry)->set_icon(std::move(icon)); !r) {
          return std::move(r).take_error();
        }
        return Json(nullptr);
      }));
  for (auto& result : results) {
    if (!result) return std::move(result).take_error();
  }
  return {};
}

// Makes a menu the application's menu bar, as the shell installs its default one; answers the
// menu bar it replaces (as a resource of the caller), or null.
Result<Json> install(Shell& s, ModuleCall& call, const CommandArgs& args, MenuBook& book) {
  auto ref = menu_argument(s, call, args);
  if (!ref) return std::move(ref).take_error();
  if (!ref->menu) return Error{"only a menu bar (kind Menu) can be installed"};
  // Read before installing, so the answer is the menu bar that was current when the call began.
  MenuPtr previous = s.manager().app_menu();
  // Without a native menu bar the native install is skipped, but the menu is still recorded and
  // set as the app menu below. Each install uses a fresh registry.
  if (platform::MenuBar* bar = s.platform().menu_bar()) {
    MenuRegistry registry;
    if (Result<void> r = install_app_menu(registry, ref->menu, *bar); !r) {
      return std::move(r).take_error();
    }
  }
  s.manager().record_menu(ref->menu);
  s.manager().set_app_menu(ref->menu);
  // Reinstalling the current menu answers null rather than describing itself.
  if (!previous || previous == ref->menu) return Json(nullptr);
  // The previous menu is described in the caller's resources, so it may get a new rid in this web
  // view.
  return describe(s, book, call.webview_label, MenuRef{previous, nullptr});
}

Result<void> add_installation(CommandModule& m, const Book& book) {
  std::vector<Result<void>> results;
  results.push_back(set_json_handler(m, "set_as_app_menu",
                                     [book](Shell& s, ModuleCall& call, const CommandArgs& args) {
                                       return install(s, call, args, *book);
                                     }));
  // Linux windows show the application's menu bar; a window's own menu is that menu bar.
  results.push_back(
      set_json_handler(m, "set_as_window_menu",
                       [book](Shell& s, ModuleCall& call, const CommandArgs& args) -> Result<Json> {
                         // The window label only gates the call; once the window exists, the menu
                         // is installed exactly as set_as_app_menu does.
                         auto window = target_window_label(call, args);
                         if (!window) return std::move(window).take_error();
                         if (!s.host().has_window(*window)) return Error{"window not found"};
                         return install(s, call, args, *book);
                       }));
  // macOS registers these submenus with the system; Linux has nothing to register them with.
  for (std::string_view command : {"set_as_help_menu_for_nsapp", "set_as_windows_menu_for_nsapp"}) {
    results.push_back(set_json_handler(
        m, command, [](Shell& s, ModuleCall& call, const CommandArgs& args) -> Result<Json> {
          // Only validates the argument; no state changes on either success or failure.
          auto entry = entry_argument(s, call, args);
          if (!entry) return std::move(entry).take_error();
          if (!(*entry)->is_submenu()) return Error{"the resource is not a submenu"};
          return Json(nullptr);
        }));
  }
  results.push_back(set_json_handler(
      m, "popup", [](Shell& s, ModuleCall& call, const CommandArgs& args) -> Result<Json> {
        auto ref = container_argument(s, call, args);
        if (!ref) return std::move(ref).take_error();
        auto label = target_window_label(call, args);
        if (!label) return std::move(label).take_error();
        platform::NativeWindow* window = s.host().window(*label);
        if (window == nullptr) return Error{"window not found"};
        auto at_json = args.get_optional<Json>("at");
        if (!at_json) return std::move(at_json).take_error();
        std::optional<platform::LogicalPoint> at;
        if (*at_json) {
          // The point is converted using the target window's scale factor.
          auto point = position_from_json(**at_json, window->scale_factor());
          if (!point) return invalid_arg(call.command, "at", point.error());
          at = *point;
        }
        // Shared so the callback keeps the listed entries alive after this handler has returned.
        auto chosen = std::make_shared<std::vector<MenuEntryPtr>>();
        std::vector<platform::PopupMenuItem> items = popup_items(children(*ref), *chosen);
        // A raw pointer: the callback relies on the shell outliving the pop-up.
        Shell* shell = &s;
        const std::string window_label = *label;
        Result<void> shown = window->popup_menu(std::move(items), at,
                                                [shell, chosen, window_label](std::size_t token) {
                                                  // Tokens outside the listed range are ignored.
                                                  if (token >= chosen->size()) return;
                                                  MenuEntry& entry = *(*chosen)[token];
                                                  // Predefined entries run their action and forward no
                                                  // menu event. Other entries forward an event id only
                                                  // if `activate` yields one.
                                                  if (auto kind = entry.predefined()) {
                                                    perform_predefined(*shell, window_label, *kind);
                                                    return;
                                                  }
                                                  if (auto event = activate(entry))
                                                    shell->forward_menu_event(event->id);
                                                });
        if (!shown) return std::move(shown).take_error();
        return Json(nullptr);
      }));
  for (auto& result : results) {
    if (!result) return std::move(result).take_error();
  }
  return {};
}

}  // namespace

// Runs the four registration groups in order and stops at the first failure. One book is shared by
// the handlers and the listener; the property handlers take no book because they never describe
// anything.
Result<void> add_menu_commands(Shell& shell) {
  auto found = command_module(shell, "menu");
  if (!found) return std::move(found).take_error();
  CommandModule& module = **found;
  auto book = std::make_shared<MenuBook>();
  if (Result<void> r = add_creation(module, book); !r) return r;
  if (Result<void> r = add_containers(module, book); !r) return r;
  if (Result<void> r = add_properties(module); !r) return r;
  if (Result<void> r = add_installation(module, book); !r) return r;
  // Items that pages built send their events to the channel given when they were made.
  shell.manager().menu_listeners().listen([book](const MenuEvent& event) {
    // `handlers` returns a copy, so sending happens outside the book's lock. Ids with no
    // registered channel send nothing.
    for (const auto& channel : book->handlers(event.id)) channel->send_json(json_quote(event.id));
  });
  return {};
}

}  // namespace sash::modules
