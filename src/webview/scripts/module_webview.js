window.print = function () {
  return window.__SASH_INTERNALS__.invoke('plugin:webview|print');
};
