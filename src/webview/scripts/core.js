(function () {
  const internals = window.__SASH_INTERNALS__;
  const osName = __TEMPLATE_os_name__;
  const protocolScheme = __TEMPLATE_protocol_scheme__;

  const callbacks = new Map();

  // Identifiers come from the page's cryptographic source so that other scripts cannot guess
  // them; a draw that is already in use is drawn again.
  function freshId() {
    const draw = new Uint32Array(1);
    let id;
    do {
      window.crypto.getRandomValues(draw);
      id = draw[0];
    } while (callbacks.has(id));
    return id;
  }

  function transformCallback(callback, once = false) {
    const id = freshId();
    if (once) {
      callbacks.set(id, (data) => {
        callbacks.delete(id);
        return callback && callback(data);
      });
    } else {
      callbacks.set(id, (data) => callback && callback(data));
    }
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id);
    if (callback) {
      callback(data);
      return;
    }
    console.warn(
      `[Sash] Couldn't find callback id ${id}. This can happen when the page was reloaded ` +
        'while Sash was still working on an asynchronous operation.',
    );
  }

  // Calls made before the transport exists wait here; one 50 ms poll drains them in order.
  const pending = [];
  let pollStarted = false;

  function ipcReady() {
    return typeof internals.ipc === 'function';
  }

  function send(message) {
    if (ipcReady() && pending.length === 0) {
      internals.ipc(message);
      return;
    }
    pending.push(message);
    if (pollStarted) {
      return;
    }
    pollStarted = true;
    const timer = setInterval(() => {
      if (!ipcReady()) {
        return;
      }
      clearInterval(timer);
      while (pending.length > 0) {
        internals.ipc(pending.shift());
      }
    }, 50);
  }

  function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      const callback = transformCallback((response) => {
        resolve(response);
        callbacks.delete(error);
      }, true);
      const error = transformCallback((reason) => {
        reject(reason);
        callbacks.delete(callback);
      }, true);
      send({ cmd, callback, error, payload, options });
    });
  }

  function convertFileSrc(filePath, protocol = 'asset') {
    const path = encodeURIComponent(filePath);
    return osName === 'windows' || osName === 'android'
      ? `${protocolScheme}://${protocol}.localhost/${path}`
      : `${protocol}://localhost/${path}`;
  }

  Object.defineProperties(internals, {
    callbacks: { value: callbacks },
    transformCallback: { value: transformCallback },
    unregisterCallback: { value: unregisterCallback },
    runCallback: { value: runCallback },
    invoke: { value: invoke },
    convertFileSrc: { value: convertFileSrc },
  });
})();
