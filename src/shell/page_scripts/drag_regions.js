// Elements marked data-velto-drag-region move the window on a primary-button
// press and toggle maximisation on a double click. Controls inside a region
// keep working.
(() => {
  const ipc = window.__VELTO_IPC__;
  if (!ipc) return;
  const controls = 'a, button, input, select, textarea, label, [contenteditable]:not([contenteditable="false"])';
  document.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || !(event.target instanceof Element)) return;
    const region = event.target.closest('[data-velto-drag-region]');
    if (!region) return;
    const control = event.target.closest(controls);
    if (control && region.contains(control)) return;
    const op = event.detail === 2 ? 'window:toggle_maximize' : 'window:start_dragging';
    ipc.op(op).catch((error) => console.error(error));
  });
})();
