#include "shell/features.hpp"

namespace sash {

void add_page_bridge(ShellBuilder& /*builder*/) {}

}  // namespace sash
