/*
 * Tests the shortcut layer. parse_accelerator turns text such as "CmdOrCtrl+Shift+Z" into a
 * lower-case key and a set of modifiers, and format_accelerator writes a canonical text back.
 * Tables give each PredefinedKind its default shortcut, action and target. The Linux tests show
 * linux_shortcut replacing Super with Control, and linux_shortcuts adding F11 for full screen.
 * Each table row prints its input or the kind's integer value on failure, so one bad row is easy
 * to find.
 */
#include "window_host/menu_shortcut.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window_host/menu.hpp"
#include "window_host/menu_linux.hpp"

namespace sash {
namespace {

// Short aliases keep the case tables readable.
constexpr Modifier kShift = Modifier::kShift;
constexpr Modifier kCtrl = Modifier::kControl;
constexpr Modifier kAlt = Modifier::kAlt;
constexpr Modifier kSuper = Modifier::kSuper;

// Aliases collapse: CmdOrCtrl, CommandOrControl, Cmd, Meta and Super all give Super, and Option
// gives Alt. Keys are lower-cased and named keys normalised (Esc to escape, Return to enter,
// ArrowUp to up). "Plus", a literal "+" after a separator and a lone "+" all give "+", and spaces
// around parts are ignored.
TEST(Accelerator, ParsesValidText) {
  struct Case {
    std::string text;
    std::string key;
    Modifiers modifiers;
  };
  const std::vector<Case> cases{
      {"CmdOrCtrl+Shift+Z", "z", kSuper | kShift},
      {"CommandOrControl+Q", "q", kSuper},
      {"Cmd+W", "w", kSuper},
      {"Meta+A", "a", kSuper},
      {"super+a", "a", kSuper},
      {"Ctrl+Alt+Delete", "delete", kCtrl | kAlt},
      {"Control+Option+H", "h", kCtrl | kAlt},
      {"Alt+F4", "f4", kAlt},
      {"F11", "f11", {}},
      {"f24", "f24", {}},
      {"Shift+Esc", "escape", kShift},
      {"Return", "enter", {}},
      {"Ctrl+Space", "space", kCtrl},
      {"Ctrl+Plus", "+", kCtrl},
      {"Ctrl++", "+", kCtrl},
      {"+", "+", {}},
      {"Ctrl+-", "-", kCtrl},
      {"Ctrl+,", ",", kCtrl},
      {"Shift+1", "1", kShift},
      {" Ctrl + Shift + k ", "k", kCtrl | kShift},
      {"PageDown", "pagedown", {}},
      {"ArrowUp", "up", {}},
  };
  for (const Case& c : cases) {
    auto parsed = parse_accelerator(c.text);
    ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error();
    EXPECT_EQ(parsed->key, c.key) << c.text;
    EXPECT_EQ(parsed->modifiers, c.modifiers) << c.text;
  }
}

// Modifiers alone have no key. A repeated modifier is caught after aliases are folded, so Cmd+Meta
// is a repeat and the message names the second spelling. A "+" key followed by more parts is
// invalid. Function keys run F1 to F24 with no leading zero, and a non-ASCII key is refused here.
TEST(Accelerator, RefusesBadText) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases{
      {"", "empty accelerator"},
      {"   ", "empty accelerator"},
      {"Ctrl+", "accelerator `Ctrl+` has no key"},
      {"Ctrl+Shift", "accelerator `Ctrl+Shift` has no key"},
      {"Shift", "accelerator `Shift` has no key"},
      {"Hyper+A", "unknown modifier `Hyper` in accelerator"},
      {"Ctrl+Ctrl+A", "modifier `Ctrl` given twice in accelerator"},
      {"Cmd+Meta+A", "modifier `Meta` given twice in accelerator"},
      {"Ctrl++A", "invalid accelerator `Ctrl++A`"},
      {"++", "invalid accelerator `++`"},
      {"Ctrl+Banana", "unsupported key `Banana` in accelerator"},
      {"F0", "unsupported key `F0` in accelerator"},
      {"F25", "unsupported key `F25` in accelerator"},
      {"F01", "unsupported key `F01` in accelerator"},
      {"Ctrl+\xC3\xA9", "unsupported key `\xC3\xA9` in accelerator"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_accelerator(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.error(), c.message) << c.text;
  }
}

// Output uses full names, a capitalised key and the modifier order Shift, Control, Alt, Super, as
// the samples show. Parsing that output gives back an equal Shortcut.
TEST(Accelerator, FormatReadsBack) {
  const std::vector<std::string> texts{"Shift+Super+Z", "Control+Alt+Delete", "F11",
                                       "Control+Plus",  "Alt+Super+H",        "Control+Super+F"};
  for (const std::string& text : texts) {
    auto parsed = parse_accelerator(text);
    ASSERT_TRUE(parsed.ok()) << text;
    EXPECT_EQ(format_accelerator(*parsed), text);
    auto again = parse_accelerator(format_accelerator(*parsed));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *parsed);
  }
}

// Only multi-letter key names such as f11 or space count as named. A single character, a two-byte
// UTF-8 character and the empty string do not.
TEST(Accelerator, NamedKeys) {
  EXPECT_FALSE(is_named_key("a"));
  EXPECT_FALSE(is_named_key("+"));
  EXPECT_FALSE(is_named_key("\xC3\xA9"));
  EXPECT_TRUE(is_named_key("f11"));
  EXPECT_TRUE(is_named_key("space"));
  EXPECT_FALSE(is_named_key(""));
}

// The size check ties the table to all_predefined_kinds, so a kind added without a row fails here.
TEST(PredefinedShortcuts, EveryKind) {
  struct Case {
    PredefinedKind kind;
    std::string key;  // empty: none
    Modifiers modifiers;
  };
  const std::vector<Case> cases{
      {PredefinedKind::kAbout, "", {}},
      {PredefinedKind::kServices, "", {}},
      {PredefinedKind::kHide, "h", kSuper},
      {PredefinedKind::kHideOthers, "h", kAlt | kSuper},
      {PredefinedKind::kShowAll, "", {}},
      {PredefinedKind::kBringAllToFront, "", {}},
      {PredefinedKind::kQuit, "q", kSuper},
      {PredefinedKind::kCloseWindow, "w", kSuper},
      {PredefinedKind::kUndo, "z", kSuper},
      {PredefinedKind::kRedo, "z", kShift | kSuper},
      {PredefinedKind::kCut, "x", kSuper},
      {PredefinedKind::kCopy, "c", kSuper},
      {PredefinedKind::kPaste, "v", kSuper},
      {PredefinedKind::kSelectAll, "a", kSuper},
      {PredefinedKind::kToggleFullScreen, "f", kCtrl | kSuper},
      {PredefinedKind::kMinimize, "m", kSuper},
      {PredefinedKind::kMaximize, "", {}},
      {PredefinedKind::kSeparator, "", {}},
  };
  ASSERT_EQ(cases.size(), all_predefined_kinds().size());
  for (const Case& c : cases) {
    const auto shortcut = predefined_shortcut(c.kind);
    if (c.key.empty()) {
      EXPECT_FALSE(shortcut.has_value()) << static_cast<int>(c.kind);
    } else {
      ASSERT_TRUE(shortcut.has_value()) << static_cast<int>(c.kind);
      EXPECT_EQ(*shortcut, (Shortcut{c.key, c.modifiers})) << static_cast<int>(c.kind);
    }
  }
}

// Editing kinds target the focused view, window operations the key window, and application-wide
// ones the application. About targets the item itself, and Services and Separator have neither an
// action nor a target.
TEST(PredefinedActions, EveryKind) {
  struct Case {
    PredefinedKind kind;
    std::string action;
    ActionTarget target;
  };
  const std::vector<Case> cases{
      {PredefinedKind::kAbout, "", ActionTarget::kItem},
      {PredefinedKind::kServices, "", ActionTarget::kNone},
      {PredefinedKind::kHide, "hide:", ActionTarget::kApplication},
      {PredefinedKind::kHideOthers, "hideOtherApplications:", ActionTarget::kApplication},
      {PredefinedKind::kShowAll, "unhideAllApplications:", ActionTarget::kApplication},
      {PredefinedKind::kBringAllToFront, "arrangeInFront:", ActionTarget::kApplication},
      {PredefinedKind::kQuit, "terminate:", ActionTarget::kApplication},
      {PredefinedKind::kCloseWindow, "performClose:", ActionTarget::kKeyWindow},
      {PredefinedKind::kUndo, "undo:", ActionTarget::kFocusedView},
      {PredefinedKind::kRedo, "redo:", ActionTarget::kFocusedView},
      {PredefinedKind::kCut, "cut:", ActionTarget::kFocusedView},
      {PredefinedKind::kCopy, "copy:", ActionTarget::kFocusedView},
      {PredefinedKind::kPaste, "paste:", ActionTarget::kFocusedView},
      {PredefinedKind::kSelectAll, "selectAll:", ActionTarget::kFocusedView},
      {PredefinedKind::kToggleFullScreen, "toggleFullScreen:", ActionTarget::kKeyWindow},
      {PredefinedKind::kMinimize, "performMiniaturize:", ActionTarget::kKeyWindow},
      {PredefinedKind::kMaximize, "performZoom:", ActionTarget::kKeyWindow},
      {PredefinedKind::kSeparator, "", ActionTarget::kNone},
  };
  for (const Case& c : cases) {
    const PredefinedInfo& info = predefined_info(c.kind);
    EXPECT_EQ(info.kind, c.kind);
    EXPECT_EQ(info.action, c.action) << static_cast<int>(c.kind);
    EXPECT_EQ(info.target, c.target) << static_cast<int>(c.kind);
  }
}

// Super is replaced by Control. When Control is already present the two merge, so Control+Super+F
// becomes Control+F, and shortcuts without Super pass through unchanged.
TEST(LinuxShortcuts, CommandBecomesControl) {
  struct Case {
    std::string text;
    std::string linux_text;
  };
  const std::vector<Case> cases{
      {"Super+Q", "Control+Q"},
      {"Shift+Super+Z", "Shift+Control+Z"},
      {"Alt+Super+H", "Control+Alt+H"},
      {"Control+Super+F", "Control+F"},
      {"Control+Alt+Delete", "Control+Alt+Delete"},
      {"F11", "F11"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_accelerator(c.text);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(format_accelerator(linux_shortcut(*parsed)), c.linux_text) << c.text;
  }
}

// Each list holds the converted default shortcut. Only full screen, among these kinds, also gets
// F11, and Maximize has no default, so its list is empty.
TEST(LinuxShortcuts, FullScreenAlsoAnswersF11) {
  struct Case {
    PredefinedKind kind;
    std::vector<std::string> shortcuts;
  };
  const std::vector<Case> cases{
      {PredefinedKind::kToggleFullScreen, {"Control+F", "F11"}},
      {PredefinedKind::kCopy, {"Control+C"}},
      {PredefinedKind::kMaximize, {}},
  };
  for (const Case& c : cases) {
    auto item = make_predefined(PredefinedOptions{.kind = c.kind}, "App");
    ASSERT_TRUE(item.ok());
    std::vector<std::string> got;
    for (const Shortcut& s : linux_shortcuts(**item)) got.push_back(format_accelerator(s));
    EXPECT_EQ(got, c.shortcuts);
  }
}

}  // namespace
}  // namespace sash
