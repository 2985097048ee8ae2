'use strict';
// Runs the rendered page scripts in node with a stand-in window, drives them the way a page
// and the shell would, and prints what it saw as one JSON report for the C++ test to check.
// Input (argv[2]): { scripts: [text...], answers: [{ script, callback, error }], coreScript }.

const fs = require('fs');
const vm = require('vm');

const input = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const report = { warnings: [], errors: [], steps: {} };

// Never hang the test run, whatever the scripts do.
setTimeout(() => {
  process.stdout.write(JSON.stringify({ timeout: true, report }));
  process.exit(3);
}, 10000).unref();

// ---- stand-ins for what the web view provides ------------------------------------------------

const posted = [];
const fetches = [];
let fetchReply = null; // (url, init) => Promise<Response>

globalThis.window = globalThis;
globalThis.webkit = { messageHandlers: { ipc: { postMessage: (text) => posted.push(text) } } };
console.warn = (...args) => report.warnings.push(args.join(' '));
console.error = (...args) => report.errors.push(args.map(String).join(' '));

class HTMLElement {
  constructor(tagName, attributes = {}, parent = null) {
    this.tagName = tagName;
    this.attributes = attributes;
    this.parent = parent;
  }
  getAttribute(name) {
    return Object.prototype.hasOwnProperty.call(this.attributes, name)
      ? this.attributes[name]
      : null;
  }
  path() {
    const path = [];
    for (let element = this; element; element = element.parent) path.push(element);
    return path;
  }
}
globalThis.HTMLElement = HTMLElement;

const documentListeners = {};
globalThis.document = {
  addEventListener: (type, listener) => {
    (documentListeners[type] = documentListeners[type] || []).push(listener);
  },
};

async function bodyBytes(body) {
  if (body === undefined || body === null) return [];
  return Array.from(new Uint8Array(await new Response(body).arrayBuffer()));
}

globalThis.fetch = async (url, init) => {
  fetches.push({
    url,
    method: init.method,
    headers: Object.fromEntries(new Headers(init.headers)),
    body: await bodyBytes(init.body),
  });
  return fetchReply(url, init);
};

function reply(status, headers, body) {
  return () => Promise.resolve(new Response(body, { status, headers }));
}

// Lets pending fetch stand-ins and their promise chains run.
const settleTasks = () => new Promise((resolve) => setTimeout(resolve, 20));

function settle(promise) {
  return promise.then(
    (value) => ({
      resolved: value instanceof ArrayBuffer ? { bytes: Array.from(new Uint8Array(value)) } : value,
    }),
    (reason) => ({ rejected: String(reason) }),
  );
}

// ---- the run --------------------------------------------------------------------------------

async function main() {
  input.scripts.forEach((script, index) => {
    vm.runInThisContext(script, { filename: `init-script-${index}.js` });
  });

  const internals = window.__SASH_INTERNALS__;
  report.steps.shape = {
    isSash: window.isSash,
    members: Object.fromEntries(
      [
        'plugins',
        'metadata',
        '__SASH_PATTERN__',
        'ipc',
        'convertFileSrc',
        'transformCallback',
        'unregisterCallback',
        'runCallback',
        'callbacks',
        'invoke',
        'postMessage',
      ].map((name) => [name, typeof internals[name]]),
    ),
    callbacksIsMap: internals.callbacks instanceof Map,
    pattern: internals.__SASH_PATTERN__,
    patternFrozen: Object.isFrozen(internals.__SASH_PATTERN__),
    ipcFrozen: Object.isFrozen(internals.ipc),
    channelFrozen: Object.isFrozen(window.ipc),
    path: internals.plugins.path,
    pathWritable: Object.getOwnPropertyDescriptor(internals.plugins, 'path').writable,
    metadata: internals.metadata,
    convertFileSrc: internals.convertFileSrc('/tmp/a b.png'),
    unregisterListener: typeof window.__SASH_EVENT_PLUGIN_INTERNALS__.unregisterListener,
    listenerDispatch: typeof window.__internal_unstable_listeners_function_id__,
  };

  // Over the scheme.
  fetchReply = reply(200, { 'Content-Type': 'application/json', 'Sash-Response': 'ok' }, '{"ok":1}');
  const toIpc = { __SASH_TO_IPC_KEY__: () => 'converted' };
  const jsonCall = await settle(
    internals.invoke(
      'plugin:window|title',
      { m: new Map([['k', 1]]), u: new Uint8Array([1, 2]), b: new Uint8Array([3]).buffer, t: toIpc },
      { headers: { 'X-Test': 'yes' } },
    ),
  );
  report.steps.jsonCall = { outcome: jsonCall, request: fetches[fetches.length - 1] };

  fetchReply = reply(
    200,
    { 'Content-Type': 'application/octet-stream', 'Sash-Response': 'ok' },
    new Uint8Array([5, 6]),
  );
  const bytesCall = await settle(internals.invoke('plugin:x|bytes', new Uint8Array([9, 8, 7])));
  report.steps.bytesCall = { outcome: bytesCall, request: fetches[fetches.length - 1] };

  fetchReply = reply(200, { 'Content-Type': 'application/json', 'Sash-Response': 'ok' }, 'null');
  await settle(internals.invoke('plugin:x|array', [1, 2, 300]));
  const byteArray = fetches[fetches.length - 1];
  await settle(internals.invoke('plugin:x|array', [1, 2, 255]));
  report.steps.arrays = { mixed: byteArray, bytes: fetches[fetches.length - 1] };

  fetchReply = reply(500, { 'Content-Type': 'text/plain' }, 'Origin header is not a valid URL');
  report.steps.status500 = await settle(internals.invoke('plugin:window|title'));

  fetchReply = reply(
    200,
    { 'Content-Type': 'application/json', 'Sash-Response': 'error' },
    '"Command plugin:window|title not allowed by ACL"',
  );
  report.steps.refused = await settle(internals.invoke('plugin:window|title'));
  report.steps.callbacksLeft = internals.callbacks.size;

  // The scheme fails: one warning, then the script-message channel for good.
  fetchReply = () => Promise.reject(new TypeError('Load failed'));
  const fetchesBefore = fetches.length;
  const fallback = internals.invoke('plugin:window|title', { a: 1 }, { headers: { 'X-H': 'v' } });
  await settleTasks();
  const firstPost = JSON.parse(posted[posted.length - 1]);
  internals.runCallback(firstPost.callback, 'answered');
  report.steps.fallback = {
    posted: posted.slice(),
    outcome: await settle(fallback),
    fetchesUsed: fetches.length - fetchesBefore,
    warnings: report.warnings.length,
  };

  const postsBefore = posted.length;
  internals.invoke('plugin:window|is_visible');
  internals.invoke('plugin:__SASH_CHANNEL__|fetch', null, { headers: { 'Sash-Channel-Id': '4' } });
  await settleTasks();
  report.steps.afterFallback = {
    posted: posted.slice(postsBefore).map((text) => JSON.parse(text).cmd),
    fetches: fetches.slice(fetchesBefore + 1).map((f) => f.url),
    warnings: report.warnings.length,
  };

  // The shell's answers, evaluated as the web view would.
  report.steps.answers = input.answers.map(({ script, callback, error }) => {
    let outcome = null;
    internals.callbacks.set(callback, (data) => (outcome = { callback: data }));
    internals.callbacks.set(error, (data) => (outcome = { error: data }));
    vm.runInThisContext(script);
    internals.callbacks.delete(callback);
    internals.callbacks.delete(error);
    return outcome;
  });

  const warningsBefore = report.warnings.length;
  internals.runCallback(12345, 'late');
  report.steps.unknownCallback = report.warnings.slice(warningsBefore);

  // Drag regions: which mouse-downs start a window command.
  const root = new HTMLElement('DIV');
  const region = new HTMLElement('DIV', { 'data-sash-drag-region': '' }, root);
  const inRegion = new HTMLElement('SPAN', {}, region);
  const deep = new HTMLElement('HEADER', { 'data-sash-drag-region': 'deep' }, root);
  const inDeep = new HTMLElement('SPAN', {}, deep);
  const button = new HTMLElement('BUTTON', {}, deep);
  const roleButton = new HTMLElement('DIV', { role: 'button' }, deep);
  const tabbable = new HTMLElement('DIV', { tabindex: '0' }, deep);
  const untabbable = new HTMLElement('DIV', { tabindex: '-1' }, deep);
  const editable = new HTMLElement('DIV', { contenteditable: '' }, deep);
  const notEditable = new HTMLElement('DIV', { contenteditable: 'false' }, deep);
  const off = new HTMLElement('DIV', { 'data-sash-drag-region': 'false' }, deep);
  const underOff = new HTMLElement('SPAN', {}, off);
  const explicitTrue = new HTMLElement('DIV', { 'data-sash-drag-region': 'true' }, root);
  const cases = {
    region: [region, 0, 1],
    inRegion: [inRegion, 0, 1],
    inDeep: [inDeep, 0, 1],
    button: [button, 0, 1],
    roleButton: [roleButton, 0, 1],
    tabbable: [tabbable, 0, 1],
    untabbable: [untabbable, 0, 1],
    editable: [editable, 0, 1],
    notEditable: [notEditable, 0, 1],
    underOff: [underOff, 0, 1],
    explicitTrue: [explicitTrue, 0, 1],
    doubleClick: [region, 0, 2],
    tripleClick: [region, 0, 3],
    rightButton: [region, 2, 1],
    outside: [root, 0, 1],
  };
  report.steps.drag = {};
  for (const [name, [target, button, detail]] of Object.entries(cases)) {
    const before = posted.length;
    let prevented = false;
    const event = {
      target,
      button,
      detail,
      clientX: 1,
      clientY: 1,
      composedPath: () => target.path(),
      preventDefault: () => (prevented = true),
      stopImmediatePropagation: () => {},
    };
    for (const listener of documentListeners.mousedown || []) listener(event);
    report.steps.drag[name] = {
      commands: posted.slice(before).map((text) => JSON.parse(text).cmd),
      prevented,
    };
  }
  report.steps.mouseupListeners = (documentListeners.mouseup || []).length;

  // print() is a command call whose promise carries the shell's answer.
  const beforePrint = posted.length;
  const printed = window.print();
  const printPost = JSON.parse(posted[beforePrint]);
  internals.runCallback(printPost.error, 'Command plugin:webview|print not allowed by ACL');
  report.steps.print = { cmd: printPost.cmd, payload: printPost.payload, outcome: await settle(printed) };

  // unregisterListener drops the page callback but keeps the stored entry.
  const handler = internals.transformCallback(() => {});
  Object.defineProperty(window, '__internal_unstable_listeners_object_id__', {
    value: Object.create(null),
  });
  window.__internal_unstable_listeners_object_id__['sash://resize'] = { 3: { handlerId: handler } };
  const hadHandler = internals.callbacks.has(handler);
  window.__SASH_EVENT_PLUGIN_INTERNALS__.unregisterListener('sash://resize', 3);
  report.steps.unregister = {
    hadHandler,
    hasHandler: internals.callbacks.has(handler),
    entryKept: 3 in window.__internal_unstable_listeners_object_id__['sash://resize'],
  };

  // The dispatch function reaches only listeners the page still has.
  const seen = [];
  const listener = internals.transformCallback((eventData) => seen.push(eventData));
  window.__internal_unstable_listeners_object_id__['sash://focus'] = { 5: { handlerId: listener } };
  window.__internal_unstable_listeners_function_id__({ event: 'sash://focus', payload: null }, [
    5, 6,
  ]);
  report.steps.dispatch = seen;

  // A fresh document where the core script runs before any transport exists.
  const sent = [];
  const internalsOnly = { plugins: {} };
  const sandbox = { console, setInterval, clearInterval, crypto, Promise, Map, Uint32Array };
  sandbox.window = sandbox;
  sandbox.__SASH_INTERNALS__ = internalsOnly;
  vm.createContext(sandbox);
  vm.runInContext(input.coreScript, sandbox);
  internalsOnly.invoke('first');
  internalsOnly.invoke('second');
  const sentBeforeIpc = sent.length;
  await settleTasks();
  internalsOnly.ipc = (message) => sent.push(message.cmd);
  internalsOnly.invoke('third');
  const sentRightAway = sent.slice();
  await new Promise((resolve) => setTimeout(resolve, 120));
  internalsOnly.invoke('fourth');
  report.steps.queue = { sentBeforeIpc, sentRightAway, sent };
}

main().then(
  () => process.stdout.write(JSON.stringify(report)),
  (error) => {
    process.stdout.write(JSON.stringify({ failure: String(error && error.stack), report }));
    process.exitCode = 2;
  },
);
