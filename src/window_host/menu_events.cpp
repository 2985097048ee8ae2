/*
 * Turns item activation into a MenuEvent and delivers it. activate decides whether an entry raises
 * an event, MenuEventForwarder posts that event to the event loop, and MenuEventListeners later
 * fans it out to the registered listeners and then to the sinks.
 */
#include "window_host/menu_events.hpp"

#include <utility>

namespace sash {

std::optional<MenuEvent> activate(MenuEntry& entry) {
  switch (entry.kind()) {
    case EntryKind::kPredefined:
    case EntryKind::kSubmenu:
      return std::nullopt;
    case EntryKind::kCheck:
      // Cannot fail: the entry is a check item.
      static_cast<void>(entry.set_checked(!entry.is_checked()));
      break;
    case EntryKind::kItem:
    case EntryKind::kIcon:
      break;
  }
  return MenuEvent{entry.id()};
}

void MenuEventForwarder::forward(MenuEvent event) const {
  if (post_) static_cast<void>(post_(std::move(event)));
}

MenuListenerId MenuEventListeners::listen(MenuEventListener listener) {
  // Identifiers start at 1 and only grow, and application-wide and window listeners share them, so
  // unlisten with an old identifier can never remove a listener registered later.
  const MenuListenerId id = next_++;
  entries_.push_back(
      Entry{id, std::nullopt, std::make_shared<MenuEventListener>(std::move(listener))});
  return id;
}

MenuListenerId MenuEventListeners::listen_window(std::string label, MenuEventListener listener) {
  const MenuListenerId id = next_++;
  entries_.push_back(
      Entry{id, std::move(label), std::make_shared<MenuEventListener>(std::move(listener))});
  return id;
}

bool MenuEventListeners::unlisten(MenuListenerId id) {
  // erase_if returns the number removed; identifiers are unique, so the count is 0 or 1.
  return std::erase_if(entries_, [id](const Entry& e) { return e.id == id; }) > 0;
}

void MenuEventListeners::forget_window(std::string_view label) {
  std::erase_if(entries_, [label](const Entry& e) { return e.window && *e.window == label; });
}

void MenuEventListeners::deliver(const MenuEvent& event, const MenuEventSinks& sinks) const {
  // Looping over a copy keeps both passes valid if a listener registers or unlistens during
  // delivery, and the shared pointers keep each copied listener alive even if it is removed
  // meanwhile.
  const std::vector<Entry> snapshot = entries_;
  for (const Entry& e : snapshot) {
    if (!e.window && *e.listener) (*e.listener)(event);
  }
  for (const Entry& e : snapshot) {
    if (!e.window || !*e.listener) continue;
    if (sinks.window_exists && !sinks.window_exists(*e.window)) continue;
    (*e.listener)(event);
  }
  if (sinks.modules) sinks.modules(event);
  if (sinks.run_event_callback) sinks.run_event_callback(event);
}

}  // namespace sash
