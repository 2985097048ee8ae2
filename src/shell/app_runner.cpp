#include "shell/app_runner.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "base/fatal.hpp"
#include "shell/context_thread.hpp"
#include "shell/features.hpp"

namespace sash {
namespace {

[[noreturn]] void end_process(int code) {
  std::fflush(nullptr);
  std::exit(code);
}

}  // namespace

void run_app(AppRunOptions options) {
  set_current_thread_name("main");
  int code = 0;
  try {
    auto builder = ShellBuilder::create();
    if (!builder) fatal(builder.error());
    builder->setup(std::move(options.setup));
    add_builtin_features(builder.value());
    if (options.configure) options.configure(builder.value());
    AppContext context = create_context_on_thread(options.make_context);
    auto shell = builder->build(std::move(context), options.make_platform);
    if (!shell) fatal(std::string(kBuildFailure) + ": " + shell.error());
    code = shell.value()->run(std::move(options.on_run_event));
    // The loop has returned and the exit event is handled: the process ends at once.
    end_process(code);
  } catch (const FatalError&) {
    // Unwound: everything the main thread held is released by now.
  } catch (const std::exception& error) {
    report_fatal(error.what());
  }
  end_process(kFatalExitStatus);
}

}  // namespace sash
