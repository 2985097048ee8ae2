#pragma once
// Value types of the desktop operations that pages reach through the built-in modules:
// monitors, pointer, resize edges, attention requests and pop-up menus.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.hpp"

namespace sash::platform {

// A rectangle in logical pixels; the origin is its top-left corner.
struct LogicalRect {
  LogicalPoint origin;
  LogicalSize size;
  friend bool operator==(const LogicalRect&, const LogicalRect&) = default;
};

// One monitor as the system reports it: geometry and work area in logical pixels of the
// desktop, and its scale factor.
struct MonitorInfo {
  std::optional<std::string> name;
  LogicalRect geometry;
  LogicalRect work_area;
  double scale = 1;
  friend bool operator==(const MonitorInfo&, const MonitorInfo&) = default;
};

// The edge or corner a resize drag starts from.
enum class ResizeEdge {
  kEast,
  kNorth,
  kNorthEast,
  kNorthWest,
  kSouth,
  kSouthEast,
  kSouthWest,
  kWest,
};

enum class UserAttention { kCritical, kInformational };

// A pop-up menu entry as the backend draws it. `token` comes back when the entry is chosen.
struct PopupMenuItem {
  enum class Kind { kNormal, kCheck, kSeparator, kSubmenu };
  Kind kind = Kind::kNormal;
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::optional<IconImage> icon;
  std::vector<PopupMenuItem> children;  // submenus only
  // When set, choosing the entry runs this editing command in the window's focused web view
  // ("undo", "redo", "cut", "copy", "paste", "select-all") instead of reporting the token.
  std::string editing_command;
  std::size_t token = 0;
};

}  // namespace sash::platform
