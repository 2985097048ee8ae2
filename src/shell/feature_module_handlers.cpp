/*
 * Registers one module extension that installs every built-in module's commands and returns the
 * result.
 */
#include "shell/features.hpp"
#include "shell/modules/modules.hpp"

namespace sash {

void add_module_handlers(ShellBuilder& builder) {
  builder.add_module_extension([](Shell& shell) { return modules::add_all_commands(shell); });
}

}  // namespace sash
