(function () {
  Object.defineProperty(window.__SASH_INTERNALS__, '__SASH_PATTERN__', {
    value: Object.freeze(__TEMPLATE_pattern__),
  });
})();
