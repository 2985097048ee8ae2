(function () {
  const internals = window.__SASH_INTERNALS__;
  const pattern = internals.__SASH_PATTERN__.pattern;

  // Only the brownfield pattern exists in this shell: a call goes straight to the transport.
  // Any other pattern fails the call visibly instead of leaving its promise pending.
  const ipc = Object.freeze(function ipc(message) {
    if (pattern === 'brownfield') {
      internals.postMessage(message);
      return;
    }
    internals.runCallback(message.error, `the bridge pattern \`${pattern}\` is not supported`);
  });

  Object.defineProperty(internals, 'ipc', { value: ipc });
})();
