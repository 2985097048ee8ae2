#pragma once
// Channels that the built-in modules open toward a page.

#include <cstdint>
#include <memory>
#include <string>

#include "shell/shell.hpp"
#include "webview/channel.hpp"

namespace sash::modules {

// A channel whose messages are evaluated in the web view `webview` on a later pass of the loop;
// they are dropped once the web view or the loop is gone.
[[nodiscard]] std::shared_ptr<Channel> open_channel(Shell& shell, const std::string& webview,
                                                    std::uint32_t id);

}  // namespace sash::modules
