function processIpcMessage(message) {
  // Binary payloads travel as raw bodies. A plain array counts as bytes only when every
  // element is one; fetch would otherwise send its text form ("1,2,3").
  if (message instanceof ArrayBuffer || ArrayBuffer.isView(message)) {
    return { contentType: 'application/octet-stream', data: message };
  }
  if (
    Array.isArray(message) &&
    message.every((n) => Number.isInteger(n) && n >= 0 && n <= 255)
  ) {
    return { contentType: 'application/octet-stream', data: new Uint8Array(message) };
  }
  const data = JSON.stringify(message, (_key, value) => {
    if (value instanceof Map) {
      return Object.fromEntries(value.entries());
    }
    if (value instanceof Uint8Array) {
      return Array.from(value);
    }
    if (value instanceof ArrayBuffer) {
      return Array.from(new Uint8Array(value));
    }
    if (
      typeof value === 'object' &&
      value !== null &&
      typeof value['__SASH_TO_IPC_KEY__'] === 'function'
    ) {
      return value['__SASH_TO_IPC_KEY__']();
    }
    return value;
  });
  return { contentType: 'application/json', data };
}
