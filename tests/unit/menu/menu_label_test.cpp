/*
 * Tests how menu labels are cleaned. strip_mnemonics removes single & markers and turns && into a
 * literal &. trim_white_space trims Unicode white space at both ends. Predefined kinds build
 * labels from the app name, and every constructor as well as set_text strips mnemonics from the
 * text it is given.
 */
#include "window_host/menu_label.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window_host/menu.hpp"

namespace sash {
namespace {

// The cases show a left-to-right scan: && yields one &, and a lone & is dropped. So "&&&" gives
// "&" and "a&&b&c" gives "a&bc". A trailing & vanishes, and a marker before a multibyte character
// leaves that character's bytes intact.
TEST(MenuLabel, StripsMnemonicMarkers) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases{
      {"", ""},
      {"Plain", "Plain"},
      {"&File", "File"},
      {"C&lose Window", "Close Window"},
      {"Cu&t", "Cut"},
      {"Select &All", "Select All"},
      {"Save && Quit", "Save & Quit"},
      {"&&", "&"},
      {"&", ""},
      {"&&&", "&"},
      {"&&&&", "&&"},
      {"a&&b&c", "a&bc"},
      {"End&", "End"},
      {"&퀀도릿", "퀀도릿"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(strip_mnemonics(c.in), c.out) << "input: " << c.in;
  }
}

// Multibyte white space at the ends is trimmed, while U+200B stays because it is not white space.
// The plain Korean case makes sure the last byte of a multibyte character is not taken for white
// space. Results are converted to std::string for comparison.
TEST(MenuLabel, TrimsUnicodeWhiteSpace) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases{
      {"", ""},
      {"   ", ""},
      {" a b ", "a b"},
      {"\t\nx\r\n", "x"},
      {"\u3000퀀도릿\u3000", "퀀도릿"},  // ideographic space
      {"\u00a0name\u2009", "name"},      // no-break and thin space
      {"퀀도릿", "퀀도릿"},              // last byte is not white space
      {"\u200bx", "\u200bx"},            // zero-width space is not white space
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(trim_white_space(c.in)), c.out) << "input: " << c.in;
  }
}

// The results match joining the kind word, one space and the name with mnemonics stripped, then
// trimming the whole label. So "  Spaced  " gives "Quit   Spaced", and an empty or all-space name
// leaves just the word.
TEST(MenuLabel, AppNameLabels) {
  struct Case {
    PredefinedKind kind;
    std::string app_name;
    std::string label;
  };
  const std::vector<Case> cases{
      {PredefinedKind::kAbout, "퀀도릿", "About 퀀도릿"},
      {PredefinedKind::kHide, "퀀도릿", "Hide 퀀도릿"},
      {PredefinedKind::kQuit, "퀀도릿", "Quit 퀀도릿"},
      {PredefinedKind::kAbout, "", "About"},
      {PredefinedKind::kHide, "", "Hide"},
      {PredefinedKind::kQuit, "", "Quit"},
      {PredefinedKind::kQuit, "  Spaced  ", "Quit   Spaced"},  // only the ends are trimmed
      {PredefinedKind::kAbout, "   ", "About"},
      {PredefinedKind::kAbout, "R&&D", "About R&D"},
      {PredefinedKind::kHide, "A&pp", "Hide App"},
      // kinds without the name ignore it
      {PredefinedKind::kHideOthers, "퀀도릿", "Hide Others"},
      {PredefinedKind::kCloseWindow, "", "Close Window"},
  };
  for (const Case& c : cases) {
    auto item = make_predefined(PredefinedOptions{.kind = c.kind}, c.app_name);
    ASSERT_TRUE(item.ok()) << item.error();
    EXPECT_EQ((*item)->text(), c.label) << "app name: '" << c.app_name << "'";
  }
}

// predefined_label gives fixed text for each of these kinds and ignores the "App" name. kMaximize
// reads "Zoom" and a separator has empty text.
TEST(MenuLabel, EveryKindHasItsLabel) {
  struct Case {
    PredefinedKind kind;
    std::string label;
  };
  const std::vector<Case> cases{
      {PredefinedKind::kServices, "Services"},
      {PredefinedKind::kHideOthers, "Hide Others"},
      {PredefinedKind::kShowAll, "Show All"},
      {PredefinedKind::kBringAllToFront, "Bring All to Front"},
      {PredefinedKind::kCloseWindow, "Close Window"},
      {PredefinedKind::kUndo, "Undo"},
      {PredefinedKind::kRedo, "Redo"},
      {PredefinedKind::kCut, "Cut"},
      {PredefinedKind::kCopy, "Copy"},
      {PredefinedKind::kPaste, "Paste"},
      {PredefinedKind::kSelectAll, "Select All"},
      {PredefinedKind::kToggleFullScreen, "Toggle Full Screen"},
      {PredefinedKind::kMinimize, "Minimize"},
      {PredefinedKind::kMaximize, "Zoom"},
      {PredefinedKind::kSeparator, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(predefined_label(c.kind, "App"), c.label);
  }
}

// Mnemonics are stripped from the given text of items, check items, submenus and predefined items.
// A predefined item's own text replaces its default label, and set_text strips as well.
TEST(MenuLabel, OwnTextsAndTitlesAreStripped) {
  auto item = make_item(ItemOptions{.text = "&Save && Close"});
  auto check = make_check_item(CheckItemOptions{.text = "Word &Wrap"});
  auto sub = make_submenu(SubmenuOptions{.text = "&Tools && More"});
  auto predefined = make_predefined(
      PredefinedOptions{.kind = PredefinedKind::kCopy, .text = "Copy &Link"}, "App");
  ASSERT_TRUE(item.ok() && check.ok() && sub.ok() && predefined.ok());
  EXPECT_EQ((*item)->text(), "Save & Close");
  EXPECT_EQ((*check)->text(), "Word Wrap");
  EXPECT_EQ((*sub)->text(), "Tools & More");
  EXPECT_EQ((*predefined)->text(), "Copy Link");
  ASSERT_TRUE((*item)->set_text("Re&name").ok());
  EXPECT_EQ((*item)->text(), "Rename");
}

}  // namespace
}  // namespace sash
