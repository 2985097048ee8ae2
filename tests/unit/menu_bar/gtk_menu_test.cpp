// How the GTK menu bar maps the menu model: key names, accelerators and item actions. None of
// this needs a display.

#include "platform/gtk/gtk_menu.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window_host/menu_default.hpp"

namespace sash::gtk {
namespace {

// "<Shift><Control>z" for an accelerator, in a fixed modifier order.
std::string describe(const GtkAccel& accel) {
  std::string text;
  if ((accel.modifiers & GDK_SHIFT_MASK) != 0) text += "<Shift>";
  if ((accel.modifiers & GDK_CONTROL_MASK) != 0) text += "<Control>";
  if ((accel.modifiers & GDK_MOD1_MASK) != 0) text += "<Alt>";
  if ((accel.modifiers & GDK_SUPER_MASK) != 0) text += "<Super>";
  // gdk_keyval_name returns null for a keyval it cannot name, so "?" keeps the text printable.
  const char* name = gdk_keyval_name(accel.key);
  return text + (name != nullptr ? name : "?");
}

// Keeps the input order, so expectations also check the order of an item with several
// accelerators.
std::vector<std::string> describe(const std::vector<GtkAccel>& accels) {
  std::vector<std::string> texts;
  for (const GtkAccel& accel : accels) texts.push_back(describe(accel));
  return texts;
}

// Model key names map to GDK key names. Punctuation becomes its spelled name, named keys take
// GDK's capitalisation, and keys GDK cannot name (f0, f011, bogus, the empty key) give an empty
// string.
TEST(GtkMenuKeys, ModelKeysTakeTheirGdkNames) {
  struct Case {
    const char* key;
    const char* gdk_name;  // empty: GDK has no such key
  };
  const Case cases[] = {
      {"a", "a"},
      {"z", "z"},
      {"1", "1"},
      {"+", "plus"},
      {",", "comma"},
      {"\xC3\xA9", "eacute"},  // é
      {"pageup", "Page_Up"},
      {"pagedown", "Page_Down"},
      {"enter", "Return"},
      {"escape", "Escape"},
      {"backspace", "BackSpace"},
      {"delete", "Delete"},
      {"insert", "Insert"},
      {"home", "Home"},
      {"end", "End"},
      {"up", "Up"},
      {"down", "Down"},
      {"left", "Left"},
      {"right", "Right"},
      {"tab", "Tab"},
      {"space", "space"},
      {"f1", "F1"},
      {"f11", "F11"},
      {"f24", "F24"},
      {"f0", ""},
      {"f011", ""},
      {"bogus", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gdk_key_name(c.key), c.gdk_name) << "key `" << c.key << "`";
  }
}

// gtk_accel turns each modifier into its GDK mask and the key into its GDK name. Super stays Super
// because the shortcut is converted as given. A key with no GDK name yields no accelerator at all.
TEST(GtkMenuKeys, ShortcutsBecomeAcceleratorsWithLinuxModifiers) {
  struct Case {
    const char* text;
    const char* expected;  // empty: no accelerator
  };
  const Case cases[] = {
      {"Control+W", "<Control>w"},
      {"Shift+Control+Z", "<Shift><Control>z"},
      {"Control+Alt+H", "<Control><Alt>h"},
      {"Alt+F4", "<Alt>F4"},
      {"F11", "F11"},
      {"Control+PageDown", "<Control>Page_Down"},
      {"Control+Plus", "<Control>plus"},
      {"Super+K", "<Super>k"},
  };
  for (const Case& c : cases) {
    auto shortcut = parse_accelerator(c.text);
    ASSERT_TRUE(shortcut) << c.text << ": " << shortcut.error();
    auto accel = gtk_accel(*shortcut);
    ASSERT_TRUE(accel.has_value()) << c.text;
    EXPECT_EQ(describe(*accel), c.expected) << c.text;
  }
  EXPECT_FALSE(gtk_accel(Shortcut{"bogus", Modifier::kControl}).has_value());
}

// Looks one level deep: every top-level entry whose text matches submenu is searched for a child
// with the given text. Returns null when none is found.
MenuEntryPtr find_item(const Menu& menu, std::string_view submenu, std::string_view text) {
  for (const MenuEntryPtr& top : menu.items()) {
    if (top->text() != submenu) continue;
    for (const MenuEntryPtr& item : top->items()) {
      if (item->text() == text) return item;
    }
  }
  return nullptr;
}

// Command becomes Control, full screen answers F11 too, and items without a shortcut get none.
TEST(GtkMenuKeys, TheDefaultMenuAnswersControlShortcuts) {
  // The App submenu's title and several item labels ("Hide App", "Quit App") come from these
  // names, as the cases below show.
  DefaultMenuInputs inputs;
  inputs.package_name = "App";
  inputs.version = "1.0.0";
  inputs.system_app_name = "App";
  auto menu = build_default_menu(inputs);
  ASSERT_TRUE(menu) << menu.error();
  struct Case {
    const char* submenu;
    const char* item;
    std::vector<std::string> accels;
  };
  const Case cases[] = {
      {"App", "About App", {}},
      {"App", "Hide App", {"<Control>h"}},
      {"App", "Hide Others", {"<Control><Alt>h"}},
      {"App", "Quit App", {"<Control>q"}},
      {"File", "Close Window", {"<Control>w"}},
      {"Edit", "Undo", {"<Control>z"}},
      {"Edit", "Redo", {"<Shift><Control>z"}},
      {"Edit", "Cut", {"<Control>x"}},
      {"Edit", "Copy", {"<Control>c"}},
      {"Edit", "Paste", {"<Control>v"}},
      {"Edit", "Select All", {"<Control>a"}},
      {"View", "Toggle Full Screen", {"<Control>f", "F11"}},
      {"Window", "Minimize", {"<Control>m"}},
      {"Window", "Zoom", {}},
      {"Window", "Close Window", {"<Control>w"}},
  };
  for (const Case& c : cases) {
    MenuEntryPtr item = find_item(**menu, c.submenu, c.item);
    ASSERT_TRUE(item) << c.submenu << " > " << c.item;
    EXPECT_EQ(describe(gtk_accels(*item)), c.accels) << c.submenu << " > " << c.item;
    // Each accelerator must also pass GTK's own validity check, not only match the expected text.
    for (const GtkAccel& accel : gtk_accels(*item)) {
      EXPECT_TRUE(gtk_accelerator_valid(accel.key, accel.modifiers)) << describe(accel);
    }
  }
}

// Editing kinds share one action and differ only by command text. The size check makes a new kind
// without a row fail.
TEST(GtkMenuActions, PredefinedKindsActThroughTheirLinuxEquivalents) {
  using A = LinuxMenuAction;
  struct Case {
    PredefinedKind kind;
    LinuxMenuAction action;
    std::string_view command;
  };
  const Case cases[] = {
      {PredefinedKind::kAbout, A::kAbout, ""},
      {PredefinedKind::kServices, A::kNone, ""},
      {PredefinedKind::kHide, A::kHide, ""},
      {PredefinedKind::kHideOthers, A::kHideOthers, ""},
      {PredefinedKind::kShowAll, A::kShowAll, ""},
      {PredefinedKind::kBringAllToFront, A::kBringAllToFront, ""},
      {PredefinedKind::kQuit, A::kQuit, ""},
      {PredefinedKind::kCloseWindow, A::kCloseWindow, ""},
      {PredefinedKind::kUndo, A::kEditing, "Undo"},
      {PredefinedKind::kRedo, A::kEditing, "Redo"},
      {PredefinedKind::kCut, A::kEditing, "Cut"},
      {PredefinedKind::kCopy, A::kEditing, "Copy"},
      {PredefinedKind::kPaste, A::kEditing, "Paste"},
      {PredefinedKind::kSelectAll, A::kEditing, "SelectAll"},
      {PredefinedKind::kToggleFullScreen, A::kToggleFullScreen, ""},
      {PredefinedKind::kMinimize, A::kMinimize, ""},
      {PredefinedKind::kMaximize, A::kZoom, ""},
      {PredefinedKind::kSeparator, A::kNone, ""},
  };
  ASSERT_EQ(std::size(cases), all_predefined_kinds().size()) << "a kind without a case";
  for (const Case& c : cases) {
    const LinuxMenuActionInfo info = linux_menu_action(c.kind);
    const auto label = predefined_info(c.kind).label;
    EXPECT_EQ(info.action, c.action) << label;
    EXPECT_EQ(info.editing_command, c.command) << label;
    // Editing goes to the focused web view, exactly for the kinds aimed at it.
    EXPECT_EQ(info.action == A::kEditing,
              predefined_info(c.kind).target == ActionTarget::kFocusedView)
        << label;
  }
}

}  // namespace
}  // namespace sash::gtk
