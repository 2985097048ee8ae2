{
  // Only the page's callback goes; the stored entry stays, so late deliveries find no handler.
  const store = window['__internal_unstable_listeners_object_id__'];
  const listeners = store && store[event];
  const listener = listeners && listeners[eventId];
  if (listener) {
    window.__SASH_INTERNALS__.unregisterCallback(listener.handlerId);
  }
}
