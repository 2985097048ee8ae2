Object.defineProperty(window, '__SASH_EVENT_PLUGIN_INTERNALS__', {
  value: Object.freeze({ unregisterListener: __RAW_unregister_listener_fn__ }),
});
