#pragma once
// The whole interface the core needs from the operating system. One backend implements it per
// platform, chosen by the build; `create_platform` is defined by that backend.

#include <memory>

#include "base/result.hpp"
#include "platform/event_loop.hpp"
#include "platform/webview.hpp"
#include "platform/window.hpp"

namespace sash::platform {

class Platform : public EventLoopBackend {
 public:
  // Makes a native window (not yet holding a web view). Main thread only. The window reports
  // its facts to the handler given to `run`.
  virtual Result<std::unique_ptr<NativeWindow>> create_window(const WindowSpec& spec) = 0;

  // Makes a web view filling the window's content area and starts loading spec.url. Main
  // thread only.
  virtual Result<std::unique_ptr<NativeWebView>> create_webview(NativeWindow& window,
                                                                WebViewSpec spec) = 0;
};

// The build's backend. Fails when the windowing system cannot be reached, or off the main
// thread.
Result<std::unique_ptr<Platform>> create_platform(const std::string& app_identifier);

}  // namespace sash::platform
