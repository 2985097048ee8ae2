/*
 * Tests the menu model. Factory functions return Result-wrapped entries. Containers keep ordered
 * children through append, prepend, insert and the remove calls. Setters change properties within
 * the rules of each entry kind, and subscribed hooks get a MenuChange for each real change. The
 * helpers at the top build entries with explicit ids and turn child lists into id lists. Recorder
 * turns every notice into one text line, so a whole sequence of changes can be checked with a
 * single comparison.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "window_host/menu.hpp"
#include "window_host/menu_id.hpp"

namespace sash {
namespace {

// Passing an explicit id means the item never takes a number from the automatic counter. Failure
// is recorded with EXPECT_TRUE because gtest's ASSERT macros only work in functions that return
// void.
MenuEntryPtr item(std::string id, std::string text = "Item") {
  auto made = make_item(ItemOptions{.id = std::move(id), .text = std::move(text)});
  EXPECT_TRUE(made.ok());
  return *made;
}

// Same as item but for submenus; all of them carry the label "Sub", so tests tell them apart by id
// only.
MenuEntryPtr submenu(std::string id) {
  auto made = make_submenu(SubmenuOptions{.id = std::move(id), .text = "Sub"});
  EXPECT_TRUE(made.ok());
  return *made;
}

// Turns a child list into ids in the same order, so the whole order of a menu can be compared in
// one EXPECT_EQ.
std::vector<std::string> ids(const std::vector<MenuEntryPtr>& items) {
  std::vector<std::string> out;
  for (const auto& entry : items) out.push_back(entry->id());
  return out;
}

// Records every change notification as "kind:entry@position".
struct Recorder {
  // Lines in arrival order. The kind is printed as its integer value, so expectations build the
  // same prefix with static_cast<int>.
  std::vector<std::string> log;
  // The returned hook captures this, so the Recorder must outlive every subscription made with it.
  MenuChangeHook hook() {
    return [this](const MenuChange& c) {
      // Inserting b at position 0 into menu bar gives "<kInserted as int>:b@0 from bar". Here
      // entry is the child and source_id is the menu that reported it; property notices name the
      // entry itself in both places.
      log.push_back(std::to_string(static_cast<int>(c.kind)) + ":" + c.entry->id() + "@" +
                    std::to_string(c.position) + " from " + std::string(c.source_id));
    };
  }
};

// Entries built without an id take consecutive numbers, across every factory kind including menus.
// Example: if a gets 41, then b through e get 42 to 45 and next_menu_id returns 46.
TEST(MenuIds, AutomaticIdentifiersCountUp) {
  auto a = make_item(ItemOptions{.text = "a"});
  auto named = make_item(ItemOptions{.id = "named", .text = "n"});
  auto b = make_check_item(CheckItemOptions{.text = "b"});
  auto c = make_submenu(SubmenuOptions{.text = "c"});
  auto d = make_predefined(PredefinedOptions{.kind = PredefinedKind::kCopy}, "");
  auto e = make_menu(std::nullopt);
  ASSERT_TRUE(a.ok() && named.ok() && b.ok() && c.ok() && d.ok() && e.ok());
  EXPECT_EQ((*named)->id(), "named");
  // Reading the first number back, instead of assuming a start value, keeps the test valid however
  // many ids earlier code has already drawn.
  const std::uint64_t first = std::stoull((*a)->id());
  // The explicit identifier took no number from the counter.
  EXPECT_EQ((*b)->id(), std::to_string(first + 1));
  EXPECT_EQ((*c)->id(), std::to_string(first + 2));
  EXPECT_EQ((*d)->id(), std::to_string(first + 3));
  EXPECT_EQ((*e)->id(), std::to_string(first + 4));
  EXPECT_EQ(next_menu_id(), std::to_string(first + 5));
}

// An explicitly empty id is an error, while an absent id (std::nullopt, as in the test above)
// takes an automatic one. make_menu with an empty string fails the same way.
TEST(MenuIds, EmptyIdentifierIsRefused) {
  auto made = make_item(ItemOptions{.id = "", .text = "x"});
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.error(), "a menu identifier must not be empty");
  EXPECT_FALSE(make_menu(std::string()).ok());
}

// Entries are added out of order to show that each position is counted in the list as it stands at
// the time of that call.
TEST(MenuMutation, InsertAndRemoveKeepOrder) {
  auto made = make_menu("bar");
  ASSERT_TRUE(made.ok());
  Menu& menu = **made;
  Recorder rec;
  menu.subscribe(rec.hook());

  ASSERT_TRUE(menu.append(item("b")).ok());
  ASSERT_TRUE(menu.prepend(item("a")).ok());
  ASSERT_TRUE(menu.append(item("d")).ok());
  // After the three calls above the list is a,b,d, so position 2 puts c before d. Position 4 then
  // equals the size, so e goes at the end.
  ASSERT_TRUE(menu.insert(item("c"), 2).ok());
  ASSERT_TRUE(menu.insert(item("e"), 4).ok());  // at the end
  EXPECT_EQ(ids(menu.items()), (std::vector<std::string>{"a", "b", "c", "d", "e"}));

  // remove_at(1) takes b out of a,b,c,d,e and hands the entry back, leaving a,c,d,e.
  auto removed = menu.remove_at(1);
  ASSERT_TRUE(removed.ok());
  EXPECT_EQ((*removed)->id(), "b");
  MenuEntryPtr d = menu.get("d");
  ASSERT_NE(d, nullptr);
  // remove takes the entry itself rather than a position. d sits at index 2 of a,c,d,e, and that
  // is the position its removal notice reports.
  ASSERT_TRUE(menu.remove(*d).ok());
  EXPECT_EQ(ids(menu.items()), (std::vector<std::string>{"a", "c", "e"}));

  const std::string ins = std::to_string(static_cast<int>(MenuChangeKind::kInserted));
  const std::string rem = std::to_string(static_cast<int>(MenuChangeKind::kRemoved));
  // Each notice carries the position at the moment of the change. prepend reports 0 and append
  // reports the old size, e.g. d@2 when a and b were already there.
  EXPECT_EQ(rec.log, (std::vector<std::string>{ins + ":b@0 from bar", ins + ":a@0 from bar",
                                               ins + ":d@2 from bar", ins + ":c@2 from bar",
                                               ins + ":e@4 from bar", rem + ":b@1 from bar",
                                               rem + ":d@2 from bar"}));
}

// Every failing call is made first and stored with its expected message, then all are checked. The
// final check shows that no refused call left a partial change.
TEST(MenuMutation, RefusesBadRequests) {
  auto made = make_menu("bar");
  ASSERT_TRUE(made.ok());
  Menu& menu = **made;
  MenuEntryPtr a = item("a");
  ASSERT_TRUE(menu.append(a).ok());
  MenuEntryPtr outsider = item("outsider");
  MenuEntryPtr plain = item("plain");

  struct Case {
    std::string name;
    Result<void> result;
    std::string message;
  };
  std::vector<Case> cases;
  // insert accepts positions up to the size (1 would append here), so 2 is refused, and the
  // message reports the current count.
  cases.push_back({"insert past end", menu.insert(item("x"), 2),
                   "position 2 is out of range for `bar`, which has 1 items"});
  cases.push_back({"null entry", menu.append(nullptr), "cannot insert an empty menu item"});
  // An entry already in this menu is refused rather than moved or duplicated.
  cases.push_back({"twice", menu.append(a), "the item `a` is already in `bar`"});
  cases.push_back({"remove absent", menu.remove(*outsider), "the item `outsider` is not in `bar`"});
  // A plain item has no children, so append and remove on it both fail with the same message.
  cases.push_back(
      {"append to item", plain->append(item("y")), "the item `plain` is not a submenu"});
  cases.push_back({"remove from item", plain->remove(*a), "the item `plain` is not a submenu"});
  for (Case& c : cases) {
    ASSERT_FALSE(c.result.ok()) << c.name;
    EXPECT_EQ(c.result.error(), c.message) << c.name;
  }
  // Unlike insert, remove_at accepts only positions below the size, so 1 is refused in a one-item
  // menu.
  auto out_of_range = menu.remove_at(1);
  ASSERT_FALSE(out_of_range.ok());
  EXPECT_EQ(out_of_range.error(), "position 1 is out of range for `bar`, which has 1 items");
  // Nothing was lost or added by the refused requests.
  EXPECT_EQ(ids(menu.items()), (std::vector<std::string>{"a"}));
}

// Direct self-insertion and an indirect cycle are both refused. The indirect case is outer holding
// inner, and inner then taking outer. Both messages name the submenu being placed.
TEST(MenuMutation, SubmenuCannotContainItself) {
  MenuEntryPtr outer = submenu("outer");
  MenuEntryPtr inner = submenu("inner");
  ASSERT_TRUE(outer->append(inner).ok());
  auto self = outer->append(outer);
  ASSERT_FALSE(self.ok());
  EXPECT_EQ(self.error(), "the submenu `outer` cannot be placed inside itself");
  auto cycle = inner->append(outer);
  ASSERT_FALSE(cycle.ok());
  EXPECT_EQ(cycle.error(), "the submenu `outer` cannot be placed inside itself");
  EXPECT_TRUE(inner->items().empty());
  // The same submenu may still appear in two unrelated places.
  MenuEntryPtr other = submenu("other");
  EXPECT_TRUE(other->append(inner).ok());
}

// get looks only at direct children, while find also searches nested submenus. contains likewise
// reports an entry that sits two levels down.
TEST(MenuMutation, GetIsDirectFindIsDeep) {
  MenuEntryPtr outer = submenu("outer");
  MenuEntryPtr inner = submenu("inner");
  ASSERT_TRUE(inner->append(item("deep")).ok());
  ASSERT_TRUE(outer->append(inner).ok());
  EXPECT_EQ(outer->get("inner"), inner);
  EXPECT_EQ(outer->get("deep"), nullptr);
  ASSERT_NE(outer->find("deep"), nullptr);
  EXPECT_EQ(outer->find("deep")->id(), "deep");
  EXPECT_EQ(outer->find("missing"), nullptr);
  EXPECT_TRUE(outer->contains(*outer->find("deep")));
}

// Setting a value equal to the current one sends no notice, so the four real changes give exactly
// four lines. After unsubscribe, clearing the shortcut is no longer logged.
TEST(MenuProperties, SettersNotifyOnlyOnChange) {
  auto made = make_check_item(CheckItemOptions{.id = "wrap", .text = "Wrap"});
  ASSERT_TRUE(made.ok());
  MenuEntry& check = **made;
  Recorder rec;
  const HookId hook = check.subscribe(rec.hook());

  ASSERT_TRUE(check.set_text("Wrap").ok());  // unchanged
  // text() later returns "Word Wrap", so the ampersand in the label is not part of the readable
  // text.
  ASSERT_TRUE(check.set_text("Word &Wrap").ok());
  check.set_enabled(true);  // unchanged
  check.set_enabled(false);
  ASSERT_TRUE(check.set_checked(true).ok());
  ASSERT_TRUE(check.set_checked(true).ok());  // unchanged
  ASSERT_TRUE(check.set_accelerator(Shortcut{"w", Modifier::kAlt}).ok());
  check.unsubscribe(hook);
  ASSERT_TRUE(check.set_accelerator(std::nullopt).ok());  // not heard any more

  EXPECT_EQ(check.text(), "Word Wrap");
  EXPECT_FALSE(check.is_enabled());
  EXPECT_TRUE(check.is_checked());
  EXPECT_FALSE(check.accelerator().has_value());
  auto k = [](MenuChangeKind kind) { return std::to_string(static_cast<int>(kind)); };
  // Property notices report position 0 and name the changed entry as their source.
  EXPECT_EQ(rec.log,
            (std::vector<std::string>{k(MenuChangeKind::kText) + ":wrap@0 from wrap",
                                      k(MenuChangeKind::kEnabled) + ":wrap@0 from wrap",
                                      k(MenuChangeKind::kChecked) + ":wrap@0 from wrap",
                                      k(MenuChangeKind::kAccelerator) + ":wrap@0 from wrap"}));
}

// Each setter is refused on kinds it does not apply to, and the refusal leaves state untouched.
// The plain item stays unchecked, and Copy keeps the shortcut its kind gives it.
TEST(MenuProperties, KindRestrictions) {
  auto plain = make_item(ItemOptions{.id = "plain", .text = "Plain"});
  auto sub = make_submenu(SubmenuOptions{.id = "sub", .text = "Sub"});
  auto copy = make_predefined(PredefinedOptions{.kind = PredefinedKind::kCopy, .id = "copy"}, "");
  auto sep =
      make_predefined(PredefinedOptions{.kind = PredefinedKind::kSeparator, .id = "sep"}, "");
  ASSERT_TRUE(plain.ok() && sub.ok() && copy.ok() && sep.ok());

  struct Case {
    std::string name;
    Result<void> result;
    std::string message;
  };
  std::vector<Case> cases;
  cases.push_back(
      {"check a plain item", (*plain)->set_checked(true), "the item `plain` is not a check item"});
  // Even clearing the icon is refused, because the check is on the entry kind and not on the
  // value.
  cases.push_back({"icon on a plain item", (*plain)->set_icon(std::nullopt),
                   "the item `plain` is not an icon item"});
  cases.push_back({"shortcut on a submenu", (*sub)->set_accelerator(Shortcut{"s", {}}),
                   "a submenu has no shortcut"});
  // Clearing is refused as well, because a predefined item's shortcut cannot be changed at all.
  cases.push_back({"shortcut on a predefined item", (*copy)->set_accelerator(std::nullopt),
                   "the shortcut of the predefined item `copy` is fixed by its kind"});
  cases.push_back({"label on a separator", (*sep)->set_text("x"), "a separator has no label"});
  // An empty key is refused by the setter just as it is at creation, below.
  cases.push_back({"shortcut without key", (*plain)->set_accelerator(Shortcut{"", {}}),
                   "a shortcut needs a key"});
  for (Case& c : cases) {
    ASSERT_FALSE(c.result.ok()) << c.name;
    EXPECT_EQ(c.result.error(), c.message) << c.name;
  }
  EXPECT_FALSE((*plain)->is_checked());
  // Copy's fixed shortcut is Super+C, the same value predefined_shortcut gives for that kind.
  EXPECT_EQ((*copy)->accelerator(), (Shortcut{"c", Modifier::kSuper}));
  EXPECT_TRUE((*sep)->is_separator());
  EXPECT_FALSE((*copy)->is_separator());
}

// Creation validates options against the kind before any entry exists, and each failure returns a
// message instead of an entry.
TEST(MenuCreation, RefusesInconsistentOptions) {
  struct Case {
    std::string name;
    Result<MenuEntryPtr> result;
    std::string message;
  };
  std::vector<Case> cases;
  cases.push_back(
      {"about metadata on copy",
       make_predefined(PredefinedOptions{.kind = PredefinedKind::kCopy, .about = AboutMetadata{}},
                       ""),
       "only an About item takes About metadata"});
  cases.push_back(
      {"separator label",
       make_predefined(PredefinedOptions{.kind = PredefinedKind::kSeparator, .text = "x"}, ""),
       "a separator has no label"});
  // Icon data must hold width*height*4 bytes: 2x2 needs 16, so 15 is refused.
  cases.push_back({"icon size mismatch",
                   make_icon_item(IconItemOptions{
                       .text = "i", .icon = MenuIcon{2, 2, std::vector<std::uint8_t>(15)}}),
                   "menu icon data holds 15 bytes, but 2x2 RGBA needs 16"});
  // A zero width with no data would pass the byte count (0 == 0), so an empty icon is refused on
  // its own.
  cases.push_back({"empty icon",
                   make_icon_item(IconItemOptions{.text = "i", .icon = MenuIcon{0, 4, {}}}),
                   "a menu icon must not be empty"});
  cases.push_back({"shortcut without key",
                   make_item(ItemOptions{.text = "k", .accelerator = Shortcut{"", {}}}),
                   "a shortcut needs a key"});
  for (Case& c : cases) {
    ASSERT_FALSE(c.result.ok()) << c.name;
    EXPECT_EQ(c.result.error(), c.message) << c.name;
  }
}

// A 1x2 icon with 8 bytes meets the four-bytes-per-pixel rule, and the stored icon compares equal
// to it. On an icon item, set_icon(nullopt) is accepted and clears the icon.
TEST(MenuCreation, IconItemsKeepTheirPixels) {
  const MenuIcon icon{1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
  auto made = make_icon_item(IconItemOptions{.text = "Pic", .icon = icon});
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ((*made)->kind(), EntryKind::kIcon);
  EXPECT_EQ((*made)->icon(), icon);
  ASSERT_TRUE((*made)->set_icon(std::nullopt).ok());
  EXPECT_FALSE((*made)->icon().has_value());
}

// Children listed in the options are added in order, and the enabled flag is applied at creation.
TEST(MenuCreation, SubmenuWithItemsAndDisabledFlag) {
  auto made = make_submenu(SubmenuOptions{
      .id = "s", .text = "S", .enabled = false, .items = {item("one"), item("two")}});
  ASSERT_TRUE(made.ok());
  EXPECT_FALSE((*made)->is_enabled());
  EXPECT_EQ(ids((*made)->items()), (std::vector<std::string>{"one", "two"}));
  // Submenu options that repeats an entry is refused rather than half built.
  MenuEntryPtr twice = item("twice");
  auto bad = make_submenu(SubmenuOptions{.text = "T", .items = {twice, twice}});
  ASSERT_FALSE(bad.ok());
}

// The hook removes itself during its first call, so the second change must not reach it and calls
// stays 1. id is captured by reference and is assigned before any notice can fire.
TEST(MenuHooks, HookMayUnsubscribeItselfWhileCalled) {
  MenuEntryPtr entry = item("x");
  int calls = 0;
  HookId id = 0;
  id = entry->subscribe([&](const MenuChange&) {
    ++calls;
    entry->unsubscribe(id);
  });
  entry->set_enabled(false);
  entry->set_enabled(true);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace sash
