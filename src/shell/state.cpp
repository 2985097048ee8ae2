/*
 * Reads the process's own command line from /proc/self/cmdline and splits the NUL-separated block
 * into arguments.
 */
#include "shell/state.hpp"

#include <cstdio>

namespace sash {

// For "a\0b\0", the loop takes "a" (0..1), then "b" (2..3), then stops at start 4, so the final
// NUL adds no empty argument. "a\0\0b" gives "a", "", "b", and an empty block gives none.
std::vector<std::string> split_arguments(std::string_view block) {
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < block.size()) {
    std::size_t end = block.find('\0', start);
    if (end == std::string_view::npos) end = block.size();
    args.emplace_back(block.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

Result<ProcessEnvironment> read_process_environment() {
  std::FILE* file = std::fopen("/proc/self/cmdline", "rb");
  if (file == nullptr) return Error{"failed to read the process arguments from /proc/self/cmdline"};
  std::string block;
  char chunk[4096];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) block.append(chunk, n);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return Error{"failed to read the process arguments from /proc/self/cmdline"};
  return ProcessEnvironment{split_arguments(block)};
}

}  // namespace sash
