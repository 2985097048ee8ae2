/*
 * Keeps a per-thread name in a thread_local string that starts as "<unnamed>". report_fatal
 * formats "thread 'name' panicked at file:line:column:" with the message and writes it with one
 * fwrite, then flushes. fatal reports first, then throws FatalError.
 */
#include "base/fatal.hpp"

#include <cstdio>
#include <string>

namespace sash {
namespace {
thread_local std::string t_thread_name = "<unnamed>";
}  // namespace

void set_current_thread_name(std::string name) { t_thread_name = std::move(name); }

const std::string& current_thread_name() { return t_thread_name; }

void report_fatal(std::string_view message, std::source_location where) {
  std::string line = "thread '" + t_thread_name + "' panicked at " + where.file_name() + ":" +
                     std::to_string(where.line()) + ":" + std::to_string(where.column()) + ":\n" +
                     std::string(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void fatal(std::string_view message, std::source_location where) {
  report_fatal(message, where);
  throw FatalError(std::string(message));
}

}  // namespace sash
