#pragma once
// The event module's commands: pages listen for, stop listening for and emit shell events.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "webview/events.hpp"
#include "webview/ipc_codec.hpp"

namespace sash {

class Shell;

struct ListenArgs {
  std::string event;
  EventTarget target;
  std::uint32_t handler = 0;  // the page's callback identifier
};

struct UnlistenArgs {
  std::string event;
  std::uint32_t event_id = 0;
};

struct EmitArgs {
  std::string event;
  std::optional<EventTarget> target;  // emit_to only
  nlohmann::json payload;             // null when absent
};

// Argument decoding; failures are the command-argument texts the page receives.
[[nodiscard]] Result<ListenArgs> read_listen_args(const CommandArgs& args);
[[nodiscard]] Result<UnlistenArgs> read_unlisten_args(const CommandArgs& args);
// `with_target`: emit_to, which names its target.
[[nodiscard]] Result<EmitArgs> read_emit_args(const CommandArgs& args, bool with_target);

// Sets the handlers of listen, unlisten, emit and emit_to on the registered `event` module.
Result<void> install_event_module(Shell& shell);

}  // namespace sash
