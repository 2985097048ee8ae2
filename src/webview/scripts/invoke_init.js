(function () {
  const invokeKey = __TEMPLATE_invoke_key__;
  const osName = __TEMPLATE_os_name__;
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__;
  const processIpcMessage = __RAW_process_ipc_message_fn__;
  const internals = window.__SASH_INTERNALS__;

  const schemeBase =
    osName === 'windows' || osName === 'android' ? 'http://ipc.localhost/' : 'ipc://localhost/';

  // Set once the scheme transport has failed; the rest of this document's calls then use the
  // script-message channel.
  let customProtocolIpcBlocked = false;

  function readBody(response) {
    const type = (response.headers.get('Content-Type') || '').split(',')[0].trim();
    if (type === 'application/json') {
      return response.json();
    }
    if (type === 'text/plain') {
      return response.text();
    }
    return response.arrayBuffer();
  }

  function sendOverMessageChannel(message) {
    const { cmd, callback, error, payload, options } = message;
    const forwarded = { customProtocolIpcBlocked };
    if (options && options.headers) {
      forwarded.headers = Object.fromEntries(new Headers(options.headers));
    }
    const { data } = processIpcMessage({
      cmd,
      callback,
      error,
      options: forwarded,
      payload,
      __SASH_INVOKE_KEY__: invokeKey,
    });
    window.ipc.postMessage(data);
  }

  function sendOverScheme(message) {
    const { cmd, callback, error, payload, options } = message;
    const { contentType, data } = processIpcMessage(payload);
    const headers = new Headers((options && options.headers) || {});
    headers.set('Content-Type', contentType);
    headers.set('Sash-Callback', String(callback));
    headers.set('Sash-Error', String(error));
    headers.set('Sash-Invoke-Key', invokeKey);

    fetch(schemeBase + encodeURIComponent(cmd), { method: 'POST', body: data, headers }).then(
      (response) => {
        // An error status is an answer, not a transport failure: it reaches the error callback.
        const id = response.headers.get('Sash-Response') === 'ok' ? callback : error;
        return readBody(response).then(
          (body) => internals.runCallback(id, body),
          (reason) => internals.runCallback(error, `unreadable response body: ${reason}`),
        );
      },
      (reason) => {
        if (!customProtocolIpcBlocked) {
          console.warn(
            `[Sash] the ipc scheme failed (${reason}); this page now uses the ` +
              'script-message channel',
          );
          customProtocolIpcBlocked = true;
        }
        guarded(sendOverMessageChannel, message);
      },
    );
  }

  // A payload that cannot be serialised, or bad header values: the call fails visibly instead
  // of leaving its promise pending.
  function guarded(send, message) {
    try {
      send(message);
    } catch (reason) {
      internals.runCallback(message.error, String(reason));
    }
  }

  function postMessage(message) {
    // Channel data may be bytes, which only the scheme carries as such, so its fetch tries the
    // scheme even after the switch (and falls back again if that fails).
    if (customProtocolIpcBlocked && message.cmd !== fetchChannelDataCommand) {
      guarded(sendOverMessageChannel, message);
    } else {
      guarded(sendOverScheme, message);
    }
  }

  Object.defineProperty(internals, 'postMessage', { value: postMessage });
})();
