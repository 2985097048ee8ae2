(function () {
  // The shell's deliver-an-event script calls this with the event and the listener ids that
  // its filter reached; ids the page no longer knows are skipped.
  Object.defineProperty(window, '__internal_unstable_listeners_function_id__', {
    value: (eventData, ids) => {
      const store = window['__internal_unstable_listeners_object_id__'];
      const listeners = (store && store[eventData.event]) || {};
      for (const id of ids) {
        const listener = listeners[id];
        if (listener) {
          eventData.id = id;
          window.__SASH_INTERNALS__.runCallback(listener.handlerId, eventData);
        }
      }
    },
  });
})();
