#include "shell/features.hpp"
#include "window_host/menu_default.hpp"
#include "window_host/menu_default_config.hpp"
#include "window_host/menu_install.hpp"

namespace sash {

void add_menu_bar(ShellBuilder& builder) {
  builder.default_menu_builder([](Shell& shell) -> Result<MenuPtr> {
    const Manager& manager = shell.manager();
    return build_default_menu(default_menu_inputs(manager.config(), manager.context().package_info,
                                                  shell.platform().application_name()));
  });

  builder.menu_installer([](Shell& shell, const MenuPtr& menu) -> Result<void> {
    platform::MenuBar* bar = shell.platform().menu_bar();
    if (bar == nullptr) return {};  // the platform shows no menu bar
    // The manager keeps the shell's own record of its menus and of the current one; this
    // registry only carries the installation's steps.
    MenuRegistry registry;
    return install_app_menu(registry, menu, *bar);
  });

  // Activations go to the loop through the process-wide forwarder. It is in place once the
  // shell is built, before the loop can deliver anything.
  builder.add_module_extension([](Shell& shell) -> Result<void> {
    if (platform::MenuBar* bar = shell.platform().menu_bar()) {
      bar->set_event_sink([&shell](MenuEvent event) { shell.forward_menu_event(event.id); });
    }
    return {};
  });
}

}  // namespace sash
