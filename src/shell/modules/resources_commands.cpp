/*
 * Gives the resources module its `close` command, which answers null once the id has been closed
 * in the calling web view's table or in the application's table.
 */
#include "shell/modules/modules.hpp"
#include "shell/modules/support.hpp"

namespace sash::modules {

Result<void> add_resources_commands(Shell& shell) {
  auto found = command_module(shell, "resources");
  if (!found) return std::move(found).take_error();
  return set_json_handler(**found, "close",
                          [](Shell& s, ModuleCall& call, const CommandArgs& args) -> Result<Json> {
                            // Fails when `rid` is missing or cannot be read as a ResourceId.
                            auto rid = args.get<ResourceId>("rid");
                            if (!rid) return std::move(rid).take_error();
                            // The calling web view's own resources first, then the application's.
                            if (s.manager().webview_resources(call.webview_label).close(*rid))
                              return Json(nullptr);
                            if (s.manager().app_resources().close(*rid)) return Json(nullptr);
                            // An id found in neither table fails, and the error text includes the
                            // number.
                            return Error{"unknown resource id " + std::to_string(*rid)};
                          });
}

}  // namespace sash::modules
