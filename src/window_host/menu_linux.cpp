/*
 * Adapts the menu model to Linux. It leaves out the Services entry and drops a separator that
 * would follow another one because of that. It also rewrites shortcuts so Command becomes Control,
 * and adds F11 for Toggle Full Screen.
 */
#include "window_host/menu_linux.hpp"

namespace sash {

bool shown_on_linux(const MenuEntry& entry) {
  return entry.predefined() != PredefinedKind::kServices;
}

std::vector<MenuEntryPtr> linux_visible_items(const std::vector<MenuEntryPtr>& items) {
  std::vector<MenuEntryPtr> visible;
  visible.reserve(items.size());
  bool dropped_since_last = false;
  // With the default application submenu, About, Sep, Services, Sep, Hide is shown as About, Sep,
  // Hide.
  for (const MenuEntryPtr& entry : items) {
    if (!shown_on_linux(*entry)) {
      // The flag also stays set across a dropped separator, until some entry is kept.
      dropped_since_last = true;
      continue;
    }
    // Only separators made adjacent by a left-out entry are merged; the model's own
    // layout is otherwise kept as it is.
    if (entry->is_separator() && dropped_since_last && !visible.empty() &&
        visible.back()->is_separator()) {
      continue;
    }
    dropped_since_last = false;
    visible.push_back(entry);
  }
  return visible;
}

Shortcut linux_shortcut(const Shortcut& shortcut) {
  Shortcut mapped = shortcut;
  if (mapped.modifiers.has(Modifier::kSuper)) {
    mapped.modifiers.remove(Modifier::kSuper);
    // Adding Control when it is already set changes nothing, so Super+Control maps to plain
    // Control.
    mapped.modifiers.add(Modifier::kControl);
  }
  return mapped;
}

std::vector<Shortcut> linux_shortcuts(const MenuEntry& entry) {
  std::vector<Shortcut> shortcuts;
  if (entry.accelerator()) shortcuts.push_back(linux_shortcut(*entry.accelerator()));
  if (entry.predefined() == PredefinedKind::kToggleFullScreen) {
    // F11 takes no modifiers and is added even when the entry has no accelerator of its own.
    shortcuts.push_back(Shortcut{"f11", {}});
  }
  return shortcuts;
}

}  // namespace sash
