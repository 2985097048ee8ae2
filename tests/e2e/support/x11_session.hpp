#pragma once
// X11 access to the test display, as a window manager or a user would have it: find the shell's
// window by title, read its geometry and size hints, ask it to close, resize it, type and click.
// Xvfb runs no window manager, so windows have no decorations and nothing enforces size hints
// on a raw resize: the client sees the new size and may answer with a size of its own.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace sash::e2e {

using WindowId = unsigned long;  // an X11 Window

struct Geometry {
  int x = 0;  // relative to the root window
  int y = 0;
  unsigned width = 0;
  unsigned height = 0;
  bool operator==(const Geometry&) const = default;
};

struct SizeHints {
  std::optional<unsigned> min_width, min_height, max_width, max_height;
};

class X11Session {
 public:
  // Connects to the shared virtual display (starting it if needed).
  static Result<std::unique_ptr<X11Session>> open();
  // Connects to a named display, e.g. ":7".
  static Result<std::unique_ptr<X11Session>> open(const std::string& display_name);

  X11Session(const X11Session&) = delete;
  X11Session& operator=(const X11Session&) = delete;
  ~X11Session();

  [[nodiscard]] unsigned screen_width() const;
  [[nodiscard]] unsigned screen_height() const;

  // Waits for a mapped top-level window whose _NET_WM_NAME (or WM_NAME) equals `title` exactly.
  Result<WindowId> find_window(std::string_view title, std::chrono::milliseconds timeout);
  // Children of the root window, in stacking order.
  std::vector<WindowId> top_level_windows();
  Result<std::string> window_title(WindowId window);

  // Position on the root window and size of the window's area (no frame: there is no WM).
  Result<Geometry> geometry(WindowId window);
  // Geometry of each direct child window (toolkits draw most widgets without one).
  Result<std::vector<Geometry>> child_geometries(WindowId window);
  // The WM_NORMAL_HINTS the client set: what a window manager would enforce.
  Result<SizeHints> size_hints(WindowId window);
  // True while the window exists and is mapped.
  bool is_viewable(WindowId window);
  // Waits until the window no longer exists or is unmapped.
  bool wait_until_gone(WindowId window, std::chrono::milliseconds timeout);

  // Sends WM_DELETE_WINDOW the way a window manager does for the close button. Fails when the
  // window does not take part in that protocol.
  Result<void> request_close(WindowId window);
  // Asks the X server to resize the window (no window manager in between).
  Result<void> resize(WindowId window, unsigned width, unsigned height);
  // Waits until the window's size equals width × height; returns the last size seen either way.
  Result<Geometry> wait_for_size(WindowId window, unsigned width, unsigned height,
                                 std::chrono::milliseconds timeout);

  // Gives the window the keyboard focus and raises it.
  Result<void> focus(WindowId window);
  // Presses and releases a key combination through XTest on the focused window, e.g. "ctrl+w",
  // "ctrl+shift+z", "F11", "Return". Modifiers: ctrl, shift, alt, super.
  Result<void> key(WindowId window, std::string_view combination);
  // Moves the pointer to (x, y) inside the window and clicks `button` (1 left, 8 back, 9 forward).
  Result<void> click(WindowId window, int x, int y, unsigned button = 1);

 private:
  struct Impl;
  explicit X11Session(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Parses "ctrl+shift+z" into modifier key names and the main key name; exposed for tests.
struct KeyCombination {
  std::vector<std::string> modifiers;  // X keysym names, e.g. "Control_L"
  std::string key;                     // X keysym name, e.g. "z"
};
Result<KeyCombination> parse_key_combination(std::string_view text);

}  // namespace sash::e2e
