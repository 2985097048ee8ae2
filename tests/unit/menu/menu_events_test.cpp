/*
 * Tests MenuEventListeners, activate and MenuEventForwarder. Listeners hold app-wide and
 * per-window callbacks. deliver sends an event to the app listeners, then to window listeners
 * whose window is reported as existing, then to the modules sink and finally to
 * run_event_callback. activate turns the activation of one entry into an optional event, toggling
 * check items along the way. The forwarder hands each event to a post function and carries on when
 * posting fails.
 */
#include "window_host/menu_events.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "window_host/menu.hpp"

namespace sash {
namespace {

TEST(MenuEvents, DeliveryOrder) {
  MenuEventListeners listeners;
  std::vector<std::string> seen;
  // record builds a callback that logs "who:id", so the log shows which receiver saw which event
  // and in what order.
  auto record = [&seen](std::string who) {
    return [&seen, who](const MenuEvent& e) { seen.push_back(who + ":" + e.id); };
  };
  // Registered interleaved on purpose: the order depends on the receiver's kind.
  listeners.listen_window("main", record("win-main"));
  listeners.listen(record("app1"));
  listeners.listen_window("gone", record("win-gone"));
  listeners.listen(record("app2"));
  listeners.listen_window("second", record("win-second"));

  const std::set<std::string> open{"main", "second"};
  // Window "gone" is missing from the open set, so window_exists reports it as closed.
  MenuEventSinks sinks{
      .window_exists = [&open](std::string_view l) { return open.count(std::string(l)) > 0; },
      .modules = record("modules"),
      .run_event_callback = record("run"),
  };
  // App listeners come first in registration order, even though they were registered between
  // window listeners. Window listeners follow in registration order, skipping "gone", and then the
  // two sinks.
  listeners.deliver(MenuEvent{"42"}, sinks);
  EXPECT_EQ(seen, (std::vector<std::string>{"app1:42", "app2:42", "win-main:42", "win-second:42",
                                            "modules:42", "run:42"}));
}

TEST(MenuEvents, UnlistenAndForgetWindow) {
  MenuEventListeners listeners;
  std::vector<std::string> seen;
  const MenuListenerId app = listeners.listen([&](const MenuEvent&) { seen.push_back("app"); });
  listeners.listen_window("w", [&](const MenuEvent&) { seen.push_back("w1"); });
  listeners.listen_window("w", [&](const MenuEvent&) { seen.push_back("w2"); });
  listeners.listen_window("v", [&](const MenuEvent&) { seen.push_back("v"); });
  // unlisten returns true for the first removal and false for a repeat of the same id.
  EXPECT_TRUE(listeners.unlisten(app));
  EXPECT_FALSE(listeners.unlisten(app));
  // forget_window drops every listener of window "w", so both w1 and w2 go.
  listeners.forget_window("w");
  // With default sinks the remaining window listener "v" still receives the event.
  listeners.deliver(MenuEvent{"x"}, MenuEventSinks{});
  EXPECT_EQ(seen, (std::vector<std::string>{"v"}));
}

// A listener added while "1" is being delivered does not see "1" but does see "2". Adding a
// listener inside a callback must also not disturb the delivery already running.
TEST(MenuEvents, ListenerAddedDuringDeliveryWaitsForNextEvent) {
  MenuEventListeners listeners;
  std::vector<std::string> seen;
  listeners.listen([&](const MenuEvent& e) {
    seen.push_back("first:" + e.id);
    if (e.id == "1")
      listeners.listen([&](const MenuEvent& e2) { seen.push_back("late:" + e2.id); });
  });
  listeners.deliver(MenuEvent{"1"}, MenuEventSinks{});
  listeners.deliver(MenuEvent{"2"}, MenuEventSinks{});
  EXPECT_EQ(seen, (std::vector<std::string>{"first:1", "first:2", "late:2"}));
}

// Only plain, check and icon items produce an event carrying their own id. Submenus and predefined
// items such as About and Quit produce nullopt. The empty string passed to make_predefined is the
// app name.
TEST(MenuEvents, ActivationRaisesEventsOnlyForOwnItems) {
  auto plain = make_item(ItemOptions{.id = "plain", .text = "P"});
  auto check = make_check_item(CheckItemOptions{.id = "check", .text = "C", .checked = false});
  auto icon = make_icon_item(IconItemOptions{.id = "icon", .text = "I"});
  auto sub = make_submenu(SubmenuOptions{.id = "sub", .text = "S"});
  auto about =
      make_predefined(PredefinedOptions{.kind = PredefinedKind::kAbout, .id = "about"}, "");
  auto quit = make_predefined(PredefinedOptions{.kind = PredefinedKind::kQuit, .id = "quit"}, "");
  ASSERT_TRUE(plain.ok() && check.ok() && icon.ok() && sub.ok() && about.ok() && quit.ok());

  struct Case {
    MenuEntryPtr entry;
    std::optional<MenuEvent> event;
  };
  const std::vector<Case> cases{
      {*plain, MenuEvent{"plain"}}, {*check, MenuEvent{"check"}}, {*icon, MenuEvent{"icon"}},
      {*sub, std::nullopt},         {*about, std::nullopt},       {*quit, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(activate(*c.entry), c.event) << c.entry->id();
}

// The item starts checked. The first activation unchecks it and the second checks it again. Each
// activation sends one kChecked change, so the count is 2.
TEST(MenuEvents, CheckItemTogglesAndNotifiesEachActivation) {
  auto check = make_check_item(CheckItemOptions{.id = "c", .text = "C", .checked = true});
  ASSERT_TRUE(check.ok());
  int notified = 0;
  (*check)->subscribe([&](const MenuChange& c) {
    if (c.kind == MenuChangeKind::kChecked) ++notified;
  });
  // The returned event is not needed here, only the side effect on the check state.
  static_cast<void>(activate(**check));
  EXPECT_FALSE((*check)->is_checked());
  static_cast<void>(activate(**check));
  EXPECT_TRUE((*check)->is_checked());
  EXPECT_EQ(notified, 2);
}

// The post function returns false while the loop is down. forward must drop "b" and keep
// forwarding later events such as "c".
TEST(MenuEvents, ForwarderIgnoresFailedPosts) {
  std::vector<std::string> posted;
  bool loop_alive = true;
  MenuEventForwarder forwarder([&](MenuEvent e) {
    if (!loop_alive) return false;
    posted.push_back(e.id);
    return true;
  });
  forwarder.forward(MenuEvent{"a"});
  loop_alive = false;
  forwarder.forward(MenuEvent{"b"});  // dropped without a report or a crash
  loop_alive = true;
  forwarder.forward(MenuEvent{"c"});
  EXPECT_EQ(posted, (std::vector<std::string>{"a", "c"}));
}

}  // namespace
}  // namespace sash
