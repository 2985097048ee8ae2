#pragma once
// Menu events: what activating an item produces, and the order in which a delivered event
// reaches its receivers.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "window_host/menu.hpp"

namespace sash {

struct MenuEvent {
  std::string id;

  friend bool operator==(const MenuEvent&, const MenuEvent&) = default;
};

// Activation of an item by the user. A check item first toggles its checked state (its change
// hooks update every rendering of it). Predefined items act through the system and raise no
// event; submenus raise none either.
[[nodiscard]] std::optional<MenuEvent> activate(MenuEntry& entry);

// The process-wide forwarder: hands each activation to the event loop as a message. `post`
// returns false when the loop can take no more messages; such an event is dropped silently.
class MenuEventForwarder {
 public:
  using Post = std::function<bool(MenuEvent)>;
  explicit MenuEventForwarder(Post post) : post_(std::move(post)) {}
  void forward(MenuEvent event) const;

 private:
  Post post_;
};

using MenuEventListener = std::function<void(const MenuEvent&)>;
using MenuListenerId = std::uint64_t;

// Where a delivered event goes after the registered listeners.
struct MenuEventSinks {
  std::function<bool(std::string_view label)> window_exists;  // unset: every window exists
  std::function<void(const MenuEvent&)> modules;
  std::function<void(const MenuEvent&)> run_event_callback;
};

// Menu event listeners for the whole application or for the menu of one window.
class MenuEventListeners {
 public:
  MenuListenerId listen(MenuEventListener listener);
  MenuListenerId listen_window(std::string label, MenuEventListener listener);
  // False when no listener has this identifier.
  bool unlisten(MenuListenerId id);
  // Drops every listener of a window that is gone.
  void forget_window(std::string_view label);

  // Delivers on the main thread: application-wide listeners, then listeners of windows that
  // still exist, then the built-in modules, then the run-event callback. Listeners registered
  // or removed during a delivery take effect from the next one.
  void deliver(const MenuEvent& event, const MenuEventSinks& sinks) const;

 private:
  struct Entry {
    MenuListenerId id;
    std::optional<std::string> window;  // none: application-wide
    std::shared_ptr<MenuEventListener> listener;
  };
  std::vector<Entry> entries_;
  MenuListenerId next_ = 1;
};

}  // namespace sash
