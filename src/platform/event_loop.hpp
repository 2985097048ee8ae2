#pragma once
// The native event loop as the core sees it. The backend owns the system's run loop and reports
// what happens to one LoopHandler; it never decides anything itself.

#include <exception>
#include <string>
#include <vector>

#include "platform/types.hpp"
#include "platform/window.hpp"

namespace sash::platform {

// Notifications from the backend, always on the main thread, one at a time. The backend wraps
// every call in a guard: an exception leaving a handler is passed to `on_callback_failed` and
// never crosses the system's C frames.
class LoopHandler {
 public:
  virtual ~LoopHandler() = default;
  // The application finished launching and the run loop is running.
  virtual void on_ready() = 0;
  // The thread-safe wake-up asked for by `EventLoopBackend::wake` arrived.
  virtual void on_wake() = 0;
  // A fact about one native window.
  virtual void on_window_fact(WindowId window, const WindowFact& fact) = 0;
  // The user clicked the application's icon while it runs (has_visible_windows as the system
  // reports it); the answer is the same flag.
  virtual void on_reopen(bool has_visible_windows) = 0;
  // The system asked the application to open these addresses.
  virtual void on_opened(const std::vector<std::string>& urls) = 0;
  // The system is terminating the application; the process ends after this returns.
  virtual void on_will_terminate() = 0;
  // A handler threw; the backend stops its run loop after this.
  virtual void on_callback_failed(std::exception_ptr error) = 0;
};

class EventLoopBackend {
 public:
  virtual ~EventLoopBackend() = default;

  // True on the process's main thread (the only thread that may run the loop).
  [[nodiscard]] virtual bool is_process_main_thread() const = 0;

  // Runs the system's run loop until `quit`; returns afterwards. Main thread only.
  virtual void run(LoopHandler& handler) = 0;

  // Stops the run loop at the end of the current pass (main thread only).
  virtual void quit() = 0;

  // Thread-safe: schedules one `on_wake` call on the main thread, waking the loop if it sleeps.
  // Wake-ups are handled in the order asked, between system notifications.
  virtual void wake() = 0;

  // Ends the application through the system's terminate path: no close requests; the handler's
  // `on_will_terminate` runs before the process ends.
  virtual void request_terminate() = 0;
};

}  // namespace sash::platform
