// What the GTK backend makes of raw input before the core sees it: dropped file lists,
// drag positions, the extra mouse buttons, button masks and modifiers.

#include "platform/gtk/gtk_policies.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace sash::gtk {
namespace {

using Kind = platform::DragDropFact::Kind;

// Each case pairs the raw text of a dropped URI list with the paths paths_from_uri_list must
// return, in order. Lines end at CRLF or a bare LF, and surrounding spaces are trimmed. Lines
// starting with # are skipped. Only file URIs with an empty or localhost host and an absolute path
// are kept. Each percent escape becomes one raw byte. Plain paths and the relative file: form give
// nothing.
TEST(UriList, FileUrisBecomePathsAndEverythingElseIsSkipped) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> paths;
  };
  // The NUL case uses the length-taking string constructor (8 + 1 + 2 + 1 = 12 bytes), because a
  // plain literal would end at the embedded NUL.
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"one with CRLF", "file:///tmp/a.txt\r\n", {"/tmp/a.txt"}},
      {"two, last without line end",
       "file:///tmp/a.txt\r\nfile:///home/u/b.png",
       {"/tmp/a.txt", "/home/u/b.png"}},
      {"escapes decoded", "file:///tmp/with%20space%23.txt\r\n", {"/tmp/with space#.txt"}},
      {"UTF-8 escapes",
       "file:///tmp/%ED%80%80%EB%8F%84.txt\r\n",
       {"/tmp/\xED\x80\x80\xEB\x8F\x84.txt"}},
      {"comments skipped", "# dragged from a file manager\r\nfile:///x\r\n", {"/x"}},
      {"other schemes skipped", "https://example.com/a\r\nfile:///y\r\nmailto:a@b\r\n", {"/y"}},
      {"localhost host", "file://localhost/srv/z\r\n", {"/srv/z"}},
      {"bare LF and blank lines", "\nfile:///a\n\n  file:///b  \n", {"/a", "/b"}},
      {"trailing NUL from the selection", std::string("file:///n\r\n\0", 12), {"/n"}},
      {"not a URI at all", "/tmp/plain/path\r\n", {}},
      {"relative file URI", "file:relative\r\n", {}},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE tags any failure inside the loop with the case name, so one loop can cover
    // every case.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(paths_from_uri_list(c.text), c.paths);
  }
}

// drag_fact cuts each coordinate toward zero. So 10.9 becomes 10, -3.7 becomes -3 (not -4), and
// -0.2 becomes 0. A NaN coordinate becomes 0.
TEST(DragFact, PositionsAreCutTowardZeroToWholePoints) {
  struct Case {
    double x, y;
    double want_x, want_y;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {0, 0, 0, 0},     {10.9, 20.1, 10, 20},        {-3.7, -0.2, -3, 0},
      {nan, 5.5, 0, 5}, {1279.99, 819.5, 1279, 819},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    // Kind, paths and scale are held fixed, so only the position varies between cases.
    const platform::DragDropFact fact = drag_fact(Kind::Over, {}, c.x, c.y, 1);
    EXPECT_EQ(fact.position.x, c.want_x);
    EXPECT_EQ(fact.position.y, c.want_y);
    // EXPECT_EQ counts -0.0 as equal to 0.0, so signbit is needed to catch a negative zero left
    // over from cutting a small negative value such as -0.2.
    EXPECT_FALSE(c.want_y == 0 && std::signbit(fact.position.y)) << "no negative zero";
  }
}

// Kind, paths and scale must pass through unchanged for all four kinds. The path containing a
// space is kept as one element.
TEST(DragFact, CarriesKindPathsAndScale) {
  for (const Kind kind : {Kind::Enter, Kind::Over, Kind::Drop, Kind::Leave}) {
    const platform::DragDropFact fact = drag_fact(kind, {"/a", "/b c"}, 3, 4, 2);
    EXPECT_EQ(fact.kind, kind);
    EXPECT_EQ(fact.paths, (std::vector<std::string>{"/a", "/b c"}));
    EXPECT_EQ(fact.scale, 2);
  }
}

// Only GDK buttons 8 and 9 have an extra-button index, 3 and 4. Every other number from 0 to 10
// gives nullopt.
TEST(ExtraButtons, OnlyBackAndForwardAreTheShells) {
  const std::vector<std::pair<unsigned, std::optional<int>>> cases = {{0, std::nullopt},
                                                                      {1, std::nullopt},
                                                                      {2, std::nullopt},
                                                                      {3, std::nullopt},
                                                                      {4, std::nullopt},
                                                                      {5, std::nullopt},
                                                                      {6, std::nullopt},
                                                                      {7, std::nullopt},
                                                                      {8, 3},
                                                                      {9, 4},
                                                                      {10, std::nullopt}};
  for (const auto& [gdk, want] : cases) {
    SCOPED_TRACE(gdk);
    EXPECT_EQ(extra_button_index(gdk), want);
  }
}

// dom_buttons joins the held-button bits from the GDK state with the bit of the button being
// pressed. The bits are primary 1, secondary 2, middle 4, back 8 and forward 16. For example,
// button 1 held while button 8 is pressed gives 1 | 8 = 9. A pressed value of 0 adds nothing, and
// modifier masks add nothing.
TEST(DomButtons, MapGdkMasksAndThePressedButtonToDomBits) {
  struct Case {
    unsigned state;
    unsigned pressed;
    std::uint32_t want;
  };
  const std::vector<Case> cases = {
      {0, 0, 0},
      {0, 8, 8},
      {0, 9, 16},
      {GDK_BUTTON1_MASK, 8, 1 | 8},
      {GDK_BUTTON3_MASK, 0, 2},  // secondary is DOM bit 1, though GDK numbers it 3
      {GDK_BUTTON2_MASK, 0, 4},  // the middle button is DOM bit 2
      {GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK, 9, 1 | 2 | 4 | 16},
      {GDK_SHIFT_MASK | GDK_CONTROL_MASK, 0, 0},
      {GDK_BUTTON4_MASK | GDK_BUTTON5_MASK, 0, 0},  // wheel steps are not held buttons
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.state) + "/" + std::to_string(c.pressed));
    EXPECT_EQ(dom_buttons(c.state, c.pressed), c.want);
  }
}

// Super and Meta both set meta, and Mod1 sets alt. Caps lock and button masks set no flag, and
// several masks together set each of their flags independently.
TEST(MouseModifiers, EachGdkModifierSetsItsOwnFlag) {
  struct Case {
    unsigned state;
    bool control, meta, shift, alt;
  };
  const std::vector<Case> cases = {
      {0, false, false, false, false},
      {GDK_CONTROL_MASK, true, false, false, false},
      {GDK_SUPER_MASK, false, true, false, false},
      {GDK_META_MASK, false, true, false, false},
      {GDK_SHIFT_MASK, false, false, true, false},
      {GDK_MOD1_MASK, false, false, false, true},
      {GDK_LOCK_MASK | GDK_BUTTON1_MASK, false, false, false, false},
      {GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK, true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    const MouseModifiers m = mouse_modifiers(c.state);
    EXPECT_EQ(m.control, c.control);
    EXPECT_EQ(m.meta, c.meta);
    EXPECT_EQ(m.shift, c.shift);
    EXPECT_EQ(m.alt, c.alt);
  }
}

}  // namespace
}  // namespace sash::gtk
