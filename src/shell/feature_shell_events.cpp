#include <memory>
#include <string>

#include "shell/event_module.hpp"
#include "shell/features.hpp"
#include "shell/shell_events.hpp"
#include "window_host/window_rules.hpp"

namespace sash {

void add_shell_events(ShellBuilder& builder) {
  builder.add_module_extension([](Shell& shell) -> Result<void> {
    shell.manager().state().manage(std::make_shared<ShellEvents>());
    return install_event_module(shell);
  });

  builder.add_window_created_hook([](Shell& shell, const std::string& label) {
    if (auto events = shell.manager().state().get<ShellEvents>()) {
      events->attach_window(shell, label);
    }
  });

  // The web view reports drags; like every drag the shell takes, each is handed to the loop
  // and becomes a drag event of the window on a later pass.
  builder.add_webview_preparer(
      [](Shell& shell, const WindowDefinition& definition, platform::WebViewPlan& plan) {
        if (!plan.settings.drag_drop_enabled || plan.hooks.on_drag_drop) return Result<void>{};
        Shell* owner = &shell;
        plan.hooks.on_drag_drop = [owner,
                                   window = definition.label](const platform::DragDropFact& fact) {
          WindowDragDrop event = WindowEventRules::drag_drop(fact);
          static_cast<void>(owner->host().proxy().send([owner, window, event = std::move(event)] {
            if (auto events = owner->manager().state().get<ShellEvents>()) {
              events->on_window_event(*owner, window, event);
            }
          }));
          return true;
        };
        return Result<void>{};
      });
}

}  // namespace sash
