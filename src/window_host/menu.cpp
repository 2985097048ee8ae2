/*
 * Builds and edits a menu tree that no toolkit depends on. Predefined items take their label,
 * shortcut and action from a constant table indexed by kind. The factory functions resolve
 * identifiers, strip mnemonic markers and check their options before handing out shared entries.
 * Entries and menu bars keep their children in a MenuContainer that borrows the owner's identifier
 * and hook list, so each successful insert or remove is reported through the owner's hooks.
 * Setters on an entry report through that entry's own hooks, and only when the stored value really
 * changes.
 */
#include "window_host/menu.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "window_host/menu_id.hpp"
#include "window_host/menu_label.hpp"

namespace sash {
namespace {

// Shorthand for the lone Super modifier, which most rows of the table below use.
constexpr Modifiers kCmd = Modifier::kSuper;

// Fields in order are kind, label, takes_app_name, key, modifiers, action and target. Labels may
// hold '&' markers, which are removed later by strip_mnemonics. Each row must sit at the index of
// its kind's enumerator so predefined_info can index the table directly.
constexpr std::array<PredefinedInfo, 18> kPredefined{{
    {PredefinedKind::kAbout, "About", true, "", {}, "", ActionTarget::kItem},
    {PredefinedKind::kServices, "Services", false, "", {}, "", ActionTarget::kNone},
    {PredefinedKind::kHide, "Hide", true, "h", kCmd, "hide:", ActionTarget::kApplication},
    {PredefinedKind::kHideOthers, "Hide Others", false, "h", Modifier::kAlt | Modifier::kSuper,
     "hideOtherApplications:", ActionTarget::kApplication},
    {PredefinedKind::kShowAll,
     "Show All",
     false,
     "",
     {},
     "unhideAllApplications:",
     ActionTarget::kApplication},
    {PredefinedKind::kBringAllToFront,
     "Bring All to Front",
     false,
     "",
     {},
     "arrangeInFront:",
     ActionTarget::kApplication},
    {PredefinedKind::kQuit, "Quit", true, "q", kCmd, "terminate:", ActionTarget::kApplication},
    {PredefinedKind::kCloseWindow, "C&lose Window", false, "w", kCmd,
     "performClose:", ActionTarget::kKeyWindow},
    {PredefinedKind::kUndo, "Undo", false, "z", kCmd, "undo:", ActionTarget::kFocusedView},
    {PredefinedKind::kRedo, "Redo", false, "z", Modifier::kShift | Modifier::kSuper,
     "redo:", ActionTarget::kFocusedView},
    {PredefinedKind::kCut, "Cu&t", false, "x", kCmd, "cut:", ActionTarget::kFocusedView},
    {PredefinedKind::kCopy, "&Copy", false, "c", kCmd, "copy:", ActionTarget::kFocusedView},
    {PredefinedKind::kPaste, "&Paste", false, "v", kCmd, "paste:", ActionTarget::kFocusedView},
    {PredefinedKind::kSelectAll, "Select &All", false, "a", kCmd,
     "selectAll:", ActionTarget::kFocusedView},
    {PredefinedKind::kToggleFullScreen, "Toggle Full Screen", false, "f",
     Modifier::kControl | Modifier::kSuper, "toggleFullScreen:", ActionTarget::kKeyWindow},
    {PredefinedKind::kMinimize, "&Minimize", false, "m", kCmd,
     "performMiniaturize:", ActionTarget::kKeyWindow},
    {PredefinedKind::kMaximize, "Zoom", false, "", {}, "performZoom:", ActionTarget::kKeyWindow},
    {PredefinedKind::kSeparator, "", false, "", {}, "", ActionTarget::kNone},
}};

// The table is indexed by kind.
static_assert([] {
  // Runs at compile time. For example, kQuit is enumerator 6, so its row must be element 6, or the
  // build fails.
  for (std::size_t i = 0; i < kPredefined.size(); ++i) {
    if (static_cast<std::size_t>(kPredefined[i].kind) != i) return false;
  }
  return true;
}());

// Used for both entries and menu bars, so a bad identifier fails before any object is allocated.
Result<std::string> resolve_id(std::optional<std::string> id) {
  if (!id) return next_menu_id();
  if (id->empty()) return make_error("a menu identifier must not be empty");
  return std::move(*id);
}

// Wraps an identifier in backticks for error text, so "edit" becomes "`edit`".
std::string quoted(std::string_view id) { return "`" + std::string(id) + "`"; }

}  // namespace

// at() checks bounds, and the static_assert above guarantees the row found has the requested kind.
const PredefinedInfo& predefined_info(PredefinedKind kind) {
  return kPredefined.at(static_cast<std::size_t>(kind));
}

std::span<const PredefinedInfo> all_predefined_kinds() { return kPredefined; }

// An empty key in the table means no shortcut, so About, Services, Show All, Bring All to Front,
// Zoom and Separator yield nullopt. Quit yields key "q" with Super.
std::optional<Shortcut> predefined_shortcut(PredefinedKind kind) {
  const PredefinedInfo& info = predefined_info(kind);
  if (info.key.empty()) return std::nullopt;
  return Shortcut{std::string(info.key), info.modifiers};
}

namespace {

// The label before marker stripping.
std::string raw_predefined_label(PredefinedKind kind, std::string_view app_name) {
  // Only About, Hide and Quit are flagged, and only they have app_name added by
  // label_with_app_name. Every other row keeps its table text, markers included.
  const PredefinedInfo& info = predefined_info(kind);
  if (info.takes_app_name) return label_with_app_name(info.label, app_name);
  return std::string(info.label);
}

}  // namespace

// Strips after composing, so markers in table labels such as "Cu&t" never reach the caller.
std::string predefined_label(PredefinedKind kind, std::string_view app_name) {
  return strip_mnemonics(raw_predefined_label(kind, app_name));
}

// The product is taken in 64 bits so that large sizes cannot wrap. A 16x16 icon needs 16*16*4 =
// 1024 bytes.
Result<void> validate_icon(const MenuIcon& icon) {
  const std::uint64_t expected =
      static_cast<std::uint64_t>(icon.width) * static_cast<std::uint64_t>(icon.height) * 4U;
  // Without this check, a zero width with empty data would pass, because 0 expected bytes would
  // equal the size.
  if (icon.width == 0 || icon.height == 0) return make_error("a menu icon must not be empty");
  if (expected != icon.rgba.size()) {
    return make_error("menu icon data holds " + std::to_string(icon.rgba.size()) + " bytes, but " +
                      std::to_string(icon.width) + "x" + std::to_string(icon.height) +
                      " RGBA needs " + std::to_string(expected));
  }
  return {};
}

// True only when every optional is absent. An optional that holds an empty string still counts as
// content.
bool AboutMetadata::empty() const { return *this == AboutMetadata{}; }

// --- change hooks -------------------------------------------------------------------------

HookId ChangeHooks::subscribe(MenuChangeHook hook) {
  // Identifiers start at 1 and grow with each subscribe on this object, so none is reused. The
  // shared_ptr lets notify's snapshot share the hook instead of copying the std::function.
  const HookId id = next_++;
  slots_.push_back(Slot{id, std::make_shared<MenuChangeHook>(std::move(hook))});
  return id;
}

void ChangeHooks::unsubscribe(HookId id) {
  // Erasing an identifier that is not subscribed does nothing.
  std::erase_if(slots_, [id](const Slot& slot) { return slot.id == id; });
}

void ChangeHooks::notify(const MenuChange& change) const {
  // A copy, so a hook that subscribes or unsubscribes does not disturb this pass.
  const std::vector<Slot> snapshot = slots_;
  for (const Slot& slot : snapshot) {
    // An empty function is skipped. A hook that an earlier hook unsubscribed during this pass
    // still runs, because the snapshot holds it.
    if (*slot.hook) (*slot.hook)(change);
  }
}

// --- containers ---------------------------------------------------------------------------

Result<void> MenuContainer::append(MenuEntryPtr entry) {
  // Same checks and notification as an insert at the end.
  return insert(std::move(entry), items_.size());
}

Result<void> MenuContainer::prepend(MenuEntryPtr entry) { return insert(std::move(entry), 0); }

Result<void> MenuContainer::insert(MenuEntryPtr entry, std::size_t position) {
  // position may equal size, which appends. Anything beyond that is refused.
  if (!entry) return make_error("cannot insert an empty menu item");
  if (position > items_.size()) {
    return make_error("position " + std::to_string(position) + " is out of range for " +
                      quoted(owner_id_) + ", which has " + std::to_string(items_.size()) +
                      " items");
  }
  // Compares pointers, so the same entry object cannot appear twice in one container.
  if (std::ranges::find(items_, entry) != items_.end()) {
    return make_error("the item " + quoted(entry->id()) + " is already in " + quoted(owner_id_));
  }
  // A submenu inside itself would make every walk over the tree endless.
  if (owner_entry_ != nullptr && (entry.get() == owner_entry_ || entry->contains(*owner_entry_))) {
    return make_error("the submenu " + quoted(entry->id()) + " cannot be placed inside itself");
  }
  // The address is taken before the move, because the notification below needs it after entry is
  // emptied.
  const MenuEntry* raw = entry.get();
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(position), std::move(entry));
  // Sent after the vector changed, so a hook that reads items() sees the new child at position.
  hooks_.notify(MenuChange{MenuChangeKind::kInserted, owner_id_, raw, position});
  return {};
}

Result<void> MenuContainer::remove(const MenuEntry& entry) {
  // Matches by object identity, not by identifier.
  const auto it =
      std::ranges::find_if(items_, [&entry](const MenuEntryPtr& p) { return p.get() == &entry; });
  if (it == items_.end()) {
    return make_error("the item " + quoted(entry.id()) + " is not in " + quoted(owner_id_));
  }
  // Delegating to remove_at keeps a single place that erases and notifies. The removed pointer is
  // then dropped, which destroys the entry if nothing else holds it.
  auto removed = remove_at(static_cast<std::size_t>(it - items_.begin()));
  if (!removed) return std::move(removed).take_error();
  return {};
}

Result<MenuEntryPtr> MenuContainer::remove_at(std::size_t position) {
  if (position >= items_.size()) {
    return make_error("position " + std::to_string(position) + " is out of range for " +
                      quoted(owner_id_) + ", which has " + std::to_string(items_.size()) +
                      " items");
  }
  // Moved out before the erase, so the entry stays alive for the notification and for the caller.
  MenuEntryPtr removed = std::move(items_[position]);
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
  hooks_.notify(MenuChange{MenuChangeKind::kRemoved, owner_id_, removed.get(), position});
  return removed;
}

// insert does not check identifiers, so with duplicates the first child in order wins.
MenuEntryPtr MenuContainer::get(std::string_view id) const {
  for (const MenuEntryPtr& entry : items_) {
    if (entry->id() == id) return entry;
  }
  return nullptr;
}

// The search is depth-first and pre-order. With items [A containing X, X], the X inside A is
// returned before the top-level X.
MenuEntryPtr MenuContainer::find(std::string_view id) const {
  for (const MenuEntryPtr& entry : items_) {
    if (entry->id() == id) return entry;
    if (entry->is_submenu()) {
      if (MenuEntryPtr nested = entry->find(id)) return nested;
    }
  }
  return nullptr;
}

// --- entries ------------------------------------------------------------------------------

MenuEntry::MenuEntry(Token, std::string id, EntryKind kind)
    : id_(std::move(id)), kind_(kind), children_(id_, this, hooks_) {}

// Property notifications always carry position 0. Only kInserted and kRemoved give it meaning.
void MenuEntry::notify(MenuChangeKind kind) const { hooks_.notify(MenuChange{kind, id_, this, 0}); }

// The comparison happens after stripping, so a new text that strips to the current label sends
// nothing.
Result<void> MenuEntry::set_text(std::string_view text) {
  if (is_separator()) return make_error("a separator has no label");
  std::string stripped = strip_mnemonics(text);
  if (stripped == text_) return {};
  text_ = std::move(stripped);
  notify(MenuChangeKind::kText);
  return {};
}

void MenuEntry::set_enabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  notify(MenuChangeKind::kEnabled);
}

// Other kinds refuse, so is_checked stays false for them.
Result<void> MenuEntry::set_checked(bool checked) {
  if (kind_ != EntryKind::kCheck) {
    return make_error("the item " + quoted(id_) + " is not a check item");
  }
  if (checked == checked_) return {};
  checked_ = checked;
  notify(MenuChangeKind::kChecked);
  return {};
}

// A predefined item's shortcut is set once from the table by the factory. Passing nullopt clears
// the shortcut, while a present shortcut with an empty key is refused.
Result<void> MenuEntry::set_accelerator(std::optional<Shortcut> accelerator) {
  if (kind_ == EntryKind::kSubmenu) return make_error("a submenu has no shortcut");
  if (kind_ == EntryKind::kPredefined) {
    return make_error("the shortcut of the predefined item " + quoted(id_) +
                      " is fixed by its kind");
  }
  if (accelerator && accelerator->key.empty()) return make_error("a shortcut needs a key");
  if (accelerator == accelerator_) return {};
  accelerator_ = std::move(accelerator);
  notify(MenuChangeKind::kAccelerator);
  return {};
}

// Data is validated before the comparison, so invalid data is refused even when it equals the
// current icon. nullopt clears the icon.
Result<void> MenuEntry::set_icon(std::optional<MenuIcon> icon) {
  if (kind_ != EntryKind::kIcon) {
    return make_error("the item " + quoted(id_) + " is not an icon item");
  }
  if (icon) {
    if (auto valid = validate_icon(*icon); !valid) return valid;
  }
  if (icon == icon_) return {};
  icon_ = std::move(icon);
  notify(MenuChangeKind::kIcon);
  return {};
}

Result<void> MenuEntry::require_submenu() const {
  if (!is_submenu()) return make_error("the item " + quoted(id_) + " is not a submenu");
  return {};
}

Result<void> MenuEntry::append(MenuEntryPtr entry) {
  if (auto ok = require_submenu(); !ok) return ok;
  return children_.append(std::move(entry));
}

Result<void> MenuEntry::prepend(MenuEntryPtr entry) {
  if (auto ok = require_submenu(); !ok) return ok;
  return children_.prepend(std::move(entry));
}

Result<void> MenuEntry::insert(MenuEntryPtr entry, std::size_t position) {
  if (auto ok = require_submenu(); !ok) return ok;
  return children_.insert(std::move(entry), position);
}

Result<void> MenuEntry::remove(const MenuEntry& entry) {
  if (auto ok = require_submenu(); !ok) return ok;
  return children_.remove(entry);
}

Result<MenuEntryPtr> MenuEntry::remove_at(std::size_t position) {
  // Turns the Result<void> error into the Result<MenuEntryPtr> the caller expects.
  if (auto ok = require_submenu(); !ok) return std::move(ok).take_error();
  return children_.remove_at(position);
}

// Non-submenus have no children and return false. Insert refuses cycles, so the recursion always
// ends.
bool MenuEntry::contains(const MenuEntry& other) const {
  for (const MenuEntryPtr& child : children_.items()) {
    if (child.get() == &other || child->contains(other)) return true;
  }
  return false;
}

// A null owner entry skips the self-containment check, since a menu bar cannot sit inside an
// entry. id_ and hooks_ are declared before items_, so they are built before the container binds
// references to them.
Menu::Menu(Token, std::string id) : id_(std::move(id)), items_(id_, nullptr, hooks_) {}

// --- creation -----------------------------------------------------------------------------

struct MenuEntryFactory {
  // Only friends of MenuEntry can name its private Token, so entries come from here. Fields are
  // written directly, without notifications, before anyone could have subscribed.
  static Result<MenuEntryPtr> create(std::optional<std::string> id, EntryKind kind,
                                     std::string_view text, bool enabled) {
    auto resolved = resolve_id(std::move(id));
    if (!resolved) return std::move(resolved).take_error();
    auto entry = std::make_shared<MenuEntry>(MenuEntry::Token{}, std::move(*resolved), kind);
    entry->text_ = strip_mnemonics(text);
    entry->enabled_ = enabled;
    return entry;
  }

  // The same rule as set_accelerator, run before create so a bad shortcut fails before an entry is
  // built.
  static Result<void> check_accelerator(const std::optional<Shortcut>& accelerator) {
    if (accelerator && accelerator->key.empty()) return make_error("a shortcut needs a key");
    return {};
  }

  static Result<MenuEntryPtr> item(ItemOptions options, EntryKind kind) {
    if (auto ok = check_accelerator(options.accelerator); !ok) return std::move(ok).take_error();
    auto entry = create(std::move(options.id), kind, options.text, options.enabled);
    if (!entry) return entry;
    (*entry)->accelerator_ = std::move(options.accelerator);
    return entry;
  }

  static Result<MenuEntryPtr> check(CheckItemOptions options) {
    auto entry = item(ItemOptions{std::move(options.id), std::move(options.text), options.enabled,
                                  std::move(options.accelerator)},
                      EntryKind::kCheck);
    if (!entry) return entry;
    (*entry)->checked_ = options.checked;
    return entry;
  }

  // The icon is validated first, so bad pixel data fails before an entry is built.
  static Result<MenuEntryPtr> icon(IconItemOptions options) {
    if (options.icon) {
      if (auto ok = validate_icon(*options.icon); !ok) return std::move(ok).take_error();
    }
    auto entry = item(ItemOptions{std::move(options.id), std::move(options.text), options.enabled,
                                  std::move(options.accelerator)},
                      EntryKind::kIcon);
    if (!entry) return entry;
    (*entry)->icon_ = std::move(options.icon);
    return entry;
  }

  // Metadata is refused on any kind other than About, and a label is refused on a separator. Every
  // predefined item starts enabled.
  static Result<MenuEntryPtr> predefined(PredefinedOptions options, std::string_view app_name) {
    if (options.about && options.kind != PredefinedKind::kAbout) {
      return make_error("only an About item takes About metadata");
    }
    if (options.text && options.kind == PredefinedKind::kSeparator) {
      return make_error("a separator has no label");
    }
    // Stripped once, by create().
    const std::string label =
        options.text ? *options.text : raw_predefined_label(options.kind, app_name);
    // The label, whether from options or the table, is stripped once inside create.
    auto entry = create(std::move(options.id), EntryKind::kPredefined, label, true);
    if (!entry) return entry;
    (*entry)->predefined_ = options.kind;
    (*entry)->accelerator_ = predefined_shortcut(options.kind);
    // Each About item gets metadata, empty when none was given, so about() is set for About and
    // absent for every other kind.
    if (options.kind == PredefinedKind::kAbout) {
      (*entry)->about_ = options.about ? std::move(*options.about) : AboutMetadata{};
    }
    return entry;
  }
};

Result<MenuEntryPtr> make_item(ItemOptions options) {
  return MenuEntryFactory::item(std::move(options), EntryKind::kItem);
}

Result<MenuEntryPtr> make_check_item(CheckItemOptions options) {
  return MenuEntryFactory::check(std::move(options));
}

Result<MenuEntryPtr> make_icon_item(IconItemOptions options) {
  return MenuEntryFactory::icon(std::move(options));
}

// Children are appended one by one. The first failure, such as a null or repeated child, returns
// the error and drops the half-built submenu.
Result<MenuEntryPtr> make_submenu(SubmenuOptions options) {
  auto entry = MenuEntryFactory::create(std::move(options.id), EntryKind::kSubmenu, options.text,
                                        options.enabled);
  if (!entry) return entry;
  for (MenuEntryPtr& child : options.items) {
    if (auto ok = (*entry)->append(std::move(child)); !ok) return std::move(ok).take_error();
  }
  return entry;
}

Result<MenuEntryPtr> make_predefined(PredefinedOptions options, std::string_view app_name) {
  return MenuEntryFactory::predefined(std::move(options), app_name);
}

// Same flow as make_submenu, but the entries go into a menu bar, where the self-containment check
// does not apply.
Result<MenuPtr> make_menu(std::optional<std::string> id, std::vector<MenuEntryPtr> items) {
  auto resolved = resolve_id(std::move(id));
  if (!resolved) return std::move(resolved).take_error();
  auto menu = std::make_shared<Menu>(Menu::Token{}, std::move(*resolved));
  for (MenuEntryPtr& entry : items) {
    if (auto ok = menu->append(std::move(entry)); !ok) return std::move(ok).take_error();
  }
  return menu;
}

}  // namespace sash
