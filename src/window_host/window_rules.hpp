#pragma once
// Rules that turn a window's raw facts into window events: rounding to physical pixels and
// dropping notifications that change nothing.

#include <optional>

#include "platform/window.hpp"
#include "window_host/run_event.hpp"

namespace sash {

// Scale changes smaller than one machine epsilon are noise.
inline constexpr double kScaleEpsilon = 2.220446049250313e-16;

class WindowEventRules {
 public:
  WindowEventRules(double initial_scale, Theme initial_theme)
      : scale_(initial_scale), theme_(initial_theme) {}

  // Never coalesced: every resize notification becomes an event.
  [[nodiscard]] WindowResized resized(const platform::ResizedFact& fact) const;
  // Only when the physical pair differs from the last one raised.
  [[nodiscard]] std::optional<WindowMoved> moved(const platform::MovedFact& fact);
  // Only when the factor moved by at least one machine epsilon from the last known one.
  [[nodiscard]] std::optional<WindowScaleFactorChanged> scale_changed(
      const platform::ScaleFact& fact);
  // Only when the theme differs from the one last recorded.
  [[nodiscard]] std::optional<WindowThemeChanged> theme_changed(const platform::ThemeFact& fact);
  [[nodiscard]] static WindowDragDrop drag_drop(const platform::DragDropFact& fact);

 private:
  std::optional<WindowMoved> last_moved_;
  double scale_;
  Theme theme_;
};

// Logical length times scale, to the nearest integer, clamped to the target type.
[[nodiscard]] std::uint32_t to_physical_size(double logical, double scale);
[[nodiscard]] std::int32_t to_physical_position(double logical, double scale);

}  // namespace sash
