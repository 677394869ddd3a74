// Links meant for a new window (target "_blank", or Ctrl/Shift held) to web,
// mail or phone addresses open with the system's default handler.
(() => {
  const ipc = window.__VELTO_IPC__;
  if (!ipc) return;
  const schemes = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  document.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = event.target instanceof Element ? event.target.closest('a') : null;
    const href = anchor && anchor.getAttribute('href');
    if (href === null || href === undefined) return;
    if (anchor.getAttribute('target') !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(href, document.baseURI);
    } catch {
      return;
    }
    if (!schemes.has(url.protocol)) return;
    event.preventDefault();
    ipc.op('opener:open_url', { url: url.href }).catch((error) => console.error(error));
  });
})();
