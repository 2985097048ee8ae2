/*
 * Tests install_app_menu, which records a menu in a MenuRegistry, makes it the main menu through a
 * MenuBarBackend, and then registers its Window and Help submenus, found by their fixed
 * identifiers. FakeBackend logs every backend call as "kind id", so each test can compare the
 * exact sequence. When setting the main menu fails, the registry's current app menu must stay as
 * it was and no submenu is registered. MenuRegistry keying and the Linux filtering of the app
 * submenu are tested here as well.
 */
#include "window_host/menu_install.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window_host/menu.hpp"
#include "window_host/menu_default.hpp"
#include "window_host/menu_id.hpp"
#include "window_host/menu_linux.hpp"

namespace sash {
namespace {

// Records the calls the installation makes, in order.
class FakeBackend : public MenuBarBackend {
 public:
  std::vector<std::string> calls;
  // When set, set_main_menu still logs its call before failing, so a failed attempt shows up in
  // calls.
  bool fail_main = false;

  Result<void> set_main_menu(const MenuPtr& menu) override {
    calls.push_back("main " + menu->id());
    if (fail_main) return make_error("no menu bar");
    return {};
  }
  void set_window_menu(const MenuEntryPtr& submenu) override {
    calls.push_back("window " + submenu->id());
  }
  void set_help_menu(const MenuEntryPtr& submenu) override {
    calls.push_back("help " + submenu->id());
  }
};

// Helpers for building entries; a failed build is recorded against the test that called them.
MenuEntryPtr titled_submenu(std::string id) {
  auto made = make_submenu(SubmenuOptions{.id = std::move(id), .text = "T"});
  EXPECT_TRUE(made.ok());
  return *made;
}

MenuEntryPtr plain_item(std::string id) {
  auto made = make_item(ItemOptions{.id = std::move(id), .text = "I"});
  EXPECT_TRUE(made.ok());
  return *made;
}

// The fixed identifiers count only on submenus, so a plain item carrying one is ignored. Calls run
// main first, then window, then help. In every case, including an empty menu, the menu is stored
// under "m" and becomes the current app menu.
TEST(MenuInstall, RegistersWindowAndHelpSubmenusWhenPresent) {
  const std::string w(kWindowSubmenuId);
  const std::string h(kHelpSubmenuId);
  struct Case {
    std::string name;
    std::vector<MenuEntryPtr> entries;
    std::vector<std::string> calls;
  };
  std::vector<Case> cases;
  cases.push_back({"both",
                   {titled_submenu("app"), titled_submenu(w), titled_submenu(h)},
                   {"main m", "window " + w, "help " + h}});
  cases.push_back({"neither", {titled_submenu("app")}, {"main m"}});
  cases.push_back({"only help", {titled_submenu(h)}, {"main m", "help " + h}});
  cases.push_back(
      {"window id on a plain item", {plain_item(w), titled_submenu(h)}, {"main m", "help " + h}});
  cases.push_back(
      {"help id on a plain item", {titled_submenu(w), plain_item(h)}, {"main m", "window " + w}});
  cases.push_back({"empty menu", {}, {"main m"}});
  for (Case& c : cases) {
    auto menu = make_menu("m", c.entries);
    ASSERT_TRUE(menu.ok()) << c.name;
    MenuRegistry registry;
    FakeBackend backend;
    ASSERT_TRUE(install_app_menu(registry, *menu, backend).ok()) << c.name;
    EXPECT_EQ(backend.calls, c.calls) << c.name;
    EXPECT_EQ(registry.get("m"), *menu) << c.name;
    EXPECT_EQ(registry.current_app_menu(), *menu) << c.name;
  }
}

// In the default bar, Window and Help sit at indices 4 and 5. find_system_submenus must return
// those same entry pointers.
TEST(MenuInstall, DefaultMenuRegistersItsFixedSubmenus) {
  auto menu = build_default_menu(DefaultMenuInputs{.package_name = "퀀도릿",
                                                   .version = "1.0.0",
                                                   .copyright = std::nullopt,
                                                   .publisher = std::nullopt,
                                                   .system_app_name = "퀀도릿"});
  ASSERT_TRUE(menu.ok());
  MenuRegistry registry;
  FakeBackend backend;
  ASSERT_TRUE(install_app_menu(registry, *menu, backend).ok());
  EXPECT_EQ(backend.calls, (std::vector<std::string>{"main " + (*menu)->id(),
                                                     "window " + std::string(kWindowSubmenuId),
                                                     "help " + std::string(kHelpSubmenuId)}));
  const SystemSubmenus found = find_system_submenus(**menu);
  EXPECT_EQ(found.window, (*menu)->items()[4]);
  EXPECT_EQ(found.help, (*menu)->items()[5]);
}

// After one successful install, a failing second install returns the backend's message and keeps
// the first menu current. The Window submenu of the second menu is never passed to the backend. A
// null menu is rejected even by an empty registry.
TEST(MenuInstall, BackendFailureLeavesCurrentMenuUnchanged) {
  auto first = make_menu("first");
  auto second = make_menu("second", {titled_submenu(std::string(kWindowSubmenuId))});
  ASSERT_TRUE(first.ok() && second.ok());
  MenuRegistry registry;
  FakeBackend backend;
  ASSERT_TRUE(install_app_menu(registry, *first, backend).ok());
  backend.fail_main = true;
  auto result = install_app_menu(registry, *second, backend);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "no menu bar");
  EXPECT_EQ(registry.current_app_menu(), *first);
  // The window menu is not registered for a menu that did not become the menu bar.
  EXPECT_EQ(backend.calls, (std::vector<std::string>{"main first", "main second"}));
  MenuRegistry empty;
  EXPECT_FALSE(install_app_menu(empty, nullptr, backend).ok());
}

// Recording a second menu with the same id replaces the first, so the size stays 1. remove returns
// the stored menu once and nullptr after that.
TEST(MenuRegistry, RecordsByIdentifier) {
  auto a = make_menu("a");
  auto again = make_menu("a");
  ASSERT_TRUE(a.ok() && again.ok());
  MenuRegistry registry;
  registry.record(*a);
  registry.record(*again);
  EXPECT_EQ(registry.size(), 1U);
  EXPECT_EQ(registry.get("a"), *again);
  EXPECT_EQ(registry.remove("a"), *again);
  EXPECT_EQ(registry.get("a"), nullptr);
  EXPECT_EQ(registry.remove("a"), nullptr);
}

// linux_visible_items drops Services from the app submenu, and the separators on either side of it
// merge into one, so eight entries become six.
TEST(LinuxMenu, ServicesLeftOutAndSeparatorsMerged) {
  auto menu = build_default_menu(DefaultMenuInputs{.package_name = "퀀도릿",
                                                   .version = "1.0.0",
                                                   .copyright = std::nullopt,
                                                   .publisher = std::nullopt,
                                                   .system_app_name = "퀀도릿"});
  ASSERT_TRUE(menu.ok());
  std::vector<std::string> labels;
  for (const auto& entry : linux_visible_items((*menu)->items()[0]->items())) {
    labels.push_back(entry->is_separator() ? "-" : entry->text());
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"About 퀀도릿", "-", "Hide 퀀도릿", "Hide Others",
                                              "-", "Quit 퀀도릿"}));
  // Other submenus are shown whole, including their own separators.
  EXPECT_EQ(linux_visible_items((*menu)->items()[2]->items()).size(), 7U);
}

}  // namespace
}  // namespace sash
