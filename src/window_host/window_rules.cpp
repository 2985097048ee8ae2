/*
 * Converts a window's logical facts into physical-pixel events by multiplying by the scale and
 * rounding. Moves, scale changes and theme changes are compared with the last recorded value and
 * dropped when nothing changed.
 */
#include "window_host/window_rules.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace sash {

std::uint32_t to_physical_size(double logical, double scale) {
  const double value = std::round(logical * scale);
  // A NaN fails `value > 0` and gives 0, as do negatives; 100.4 at scale 1.5 is 150.6, which
  // rounds to 151.
  if (!(value > 0)) return 0;  // also NaN
  // Clamped before the cast, because converting an out-of-range double to an integer is undefined.
  if (value >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(value);
}

std::int32_t to_physical_position(double logical, double scale) {
  const double value = std::round(logical * scale);
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(value);
}

WindowResized WindowEventRules::resized(const platform::ResizedFact& fact) const {
  return {to_physical_size(fact.web_view_size.width, fact.scale),
          to_physical_size(fact.web_view_size.height, fact.scale)};
}

std::optional<WindowMoved> WindowEventRules::moved(const platform::MovedFact& fact) {
  const WindowMoved moved{to_physical_position(fact.top_left.x, fact.scale),
                          to_physical_position(fact.top_left.y, fact.scale)};
  // Compared after rounding, so sub-pixel moves that round to the same pair raise nothing.
  if (last_moved_ == moved) return std::nullopt;
  last_moved_ = moved;
  return moved;
}

std::optional<WindowScaleFactorChanged> WindowEventRules::scale_changed(
    const platform::ScaleFact& fact) {
  // Written as a negated `>=` so that a NaN scale counts as no change.
  if (!(std::abs(fact.scale - scale_) >= kScaleEpsilon)) return std::nullopt;
  scale_ = fact.scale;
  return WindowScaleFactorChanged{fact.scale, to_physical_size(fact.content_size.width, fact.scale),
                                  to_physical_size(fact.content_size.height, fact.scale)};
}

std::optional<WindowThemeChanged> WindowEventRules::theme_changed(const platform::ThemeFact& fact) {
  if (fact.theme == theme_) return std::nullopt;
  theme_ = fact.theme;
  return WindowThemeChanged{fact.theme};
}

WindowDragDrop WindowEventRules::drag_drop(const platform::DragDropFact& fact) {
  WindowDragDrop event;
  switch (fact.kind) {
    case platform::DragDropFact::Kind::Enter:
      event.kind = WindowDragDrop::Kind::Enter;
      break;
    case platform::DragDropFact::Kind::Over:
      event.kind = WindowDragDrop::Kind::Over;
      break;
    case platform::DragDropFact::Kind::Drop:
      event.kind = WindowDragDrop::Kind::Drop;
      break;
    case platform::DragDropFact::Kind::Leave:
      event.kind = WindowDragDrop::Kind::Leave;
      break;
  }
  event.paths = fact.paths;
  // Drag positions are scaled but not rounded and stay as doubles.
  event.x = fact.position.x * fact.scale;
  event.y = fact.position.y * fact.scale;
  return event;
}

}  // namespace sash
