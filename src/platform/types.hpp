#pragma once
// Small value types shared by the platform interface and the core.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "context/window_definition.hpp"

namespace sash::platform {

// The system's own identifier of a native window, chosen by the backend; unique per process.
using WindowId = std::uint64_t;

struct LogicalSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

struct LogicalPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const LogicalPoint&, const LogicalPoint&) = default;
};

// Straight (not premultiplied) RGBA rows from the top.
struct IconImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

}  // namespace sash::platform
