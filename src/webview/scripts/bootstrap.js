// Runs first in every document: the shell-presence flag, and the bridge object when a page
// library has not made it already.
Object.defineProperty(window, 'isSash', { value: true });
if (!window.__SASH_INTERNALS__) {
  Object.defineProperty(window, '__SASH_INTERNALS__', { value: { plugins: {} } });
}
