/*
 * Holds each built-in module's command list and routes a call, by its command name, to a handler
 * in handlers_. Command lists come from the catalog. Handlers are added later through set_handler,
 * which refuses any name outside the list.
 */
#include "shell/module.hpp"

#include <algorithm>
#include <array>

#include "context/command_catalog.hpp"

namespace sash {

// A linear search. A listed command may still have no handler, and handle answers such a call as
// not found.
bool CommandModule::has_command(std::string_view command) const {
  return std::find(commands_.begin(), commands_.end(), command) != commands_.end();
}

void CommandModule::handle(Shell& shell, ModuleCall call) {
  auto it = handlers_.find(call.command);
  if (it == handlers_.end()) {
    call.respond(ResponseError{nlohmann::json("Command " + call.command + " not found")});
    return;
  }
  it->second(shell, call);
}

// A second handler for the same command replaces the first.
Result<void> CommandModule::set_handler(std::string_view command, Handler handler) {
  if (!has_command(command)) {
    return Error{"module " + name_ + " has no command " + std::string(command)};
  }
  handlers_.insert_or_assign(std::string(command), std::move(handler));
  return {};
}

namespace {

// Gathers the commands of every catalog entry that names this module, in catalog order. With no
// such entry the list is empty, and every set_handler call on the module then fails.
std::vector<std::string> catalog_commands(std::string_view module) {
  std::vector<std::string> commands;
  for (const ModuleCommands& entry : module_catalog()) {
    if (entry.module != module) continue;
    for (std::string_view command : entry.commands) commands.emplace_back(command);
  }
  return commands;
}

}  // namespace

std::vector<std::unique_ptr<CommandModule>> make_builtin_modules() {
  static constexpr std::array<std::string_view, 8> kOrder = {
      "path", "event", "window", "webview", "app", "resources", "image", "menu"};
  std::vector<std::unique_ptr<CommandModule>> modules;
  for (std::string_view name : kOrder) {
    modules.push_back(std::make_unique<CommandModule>(std::string(name), catalog_commands(name)));
  }
  return modules;
}

std::unique_ptr<CommandModule> make_channel_module() {
  return std::make_unique<CommandModule>(std::string(kChannelModule),
                                         catalog_commands(kChannelModule));
}

}  // namespace sash
