#pragma once
// The channel module's one command: a page fetches a large channel message from the channel
// data queue by its data identifier.

#include "base/result.hpp"
#include "shell/module.hpp"
#include "webview/channel.hpp"

namespace sash {

class Shell;

// Answers a fetch call from the queue: the stored body (JSON text or bytes), or
// "missing channel id header" / "data not found".
void answer_channel_fetch(ChannelDataQueue& queue, ModuleCall& call);

// Gives the registered channel module its fetch handler, reading the queue from the shell's
// shared state. Fails when the module or the queue is missing.
Result<void> install_channel_fetch(Shell& shell);

}  // namespace sash
