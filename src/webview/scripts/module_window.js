const osName = __TEMPLATE_os_name__;
const attribute = 'data-sash-drag-region';
const clickableTags = new Set(['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY']);
const clickableRoles = new Set([
  'button',
  'link',
  'menuitem',
  'tab',
  'checkbox',
  'radio',
  'switch',
  'option',
]);

function isClickable(element) {
  if (clickableTags.has(element.tagName)) {
    return true;
  }
  const editable = element.getAttribute('contenteditable');
  if (editable !== null && editable !== 'false') {
    return true;
  }
  const tabindex = element.getAttribute('tabindex');
  if (tabindex !== null && tabindex !== '-1') {
    return true;
  }
  return clickableRoles.has(element.getAttribute('role'));
}

// Walks the composed path from the target outwards. Attribute values other than the four
// known ones are passed over like a missing attribute.
function startsDrag(event) {
  for (const element of event.composedPath()) {
    if (!(element instanceof HTMLElement)) {
      continue;
    }
    const value = element.getAttribute(attribute);
    if (value === null) {
      if (isClickable(element)) {
        return false;
      }
      continue;
    }
    if (value === 'false') {
      return false;
    }
    if (value === 'deep') {
      return true;
    }
    if (value === '' || value === 'true') {
      return element === event.target;
    }
  }
  return false;
}

function call(command) {
  // The grant may refuse these; the outcome shows in the window itself, so a refusal is not
  // reported as an unhandled rejection on every click.
  window.__SASH_INTERNALS__.invoke('plugin:window|' + command).catch(() => {});
}

let doubleClickAt = null;

document.addEventListener('mousedown', (event) => {
  if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2) || !startsDrag(event)) {
    return;
  }
  if (osName === 'macos' && event.detail === 2) {
    doubleClickAt = [event.clientX, event.clientY];
    return;
  }
  event.preventDefault();
  event.stopImmediatePropagation();
  call(event.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging');
});

if (osName === 'macos') {
  document.addEventListener('mouseup', (event) => {
    if (
      event.button === 0 &&
      event.detail === 2 &&
      doubleClickAt !== null &&
      doubleClickAt[0] === event.clientX &&
      doubleClickAt[1] === event.clientY &&
      startsDrag(event)
    ) {
      call('internal_toggle_maximize');
    }
  });
}
