#include "shell/features.hpp"

namespace sash {

void add_module_handlers(ShellBuilder& /*builder*/) {}

}  // namespace sash
