/*
 * Checks the default application menu that build_default_menu makes from DefaultMenuInputs: the
 * six submenus of the bar, each item's predefined kind, label and accelerator, and the About
 * metadata. It also checks how identifiers are handed out. Submenus other than Window and Help get
 * their identifiers from the shared counter behind next_menu_id, and so do all items and the menu
 * itself. Because every build advances that counter, most identifiers are only checked to be
 * decimal. Some tests rely on exact counts and on the order in which one build draws from the
 * counter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "context/config.hpp"
#include "window_host/menu.hpp"
#include "window_host/menu_default.hpp"
#include "window_host/menu_default_config.hpp"
#include "window_host/menu_id.hpp"

namespace sash {
namespace {

using K = PredefinedKind;

DefaultMenuInputs product_inputs() {
  return DefaultMenuInputs{.package_name = "퀀도릿",
                           .version = "1.0.0",
                           .copyright = std::nullopt,
                           .publisher = std::nullopt,
                           .system_app_name = "퀀도릿"};
}

// One expected entry of a submenu. The accelerator is compared with the text that
// format_accelerator produces from the item's accelerator.
struct ExpectedItem {
  K kind;
  std::string label;
  std::optional<std::string> accelerator;  // as format_accelerator writes it
};

struct ExpectedSubmenu {
  // Set only for the Window and Help submenus, whose identifiers are constants. For every other
  // submenu the identifier only has to be decimal.
  std::optional<std::string> fixed_id;
  std::string title;
  std::vector<ExpectedItem> items;
};

// Function-local static, built on the first call and reused by later calls.
const std::vector<ExpectedSubmenu>& expected_bar() {
  static const std::vector<ExpectedSubmenu> bar{
      {std::nullopt,
       "퀀도릿",
       {{K::kAbout, "About 퀀도릿", std::nullopt},
        {K::kSeparator, "", std::nullopt},
        {K::kServices, "Services", std::nullopt},
        {K::kSeparator, "", std::nullopt},
        {K::kHide, "Hide 퀀도릿", "Super+H"},
        {K::kHideOthers, "Hide Others", "Alt+Super+H"},
        {K::kSeparator, "", std::nullopt},
        {K::kQuit, "Quit 퀀도릿", "Super+Q"}}},
      {std::nullopt, "File", {{K::kCloseWindow, "Close Window", "Super+W"}}},
      {std::nullopt,
       "Edit",
       {{K::kUndo, "Undo", "Super+Z"},
        {K::kRedo, "Redo", "Shift+Super+Z"},
        {K::kSeparator, "", std::nullopt},
        {K::kCut, "Cut", "Super+X"},
        {K::kCopy, "Copy", "Super+C"},
        {K::kPaste, "Paste", "Super+V"},
        {K::kSelectAll, "Select All", "Super+A"}}},
      {std::nullopt, "View", {{K::kToggleFullScreen, "Toggle Full Screen", "Control+Super+F"}}},
      {std::string(kWindowSubmenuId),
       "Window",
       {{K::kMinimize, "Minimize", "Super+M"},
        {K::kMaximize, "Zoom", std::nullopt},
        {K::kSeparator, "", std::nullopt},
        {K::kCloseWindow, "Close Window", "Super+W"}}},
      {std::string(kHelpSubmenuId), "Help", {}},
  };
  return bar;
}

// True only for a non-empty string of ASCII digits, so "27" passes while "" and "-1" fail. Counter
// values differ from run to run, so only their form is checked.
bool is_decimal(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

TEST(DefaultMenu, HasTheStandardStructure) {
  auto built = build_default_menu(product_inputs());
  ASSERT_TRUE(built.ok()) << built.error();
  const Menu& menu = **built;
  const auto& expected = expected_bar();
  // Asserted rather than expected, so the index loop below never reads past the end of a shorter
  // bar.
  ASSERT_EQ(menu.items().size(), expected.size());
  for (std::size_t s = 0; s < expected.size(); ++s) {
    SCOPED_TRACE("submenu " + expected[s].title);
    const MenuEntry& sub = *menu.items()[s];
    EXPECT_TRUE(sub.is_submenu());
    EXPECT_EQ(sub.text(), expected[s].title);
    EXPECT_TRUE(sub.is_enabled());
    if (expected[s].fixed_id) {
      EXPECT_EQ(sub.id(), *expected[s].fixed_id);
    } else {
      EXPECT_TRUE(is_decimal(sub.id())) << sub.id();
    }
    // Asserted for the same reason, before indexing the items of this submenu.
    ASSERT_EQ(sub.items().size(), expected[s].items.size());
    for (std::size_t i = 0; i < expected[s].items.size(); ++i) {
      const ExpectedItem& want = expected[s].items[i];
      const MenuEntry& item = *sub.items()[i];
      SCOPED_TRACE("item " + std::to_string(i));
      EXPECT_EQ(item.kind(), EntryKind::kPredefined);
      EXPECT_EQ(item.predefined(), want.kind);
      EXPECT_EQ(item.text(), want.label);
      EXPECT_TRUE(item.is_enabled());
      EXPECT_FALSE(item.is_checked());
      EXPECT_TRUE(is_decimal(item.id())) << item.id();
      // An item with an accelerator must format to exactly the expected text. An item without one
      // must have none.
      if (want.accelerator) {
        ASSERT_TRUE(item.accelerator().has_value());
        EXPECT_EQ(format_accelerator(*item.accelerator()), *want.accelerator);
      } else {
        EXPECT_FALSE(item.accelerator().has_value());
      }
    }
  }
}

TEST(DefaultMenu, AboutCarriesPackageMetadataOnly) {
  auto built = build_default_menu(product_inputs());
  ASSERT_TRUE(built.ok()) << built.error();
  const MenuEntry& about = *(*built)->items()[0]->items()[0];
  ASSERT_TRUE(about.about().has_value());
  AboutMetadata want;
  want.name = "퀀도릿";
  want.version = "1.0.0";
  EXPECT_EQ(*about.about(), want);
  // No other item carries metadata.
  EXPECT_FALSE((*built)->items()[0]->items()[4]->about().has_value());
}

TEST(DefaultMenu, AboutTakesCopyrightAndPublisherWhenConfigured) {
  struct Case {
    std::optional<std::string> copyright;
    std::optional<std::string> publisher;
    std::optional<std::string> want_copyright;
    std::optional<std::vector<std::string>> want_authors;
  };
  const std::vector<Case> cases{
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"© 2025 Brontile", std::nullopt, "© 2025 Brontile", std::nullopt},
      {std::nullopt, "Brontile", std::nullopt, std::vector<std::string>{"Brontile"}},
      {"", "", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    DefaultMenuInputs inputs = product_inputs();
    inputs.copyright = c.copyright;
    inputs.publisher = c.publisher;
    const AboutMetadata about = default_about_metadata(inputs);
    EXPECT_EQ(about.copyright, c.want_copyright);
    EXPECT_EQ(about.authors, c.want_authors);
    EXPECT_EQ(about.name, "퀀도릿");
    EXPECT_EQ(about.version, "1.0.0");
    EXPECT_FALSE(about.build_version || about.credits || about.icon || about.comments ||
                 about.license || about.website || about.website_label);
  }
}

// With an empty system name, the submenu title stays the package name, while the labels at 0, 4
// and 7 (About, Hide, Quit) drop the name. The About metadata still uses the package name.
TEST(DefaultMenu, SubmenuTitleIsPackageNameButLabelsUseSystemName) {
  DefaultMenuInputs inputs = product_inputs();
  inputs.system_app_name = "";
  auto built = build_default_menu(inputs);
  ASSERT_TRUE(built.ok()) << built.error();
  const MenuEntry& app = *(*built)->items()[0];
  EXPECT_EQ(app.text(), "퀀도릿");
  EXPECT_EQ(app.items()[0]->text(), "About");
  EXPECT_EQ(app.items()[4]->text(), "Hide");
  EXPECT_EQ(app.items()[7]->text(), "Quit");
  EXPECT_EQ(app.items()[0]->about()->name, "퀀도릿");
}

// The 21 items come from 8 + 1 + 7 + 1 + 4 + 0 across the six submenus. The submenus that draw are
// app, File, Edit and View. With the menu that makes 26, and the before call makes 27. The test
// assumes each next_menu_id call returns the next value and that nothing else draws in between.
TEST(DefaultMenu, TakesOneIdentifierPerUnfixedObject) {
  // 21 items, 4 submenus and the menu take one each; `before` took one as well.
  const std::uint64_t before = std::stoull(next_menu_id());
  auto built = build_default_menu(product_inputs());
  ASSERT_TRUE(built.ok());
  const std::uint64_t after = std::stoull(next_menu_id());
  EXPECT_EQ(after - before, 27U);
}

// Two builds share only the fixed Window and Help identifiers. Each of these appears once per
// build, so sorting and comparing neighbours reports each one exactly once. The expected list is
// in sorted order, so it assumes the Help constant compares less than the Window one.
TEST(DefaultMenu, EachBuildIsIndependentExceptFixedIds) {
  auto first = build_default_menu(product_inputs());
  auto second = build_default_menu(product_inputs());
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_NE((*first)->id(), (*second)->id());
  std::vector<std::string> ids;
  for (const auto* menu : {first->get(), second->get()}) {
    for (const auto& sub : menu->items()) {
      ids.push_back(sub->id());
      for (const auto& item : sub->items()) ids.push_back(item->id());
    }
  }
  std::vector<std::string> repeated;
  std::sort(ids.begin(), ids.end());
  for (std::size_t i = 1; i < ids.size(); ++i) {
    if (ids[i] == ids[i - 1]) repeated.push_back(ids[i]);
  }
  EXPECT_EQ(repeated,
            (std::vector<std::string>{std::string(kHelpSubmenuId), std::string(kWindowSubmenuId)}));
}

// Numbers are compared after stoull, because string order would put "10" before "9". Minimize
// having a smaller number than About means the Window submenu draws before the app submenu. The
// menu draws last.
TEST(DefaultMenu, WindowSubmenuTakesIdentifiersFirst) {
  auto built = build_default_menu(product_inputs());
  ASSERT_TRUE(built.ok());
  const auto& bar = (*built)->items();
  const std::uint64_t minimize = std::stoull(bar[4]->items()[0]->id());
  const std::uint64_t about = std::stoull(bar[0]->items()[0]->id());
  const std::uint64_t app = std::stoull(bar[0]->id());
  const std::uint64_t menu = std::stoull((*built)->id());
  EXPECT_LT(minimize, about);
  EXPECT_LT(about, app);  // a submenu's items exist before the submenu
  EXPECT_GT(menu, app);
}

TEST(DefaultMenu, InputsFromCompiledInConfiguration) {
  Config config = make_generated_config();
  const PackageInfo package = make_package_info();
  DefaultMenuInputs inputs = default_menu_inputs(config, package, "퀀도릿");
  EXPECT_EQ(inputs.package_name, "퀀도릿");
  EXPECT_EQ(inputs.version, "1.0.0");
  EXPECT_EQ(inputs.copyright, std::nullopt);
  EXPECT_EQ(inputs.publisher, std::nullopt);
  EXPECT_EQ(inputs.system_app_name, "퀀도릿");

  config.bundle.copyright = "© Brontile";
  config.bundle.publisher = "Brontile";
  inputs = default_menu_inputs(config, package, "");
  EXPECT_EQ(inputs.copyright, "© Brontile");
  EXPECT_EQ(inputs.publisher, "Brontile");
  EXPECT_EQ(inputs.system_app_name, "");
}

}  // namespace
}  // namespace sash
