#pragma once
// The X display that display tests run on: one Xvfb per test process, started on first use
// and stopped when the process ends. The harness starts Xvfb itself (rather than xvfb-run) so
// that it knows the display name and can talk X11 to the same server as the shell.

#include <sys/types.h>

#include <string>

#include "base/result.hpp"

namespace sash::e2e {

class VirtualDisplay {
 public:
  static constexpr int kWidth = 1920;
  static constexpr int kHeight = 1080;

  // The display for this process. With SASH_E2E_USE_DISPLAY=1 in the environment the
  // inherited DISPLAY is used instead (to watch a test on a real screen, or under xvfb-run).
  // The first call starts Xvfb; a failure is remembered and returned again.
  static Result<const VirtualDisplay*> shared();

  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  ~VirtualDisplay();  // stops the Xvfb it started

  // The value for DISPLAY, e.g. ":7".
  [[nodiscard]] const std::string& name() const { return name_; }
  // True when this process started the server (false for an inherited display).
  [[nodiscard]] bool owned() const { return server_pid_ > 0; }

 private:
  VirtualDisplay(std::string name, pid_t server_pid)
      : name_(std::move(name)), server_pid_(server_pid) {}
  static Result<VirtualDisplay*> launch();

  std::string name_;
  pid_t server_pid_;
};

}  // namespace sash::e2e
