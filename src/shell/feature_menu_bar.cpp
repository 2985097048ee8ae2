#include "shell/features.hpp"

namespace sash {

void add_menu_bar(ShellBuilder& /*builder*/) {}

}  // namespace sash
