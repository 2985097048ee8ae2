#pragma once
// Fatal errors: a report (thread name, source location, message) on standard error, then an
// unwind to the thread's top, where start-up turns it into exit status 101.

#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sash {

class FatalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr int kFatalExitStatus = 101;

// Name used in reports for the calling thread ("main" for the main thread).
void set_current_thread_name(std::string name);
[[nodiscard]] const std::string& current_thread_name();

// Writes the report to standard error without unwinding.
void report_fatal(std::string_view message,
                  std::source_location where = std::source_location::current());

// Writes the report, then throws FatalError carrying the message.
[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

}  // namespace sash
