(function () {
  const osName = __TEMPLATE_os_name__;
  const minLevel = 0.2;
  const maxLevel = 10;
  const step = 0.2;
  const commandKey = osName === 'macos' ? 'metaKey' : 'ctrlKey';
  let level = 1;

  function setLevel(next) {
    // Tenths keep repeated steps from drifting (1 + 0.2 + 0.2 ...).
    const clamped = Math.min(maxLevel, Math.max(minLevel, Math.round(next * 10) / 10));
    if (clamped === level) {
      return;
    }
    level = clamped;
    window.__SASH_INTERNALS__
      .invoke('plugin:webview|set_webview_zoom', { value: level })
      .catch((reason) => console.error(reason));
  }

  window.addEventListener('keydown', (event) => {
    if (!event[commandKey]) {
      return;
    }
    if (event.key === '-') {
      setLevel(level - step);
    } else if (event.key === '=' || event.key === '+') {
      setLevel(level + step);
    } else if (event.key === '0') {
      setLevel(1);
    } else {
      return;
    }
    event.preventDefault();
  });

  window.addEventListener(
    'wheel',
    (event) => {
      if (!event.ctrlKey) {
        return;
      }
      event.preventDefault();
      setLevel(event.deltaY < 0 ? level + step : level - step);
    },
    { passive: false },
  );
})();
