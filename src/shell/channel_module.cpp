/*
 * Connects the channel module's fetch command to the channel data queue. The installer finds the
 * registered module and the queue in the shell's shared state. It then sets a handler that reads
 * the call's channel id header, fetches the stored body and answers with JSON text, bytes or the
 * fetch's error message.
 */
#include "shell/channel_module.hpp"

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "context/command_catalog.hpp"
#include "shell/shell.hpp"

namespace sash {

void answer_channel_fetch(ChannelDataQueue& queue, ModuleCall& call) {
  std::optional<std::string> header;
  // An absent header stays nullopt, and fetch_channel_data decides the answer for that case.
  if (auto value = call.call.headers.get(kChannelIdHeader)) header = std::string(*value);
  Result<ChannelBody> body = fetch_channel_data(queue, header);
  if (!body) {
    call.respond(ResponseError{nlohmann::json(body.error())});
    return;
  }
  if (auto* json = std::get_if<std::string>(&body.value())) {
    call.respond(ResponseJson{std::move(*json)});
  } else {
    call.respond(ResponseBytes{std::get<std::vector<std::uint8_t>>(std::move(body).value())});
  }
}

Result<void> install_channel_fetch(Shell& shell) {
  auto* module = dynamic_cast<CommandModule*>(shell.manager().find_module(kChannelModule));
  if (module == nullptr) return Error{"the channel module is not registered"};
  // Shared ownership: the handler keeps the queue alive as long as the module lives.
  std::shared_ptr<ChannelDataQueue> queue = shell.manager().state().get<ChannelDataQueue>();
  if (!queue) return Error{"the channel data queue is not registered"};
  return module->set_handler(kChannelFetchCommand, [queue](Shell&, ModuleCall& call) {
    answer_channel_fetch(*queue, call);
  });
}

}  // namespace sash
