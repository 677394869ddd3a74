// Installs window.__VELTO_IPC__, the page's only way to reach the native side.
// Runs at document start, before any page script.
(() => {
  if (location.protocol !== 'velto:' || window.__VELTO_IPC__) return;
  const channel = window.webkit.messageHandlers.velto;

  // Every reply is an envelope {ok, value} or {ok: false, error}; failures reach
  // the page as the plain failure text.
  const post = (kind, name, args) =>
    channel.postMessage(JSON.stringify({ kind, name, args: args ?? {} })).then(
      (reply) => {
        if (reply && reply.ok) return reply.value;
        throw reply && typeof reply.error === 'string' ? reply.error : 'no reply';
      },
      (error) => {
        throw error && typeof error.message === 'string' ? error.message : String(error);
      },
    );

  const handlers = new Map(); // listener id -> { event, handler }

  const ipc = {
    invoke: (command, args = {}) => post('invoke', command, args),
    op: (operation, args = {}) => post('op', operation, args),
    async listen(event, handler) {
      const id = await post('op', 'event:listen', { event });
      handlers.set(id, { event, handler });
      return async () => {
        if (!handlers.delete(id)) return;
        await post('op', 'event:unlisten', { event, id });
      };
    },
    dispatch(event, payload) {
      for (const entry of [...handlers.values()]) {
        if (entry.event !== event) continue;
        try {
          entry.handler(payload);
        } catch (error) {
          console.error(error);
        }
      }
    },
  };
  Object.defineProperty(window, '__VELTO_IPC__', {
    value: Object.freeze(ipc),
    writable: false,
    configurable: false,
  });
})();
