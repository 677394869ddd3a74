// An element marked data-velto-drag-region moves the window when the primary
// button is pressed on the bare element itself (not on anything inside it, such
// as a card, a text or a control) and the pointer moves, and toggles
// maximisation on a double click there. The drag starts only once the pointer
// moves, so clicks and double clicks still reach the page.
(() => {
  const ipc = window.__VELTO_IPC__;
  if (!ipc) return;
  const threshold = 4; // pixels of movement before a press becomes a drag

  const inRegion = (event) =>
    event.button === 0 &&
    event.target instanceof Element &&
    event.target.hasAttribute('data-velto-drag-region');

  let press = null;
  document.addEventListener('mousedown', (event) => {
    press = inRegion(event) ? { x: event.screenX, y: event.screenY } : null;
  });
  document.addEventListener('mousemove', (event) => {
    if (!press) return;
    if (!(event.buttons & 1)) {
      press = null;
      return;
    }
    if (Math.hypot(event.screenX - press.x, event.screenY - press.y) < threshold) return;
    press = null;
    ipc.op('window:start_dragging').catch((error) => console.error(error));
  });
  document.addEventListener('mouseup', () => {
    press = null;
  });
  document.addEventListener('dblclick', (event) => {
    if (inRegion(event)) ipc.op('window:toggle_maximize').catch((error) => console.error(error));
  });
})();
