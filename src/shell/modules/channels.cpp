#include "shell/modules/channels.hpp"

#include <utility>

namespace sash::modules {

std::shared_ptr<Channel> open_channel(Shell& shell, const std::string& webview, std::uint32_t id) {
  std::shared_ptr<ChannelDataQueue> queue = shell.manager().state().get<ChannelDataQueue>();
  if (!queue) {
    queue = std::make_shared<ChannelDataQueue>();
    shell.manager().state().manage(queue);
  }
  const LoopProxy proxy = shell.host().proxy();
  WindowHost* host = &shell.host();
  // The proxy's queue closes with the host, so a task that runs finds the host alive.
  auto evaluate = [proxy, host, webview, queue](std::string script) {
    static_cast<void>(proxy.send([host, webview, script = std::move(script)] {
      if (platform::NativeWebView* view = host->webview(webview)) view->evaluate_script(script);
    }));
  };
  return std::make_shared<Channel>(id, *queue, std::move(evaluate));
}

}  // namespace sash::modules
