#include "shell/features.hpp"

namespace sash {

void add_content_scheme(ShellBuilder& /*builder*/) {}

}  // namespace sash
