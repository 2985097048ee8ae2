#pragma once
// The whole life of a shell process: key, context, build, run, exit status.

#include <functional>

#include "shell/shell.hpp"

namespace sash {

struct AppRunOptions {
  SetupHook setup = [](Shell&) { return Result<void>{}; };
  std::function<AppContext()> make_context;
  PlatformFactory make_platform;
  RunEventCallback on_run_event = [](Shell&, RunEvent&) {};
  // Lets the caller add preparers, hooks and menus to the builder before it is built.
  std::function<void(ShellBuilder&)> configure;
};

// Never returns: the process ends with the loop's exit code (0 on every normal end) or with 101
// after a fatal start-up failure, whose report is on standard error.
[[noreturn]] void run_app(AppRunOptions options);

}  // namespace sash
