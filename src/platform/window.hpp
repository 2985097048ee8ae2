#pragma once
// Native windows: what the core asks of them and the raw facts they report.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "context/window_definition.hpp"
#include "platform/desktop.hpp"
#include "platform/types.hpp"

namespace sash::platform {

// Everything a backend needs to make a native window; derived from a window definition by the
// core (sizes already limited, position only when both coordinates are given).
struct WindowPlan {
  std::string label;
  std::string title;
  LogicalSize content_size;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  std::optional<LogicalPoint> position;  // top-left; absent: the system centres the window
  bool center = false;
  std::optional<OverflowMargin> prevent_overflow;  // shrink to the monitor's work area less this
  bool resizable = true;
  bool minimizable = true;
  bool maximizable = true;
  bool closable = true;
  bool decorations = true;
  bool fullscreen = false;
  bool visible = true;
  bool focus = true;
  bool maximized = false;
  bool focusable = true;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool skip_taskbar = false;
  bool content_protected = false;
  bool shadow = true;
  bool transparent = false;
  bool hidden_title = false;
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> window_classname;
  std::optional<Theme> theme;  // none: follow the system
  std::optional<Color> background_color;
  IconImage icon;
};

// Raw facts, reported as they happen. Sizes and positions are logical, with the scale in force.
struct ResizedFact {
  LogicalSize web_view_size;  // frame of the first web view (content area when there is none)
  double scale = 1;
};
struct MovedFact {
  LogicalPoint top_left;  // frame's top-left, y measured down from the top of the main display
  double scale = 1;
};
struct CloseAskedFact {};  // the system's own closing has already been refused
struct DestroyedFact {};
struct FocusFact {
  bool focused = false;
};
struct ScaleFact {
  double scale = 1;
  LogicalSize content_size;
};
struct ThemeFact {
  Theme theme = Theme::Light;
};
struct DragDropFact {
  enum class Kind { Enter, Over, Drop, Leave };
  Kind kind = Kind::Enter;
  std::vector<std::string> paths;
  LogicalPoint position;
  double scale = 1;
};
using WindowFact = std::variant<ResizedFact, MovedFact, CloseAskedFact, DestroyedFact, FocusFact,
                                ScaleFact, ThemeFact, DragDropFact>;

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;  // releases the native window (it then reports destroyed)

  [[nodiscard]] virtual WindowId id() const = 0;

  virtual void show() = 0;
  virtual void hide() = 0;
  [[nodiscard]] virtual bool is_visible() const = 0;

  virtual void set_title(std::string_view title) = 0;
  [[nodiscard]] virtual std::string title() const = 0;

  virtual void set_content_size(LogicalSize size) = 0;
  [[nodiscard]] virtual LogicalSize content_size() const = 0;
  virtual void set_min_size(std::optional<LogicalSize> size) = 0;
  virtual void set_max_size(std::optional<LogicalSize> size) = 0;
  virtual void set_resizable(bool resizable) = 0;

  virtual void set_position(LogicalPoint top_left) = 0;
  [[nodiscard]] virtual LogicalPoint position() const = 0;
  virtual void center() = 0;

  virtual void focus() = 0;
  [[nodiscard]] virtual bool is_focused() const = 0;
  virtual void set_maximized(bool maximized) = 0;
  [[nodiscard]] virtual bool is_maximized() const = 0;
  virtual void set_minimized(bool minimized) = 0;
  [[nodiscard]] virtual bool is_minimized() const = 0;
  virtual void set_fullscreen(bool fullscreen) = 0;
  [[nodiscard]] virtual bool is_fullscreen() const = 0;

  virtual void set_decorations(bool decorations) = 0;
  virtual void set_closable(bool closable) = 0;
  virtual void set_always_on_top(bool on_top) = 0;
  virtual void set_always_on_bottom(bool on_bottom) = 0;
  virtual void set_visible_on_all_workspaces(bool all) = 0;
  virtual void set_skip_taskbar(bool skip) = 0;
  virtual void set_theme(std::optional<Theme> theme) = 0;
  [[nodiscard]] virtual Theme theme() const = 0;
  virtual void set_background_color(std::optional<Color> color) = 0;
  virtual Result<void> set_icon(const IconImage& icon) = 0;

  [[nodiscard]] virtual double scale_factor() const = 0;

  // Operations the window module offers pages. A backend that cannot carry one out answers
  // with an error; the getters' defaults are those of a default window definition.
  [[nodiscard]] virtual LogicalRect outer_frame() const { return {position(), content_size()}; }
  // The top-left corner of the content area on the desktop.
  [[nodiscard]] virtual LogicalPoint inner_position() const { return position(); }
  [[nodiscard]] virtual bool is_resizable() const { return true; }
  [[nodiscard]] virtual bool is_decorated() const { return true; }
  [[nodiscard]] virtual bool is_closable() const { return true; }
  [[nodiscard]] virtual bool is_maximizable() const { return true; }
  [[nodiscard]] virtual bool is_minimizable() const { return true; }
  [[nodiscard]] virtual bool is_always_on_top() const { return false; }
  [[nodiscard]] virtual bool is_enabled() const { return true; }
  virtual Result<void> set_enabled(bool) { return unsupported("set_enabled"); }
  virtual Result<void> set_maximizable(bool) { return unsupported("set_maximizable"); }
  virtual Result<void> set_minimizable(bool) { return unsupported("set_minimizable"); }
  virtual Result<void> set_focusable(bool) { return unsupported("set_focusable"); }
  virtual Result<void> request_user_attention(std::optional<UserAttention>) {
    return unsupported("request_user_attention");
  }
  // Moves or resizes the window with the pointer, as a drag on the title bar or an edge would.
  virtual Result<void> start_move_drag() { return unsupported("start_dragging"); }
  virtual Result<void> start_resize_drag(ResizeEdge) {
    return unsupported("start_resize_dragging");
  }
  // A CSS cursor name ("default", "pointer", "text", ...).
  virtual Result<void> set_cursor_icon(std::string_view) { return unsupported("set_cursor_icon"); }
  virtual Result<void> set_cursor_visible(bool) { return unsupported("set_cursor_visible"); }
  // Relative to the window's content area.
  virtual Result<void> set_cursor_position(LogicalPoint) {
    return unsupported("set_cursor_position");
  }
  virtual Result<void> set_ignore_cursor_events(bool) {
    return unsupported("set_ignore_cursor_events");
  }
  // Shows a pop-up menu at a point of the content area, or at the pointer when none is given.
  // `chosen` receives the token of the entry the user picks (on the main thread, later).
  virtual Result<void> popup_menu(std::vector<PopupMenuItem> /*items*/,
                                  std::optional<LogicalPoint> /*at*/,
                                  std::function<void(std::size_t token)> /*chosen*/) {
    return unsupported("popup");
  }

 protected:
  static Error unsupported(std::string_view what) {
    return Error{std::string(what) + " is not supported by this platform"};
  }
};

}  // namespace sash::platform
