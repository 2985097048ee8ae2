#pragma once
// The application menu model: menus, submenus and items, independent of any toolkit.
// Every object lives on the main thread; a backend renders it and re-renders on the change
// notifications each object sends.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "window_host/menu_shortcut.hpp"

namespace sash {

// The standard kinds of item whose label, shortcut and action come from the kind.
enum class PredefinedKind : std::uint8_t {
  kAbout,
  kServices,
  kHide,
  kHideOthers,
  kShowAll,
  kBringAllToFront,
  kQuit,
  kCloseWindow,
  kUndo,
  kRedo,
  kCut,
  kCopy,
  kPaste,
  kSelectAll,
  kToggleFullScreen,
  kMinimize,
  kMaximize,
  kSeparator,
};

// Where a predefined item's action goes when activated.
enum class ActionTarget : std::uint8_t {
  kNone,         // no action (Services carries the system's services submenu; separators)
  kItem,         // back to the menu toolkit (About opens the About panel)
  kFocusedView,  // the web view with keyboard focus (editing commands)
  kKeyWindow,    // the active window
  kApplication,  // the application itself
};

struct PredefinedInfo {
  PredefinedKind kind;
  std::string_view label;  // before mnemonic stripping; the bare word for About, Hide, Quit
  bool takes_app_name;     // label is the word, a space and the application name, trimmed
  std::string_view key;    // empty: no shortcut
  Modifiers modifiers;
  std::string_view action;  // the standard AppKit action selector, empty when none
  ActionTarget target;
};

[[nodiscard]] const PredefinedInfo& predefined_info(PredefinedKind kind);
[[nodiscard]] std::span<const PredefinedInfo> all_predefined_kinds();
[[nodiscard]] std::optional<Shortcut> predefined_shortcut(PredefinedKind kind);
// The label an item of `kind` shows when given none of its own, markers already removed.
[[nodiscard]] std::string predefined_label(PredefinedKind kind, std::string_view app_name);

// Straight RGBA pixels, row by row.
struct MenuIcon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;

  friend bool operator==(const MenuIcon&, const MenuIcon&) = default;
};

// Checks that the pixel data matches the size.
[[nodiscard]] Result<void> validate_icon(const MenuIcon& icon);

// What the About item shows. macOS uses name, version, build version, copyright, credits and
// icon; the other fields are carried for platforms that show them.
struct AboutMetadata {
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> build_version;
  std::optional<std::string> copyright;
  std::optional<std::string> credits;
  std::optional<MenuIcon> icon;
  std::optional<std::vector<std::string>> authors;
  std::optional<std::string> comments;
  std::optional<std::string> license;
  std::optional<std::string> website;
  std::optional<std::string> website_label;

  [[nodiscard]] bool empty() const;
  friend bool operator==(const AboutMetadata&, const AboutMetadata&) = default;
};

enum class EntryKind : std::uint8_t { kItem, kCheck, kIcon, kPredefined, kSubmenu };

class MenuEntry;
class Menu;
using MenuEntryPtr = std::shared_ptr<MenuEntry>;
using MenuPtr = std::shared_ptr<Menu>;

enum class MenuChangeKind : std::uint8_t {
  kText,
  kEnabled,
  kChecked,
  kAccelerator,
  kIcon,
  kInserted,  // `entry` was inserted into the source at `position`
  kRemoved,   // `entry` was removed from the source at `position`
};

struct MenuChange {
  MenuChangeKind kind;
  std::string_view source_id;  // the object whose hook fired
  const MenuEntry* entry;      // the changed, inserted or removed entry
  std::size_t position;        // for kInserted and kRemoved
};

using MenuChangeHook = std::function<void(const MenuChange&)>;
using HookId = std::uint64_t;

// Change hooks of one object. A hook may subscribe or unsubscribe while being called.
class ChangeHooks {
 public:
  HookId subscribe(MenuChangeHook hook);
  void unsubscribe(HookId id);
  void notify(const MenuChange& change) const;

 private:
  struct Slot {
    HookId id;
    std::shared_ptr<MenuChangeHook> hook;
  };
  std::vector<Slot> slots_;
  HookId next_ = 1;
};

// The ordered children of a menu or submenu.
class MenuContainer {
 public:
  MenuContainer(const std::string& owner_id, const MenuEntry* owner_entry, ChangeHooks& hooks)
      : owner_id_(owner_id), owner_entry_(owner_entry), hooks_(hooks) {}
  MenuContainer(const MenuContainer&) = delete;
  MenuContainer& operator=(const MenuContainer&) = delete;

  Result<void> append(MenuEntryPtr entry);
  Result<void> prepend(MenuEntryPtr entry);
  Result<void> insert(MenuEntryPtr entry, std::size_t position);
  Result<void> remove(const MenuEntry& entry);
  Result<MenuEntryPtr> remove_at(std::size_t position);
  [[nodiscard]] const std::vector<MenuEntryPtr>& items() const { return items_; }
  // Direct child with this identifier.
  [[nodiscard]] MenuEntryPtr get(std::string_view id) const;
  // Depth-first search through nested submenus as well.
  [[nodiscard]] MenuEntryPtr find(std::string_view id) const;

 private:
  const std::string& owner_id_;
  const MenuEntry* owner_entry_;  // null for a menu bar
  ChangeHooks& hooks_;
  std::vector<MenuEntryPtr> items_;
};

// Any item of a menu: plain, check, icon, predefined, or a submenu.
class MenuEntry {
  struct Token {};

 public:
  MenuEntry(Token, std::string id, EntryKind kind);
  MenuEntry(const MenuEntry&) = delete;
  MenuEntry& operator=(const MenuEntry&) = delete;

  [[nodiscard]] const std::string& id() const { return id_; }
  [[nodiscard]] EntryKind kind() const { return kind_; }
  [[nodiscard]] bool is_submenu() const { return kind_ == EntryKind::kSubmenu; }
  [[nodiscard]] bool is_separator() const {
    return predefined_ == PredefinedKind::kSeparator && kind_ == EntryKind::kPredefined;
  }

  // The label shown (submenu title for submenus), mnemonic markers already removed.
  [[nodiscard]] const std::string& text() const { return text_; }
  Result<void> set_text(std::string_view text);
  [[nodiscard]] bool is_enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  // False for every kind but check items.
  [[nodiscard]] bool is_checked() const { return checked_; }
  Result<void> set_checked(bool checked);
  [[nodiscard]] const std::optional<Shortcut>& accelerator() const { return accelerator_; }
  Result<void> set_accelerator(std::optional<Shortcut> accelerator);
  [[nodiscard]] const std::optional<MenuIcon>& icon() const { return icon_; }
  Result<void> set_icon(std::optional<MenuIcon> icon);
  [[nodiscard]] std::optional<PredefinedKind> predefined() const { return predefined_; }
  // Set only on About items.
  [[nodiscard]] const std::optional<AboutMetadata>& about() const { return about_; }

  // Children; a non-submenu has none and refuses changes.
  Result<void> append(MenuEntryPtr entry);
  Result<void> prepend(MenuEntryPtr entry);
  Result<void> insert(MenuEntryPtr entry, std::size_t position);
  Result<void> remove(const MenuEntry& entry);
  Result<MenuEntryPtr> remove_at(std::size_t position);
  [[nodiscard]] const std::vector<MenuEntryPtr>& items() const { return children_.items(); }
  [[nodiscard]] MenuEntryPtr get(std::string_view id) const { return children_.get(id); }
  [[nodiscard]] MenuEntryPtr find(std::string_view id) const { return children_.find(id); }
  // True when `other` is this entry's child, grandchild, ...
  [[nodiscard]] bool contains(const MenuEntry& other) const;

  HookId subscribe(MenuChangeHook hook) { return hooks_.subscribe(std::move(hook)); }
  void unsubscribe(HookId id) { hooks_.unsubscribe(id); }

 private:
  friend struct MenuEntryFactory;

  Result<void> require_submenu() const;
  void notify(MenuChangeKind kind) const;

  const std::string id_;
  const EntryKind kind_;
  std::string text_;
  bool enabled_ = true;
  bool checked_ = false;
  std::optional<Shortcut> accelerator_;
  std::optional<MenuIcon> icon_;
  std::optional<PredefinedKind> predefined_;
  std::optional<AboutMetadata> about_;
  ChangeHooks hooks_;
  MenuContainer children_;
};

// A menu bar: an identifier and its ordered entries (normally submenus).
class Menu {
  struct Token {};

 public:
  Menu(Token, std::string id);
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  [[nodiscard]] const std::string& id() const { return id_; }
  Result<void> append(MenuEntryPtr entry) { return items_.append(std::move(entry)); }
  Result<void> prepend(MenuEntryPtr entry) { return items_.prepend(std::move(entry)); }
  Result<void> insert(MenuEntryPtr entry, std::size_t position) {
    return items_.insert(std::move(entry), position);
  }
  Result<void> remove(const MenuEntry& entry) { return items_.remove(entry); }
  Result<MenuEntryPtr> remove_at(std::size_t position) { return items_.remove_at(position); }
  [[nodiscard]] const std::vector<MenuEntryPtr>& items() const { return items_.items(); }
  [[nodiscard]] MenuEntryPtr get(std::string_view id) const { return items_.get(id); }
  [[nodiscard]] MenuEntryPtr find(std::string_view id) const { return items_.find(id); }

  HookId subscribe(MenuChangeHook hook) { return hooks_.subscribe(std::move(hook)); }
  void unsubscribe(HookId id) { hooks_.unsubscribe(id); }

 private:
  friend Result<MenuPtr> make_menu(std::optional<std::string>, std::vector<MenuEntryPtr>);

  const std::string id_;
  ChangeHooks hooks_;
  MenuContainer items_;
};

// Creation. An absent identifier takes the next value of the process-wide counter; an empty
// one is refused. Texts go through mnemonic stripping.
struct ItemOptions {
  std::optional<std::string> id{};
  std::string text{};
  bool enabled = true;
  std::optional<Shortcut> accelerator{};
};
struct CheckItemOptions {
  std::optional<std::string> id{};
  std::string text{};
  bool enabled = true;
  bool checked = false;
  std::optional<Shortcut> accelerator{};
};
struct IconItemOptions {
  std::optional<std::string> id{};
  std::string text{};
  bool enabled = true;
  std::optional<MenuIcon> icon{};
  std::optional<Shortcut> accelerator{};
};
struct SubmenuOptions {
  std::optional<std::string> id{};
  std::string text{};
  bool enabled = true;
  std::vector<MenuEntryPtr> items{};
};
struct PredefinedOptions {
  PredefinedKind kind = PredefinedKind::kSeparator;
  std::optional<std::string> id{};
  std::optional<std::string> text{};     // none: the kind's label
  std::optional<AboutMetadata> about{};  // About items only
};

[[nodiscard]] Result<MenuEntryPtr> make_item(ItemOptions options);
[[nodiscard]] Result<MenuEntryPtr> make_check_item(CheckItemOptions options);
[[nodiscard]] Result<MenuEntryPtr> make_icon_item(IconItemOptions options);
[[nodiscard]] Result<MenuEntryPtr> make_submenu(SubmenuOptions options);
// `app_name` is the name the system reports for the running application (may be empty).
[[nodiscard]] Result<MenuEntryPtr> make_predefined(PredefinedOptions options,
                                                   std::string_view app_name);
[[nodiscard]] Result<MenuPtr> make_menu(std::optional<std::string> id,
                                        std::vector<MenuEntryPtr> items = {});

}  // namespace sash
