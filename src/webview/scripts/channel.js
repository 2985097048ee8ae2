// The page's end of the "ipc" script-message channel; WebKit exposes the handler under
// window.webkit.messageHandlers once the shell has registered it.
Object.defineProperty(window, 'ipc', {
  value: Object.freeze({
    postMessage: (message) => window.webkit.messageHandlers.ipc.postMessage(message),
  }),
});
