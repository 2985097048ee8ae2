'use strict';
// Runs a synthetic mouse-button script against a minimal fake page and prints what the
// element under the pointer received and which history steps were taken.
const fs = require('fs');
const vm = require('vm');

const source = fs.readFileSync(process.argv[2], 'utf8');
const cancel = process.argv[3] === 'cancel';
const record = { history: [] };

class MouseEvent {
  constructor(type, init) {
    this.type = type;
    Object.assign(this, init);
  }
}

const target = {
  dispatchEvent(event) {
    record.event = event;
    return !cancel;
  },
};

const page = {
  MouseEvent,
  history: {
    back() { record.history.push('back'); },
    forward() { record.history.push('forward'); },
  },
  document: {
    documentElement: null,
    elementFromPoint(x, y) {
      record.point = [x, y];
      return target;
    },
  },
};
page.window = page;
vm.createContext(page);
vm.runInContext(source, page);

const event = record.event;
const out = {
  point: record.point,
  history: record.history,
  viewIsWindow: event.view === vm.runInContext('window', page),
  type: event.type,
};
for (const key of ['button', 'buttons', 'x', 'y', 'clientX', 'clientY', 'layerX', 'layerY',
                   'pageX', 'pageY', 'screenX', 'screenY', 'detail', 'bubbles', 'cancelable',
                   'composed', 'cancelBubble', 'ctrlKey', 'metaKey', 'shiftKey', 'altKey']) {
  out[key] = event[key];
}
process.stdout.write(JSON.stringify(out));
