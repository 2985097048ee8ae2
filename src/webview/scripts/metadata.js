Object.defineProperty(window.__SASH_INTERNALS__, 'metadata', {
  value: Object.freeze({
    currentWindow: Object.freeze({ label: __TEMPLATE_window_label__ }),
    currentWebview: Object.freeze({ label: __TEMPLATE_webview_label__ }),
  }),
});
