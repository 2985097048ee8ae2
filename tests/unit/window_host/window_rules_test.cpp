/*
 * Tests the rules that turn platform window facts into window events, and the window label check.
 * Sizes and positions become physical pixels by multiplying by the scale factor and rounding.
 * Moved, scale and theme events are raised only when the value differs from the last one recorded,
 * so those tests run their steps in order on one rules object. Drag positions are scaled but not
 * rounded.
 */
#include "window_host/window_rules.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "window_host/window_labels.hpp"

namespace sash {
namespace {

struct ResizeCase {
  double width, height, scale;
  std::uint32_t want_width, want_height;
};

// Halves round away from zero and negatives clamp to zero. For example, 100.5 gives 101, 333.3 ×
// 1.5 = 499.95 gives 500, 200.25 × 1.5 = 300.375 gives 300, and -5 gives 0.
TEST(WindowRules, ResizedIsWebViewSizeTimesScaleRounded) {
  const std::vector<ResizeCase> cases = {
      {1280, 820, 1.0, 1280, 820},
      {1280, 820, 2.0, 2560, 1640},
      {100.4, 100.5, 1.0, 100, 101},
      {333.3, 200.25, 1.5, 500, 300},
      {0, 0, 2.0, 0, 0},
      {-5, 10, 1.0, 0, 10},
  };
  const WindowEventRules rules(1.0, Theme::Light);
  for (const auto& c : cases) {
    const WindowResized got = rules.resized({{c.width, c.height}, c.scale});
    EXPECT_EQ(got.width, c.want_width) << c.width << "x" << c.height << " @" << c.scale;
    EXPECT_EQ(got.height, c.want_height) << c.width << "x" << c.height << " @" << c.scale;
  }
}

// Resized keeps no last value, so the same input yields an equal event every time instead of being
// dropped.
TEST(WindowRules, ResizeNotificationsAreNeverCoalesced) {
  const WindowEventRules rules(1.0, Theme::Light);
  EXPECT_EQ(rules.resized({{10, 10}, 1.0}), rules.resized({{10, 10}, 1.0}));
}

struct MoveStep {
  double x, y, scale;
  std::optional<WindowMoved> want;
};

// The comparison is on rounded physical pixels, not logical coordinates. At scale 2.0, 5.5 and
// 10.5 become 11 and 21, which equals the previous pair, so no event is raised.
TEST(WindowRules, MovedOnlyWhenThePhysicalPairChanges) {
  const std::vector<MoveStep> steps = {
      {10, 20, 1.0, WindowMoved{10, 20}}, {10, 20, 1.0, std::nullopt},  // same place again
      {10.2, 19.8, 1.0, std::nullopt},                                  // rounds to the same pixels
      {11, 20, 1.0, WindowMoved{11, 20}},                               // x changed
      {11, 21, 1.0, WindowMoved{11, 21}},                               // y changed
      {5.5, 10.5, 2.0, std::nullopt},      // same physical pixels at another scale
      {-3, -4, 1.0, WindowMoved{-3, -4}},  // negative positions are fine
      {10, 20, 1.0, WindowMoved{10, 20}},  // back to an earlier pair is a change
  };
  WindowEventRules rules(1.0, Theme::Light);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const auto& s = steps[i];
    auto got = rules.moved({{s.x, s.y}, s.scale});
    EXPECT_EQ(got, s.want) << "step " << i;
  }
}

// 1e12 overflows both 32-bit types, so the result saturates at the type's limit instead of
// wrapping.
TEST(WindowRules, PositionsClampToTheSignedRange) {
  EXPECT_EQ(to_physical_position(1e12, 1.0), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(to_physical_position(-1e12, 1.0), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(to_physical_size(1e12, 1.0), std::numeric_limits<std::uint32_t>::max());
}

struct ScaleCase {
  const char* name;
  double next;
  bool raised;
};

// eps is the double machine epsilon. Each case uses a fresh rules object, so it is compared
// against the constructor's 1.0. The raised event carries sizes converted at the new scale.
TEST(WindowRules, ScaleChangeNeedsAtLeastOneMachineEpsilon) {
  const double eps = 2.220446049250313e-16;
  const std::vector<ScaleCase> cases = {
      {"unchanged", 1.0, false},
      {"half an epsilon", 1.0 + eps / 2, false},  // rounds back to 1.0 anyway
      {"one epsilon up", 1.0 + eps, true},
      {"double", 2.0, true},
      {"down", 0.5, true},
  };
  for (const auto& c : cases) {
    WindowEventRules rules(1.0, Theme::Light);
    auto got = rules.scale_changed({c.next, {100, 50}});
    EXPECT_EQ(got.has_value(), c.raised) << c.name;
    if (got) {
      EXPECT_EQ(got->scale_factor, c.next) << c.name;
      EXPECT_EQ(got->width, to_physical_size(100, c.next)) << c.name;
      EXPECT_EQ(got->height, to_physical_size(50, c.next)) << c.name;
    }
  }
}

// The second 2.0 is silent because the comparison is against the last raised factor, not the
// constructor's 1.0.
TEST(WindowRules, ScaleComparesWithTheLastRaisedFactor) {
  WindowEventRules rules(1.0, Theme::Light);
  EXPECT_TRUE(rules.scale_changed({2.0, {10, 10}}).has_value());
  EXPECT_FALSE(rules.scale_changed({2.0, {10, 10}}).has_value());
  EXPECT_TRUE(rules.scale_changed({1.0, {10, 10}}).has_value());
}

// The first Light step matches the Light passed to the constructor, so it raises nothing.
TEST(WindowRules, ThemeChangedOnlyWhenItDiffersFromTheLastRecorded) {
  struct Step {
    Theme theme;
    bool raised;
  };
  const std::vector<Step> steps = {
      {Theme::Light, false}, {Theme::Dark, true},   {Theme::Dark, false},
      {Theme::Light, true},  {Theme::Light, false},
  };
  WindowEventRules rules(1.0, Theme::Light);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    auto got = rules.theme_changed({steps[i].theme});
    EXPECT_EQ(got.has_value(), steps[i].raised) << "step " << i;
    if (got) {
      EXPECT_EQ(got->theme, steps[i].theme);
    }
  }
}

// drag_drop is static and keeps fractions: 10.5 × 2 = 21 and 20 × 2 = 40.
TEST(WindowRules, DragPositionsBecomePhysical) {
  platform::DragDropFact fact;
  fact.kind = platform::DragDropFact::Kind::Drop;
  fact.paths = {"/tmp/a.txt"};
  fact.position = {10.5, 20};
  fact.scale = 2;
  const WindowDragDrop got = WindowEventRules::drag_drop(fact);
  EXPECT_EQ(got.kind, WindowDragDrop::Kind::Drop);
  EXPECT_EQ(got.paths, fact.paths);
  EXPECT_DOUBLE_EQ(got.x, 21);
  EXPECT_DOUBLE_EQ(got.y, 40);
}

// The four accepted marks are '-', '/', ':' and '_'. The empty label counts as valid, while a
// space, dot, newline, '|' or non-ASCII character makes a label invalid.
TEST(WindowLabels, OnlyLettersDigitsAndFourMarks) {
  struct Case {
    const char* label;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"main", true}, {"Main-2", true}, {"a/b:c_d", true}, {"", true},     {"a b", false},
      {"a.b", false}, {"탭", false},    {"a\nb", false},   {"a|b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_window_label(c.label), c.valid) << c.label;
}

}  // namespace
}  // namespace sash
