#pragma once
// The whole interface the core needs from the operating system. One backend implements it per
// platform, chosen by the build; `create_platform` is defined by that backend.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "platform/event_loop.hpp"
#include "platform/webview.hpp"
#include "platform/window.hpp"
#include "window_host/menu_events.hpp"
#include "window_host/menu_install.hpp"

namespace sash::platform {

// The application menu bar as the platform shows it. Main thread only.
class MenuBar : public MenuBarBackend {
 public:
  // Where activations of items that raise menu events go (predefined items raise none).
  virtual void set_event_sink(std::function<void(MenuEvent)> sink) = 0;
};

class Platform : public EventLoopBackend {
 public:
  // Makes a native window (not yet holding a web view). Main thread only. The window reports
  // its facts to the handler given to `run`.
  virtual Result<std::unique_ptr<NativeWindow>> create_window(const WindowPlan& plan) = 0;

  // Makes a web view filling the window's content area and starts loading plan.url. Main
  // thread only.
  virtual Result<std::unique_ptr<NativeWebView>> create_webview(NativeWindow& window,
                                                                WebViewPlan plan) = 0;

  // The platform's menu bar; null when it shows none.
  virtual MenuBar* menu_bar() { return nullptr; }
  // The name the system reports for the running application; empty when it reports none.
  [[nodiscard]] virtual std::string application_name() const { return {}; }

  // Operations the built-in modules offer pages; the defaults say the backend has none.
  [[nodiscard]] virtual std::vector<MonitorInfo> monitors() const { return {}; }
  [[nodiscard]] virtual std::optional<MonitorInfo> primary_monitor() const { return {}; }
  // The pointer's position on the desktop, logical pixels.
  [[nodiscard]] virtual Result<LogicalPoint> cursor_position() const {
    return Error{"cursor_position is not supported by this platform"};
  }
  // Decodes an encoded image (PNG, JPEG, ...) into straight RGBA.
  [[nodiscard]] virtual Result<IconImage> decode_image(std::span<const std::uint8_t>) const {
    return Error{"image decoding is not supported by this platform"};
  }
  // The theme of the whole application; none follows the system.
  virtual Result<void> set_app_theme(std::optional<Theme>) {
    return Error{"set_app_theme is not supported by this platform"};
  }
  // Makes a web view inside a window that already has one, at `bounds` of its content area.
  virtual Result<std::unique_ptr<NativeWebView>> create_child_webview(NativeWindow&, WebViewPlan,
                                                                      LogicalRect) {
    return Error{"child web views are not supported by this platform"};
  }
  // Website data stores made for data store identifiers, and their removal.
  [[nodiscard]] virtual Result<std::vector<std::array<std::uint8_t, 16>>> data_store_identifiers()
      const {
    return Error{"data stores are not supported by this platform"};
  }
  virtual Result<void> remove_data_store(const std::array<std::uint8_t, 16>&) {
    return Error{"data stores are not supported by this platform"};
  }
};

// The build's backend. Fails when the windowing system cannot be reached, or off the main
// thread. `app_name` is the name the system reports for the running application (menus, About);
// on macOS the bundle supplies it, elsewhere the backend records it.
Result<std::unique_ptr<Platform>> create_platform(const std::string& app_identifier,
                                                  const std::string& app_name = {});

}  // namespace sash::platform
