#include "shell/features.hpp"

namespace sash {

void add_shell_events(ShellBuilder& /*builder*/) {}

}  // namespace sash
