// Installs window.__VELTO_IPC__, the page's only way to reach the native side.
// Runs at document start, before any page script, in the top frame only.
(() => {
  if (location.protocol !== 'velto:' || window.__VELTO_IPC__) return;
  // The shell answers only messages that carry this window's secret. It lives
  // in this closure alone: frames inside the page never get it.
  const secret = '@VELTO_BRIDGE_SECRET@';
  // Taken before any page script runs, so that page code can neither read the
  // messages nor change how replies are read.
  const { parse, stringify } = JSON;
  const channel = window.webkit.messageHandlers.velto;
  const postMessage = channel.postMessage.bind(channel);
  const textOf = (error) => (error && typeof error.message === 'string' ? error.message : String(error));

  // Every reply is the text of an envelope {ok, value} or {ok: false, error},
  // parsed here so that objects keep the key order the back end wrote;
  // failures reach the page as the plain failure text. The shell sends the
  // envelope as the reply's message text (a rejection on this side); any
  // other rejection is the shell's refusal or WebKit's own failure text.
  const post = (kind, name, args) => {
    let message;
    try {
      // The secret is joined in as text: no page-visible object ever holds it.
      message = `{"secret":"${secret}",` + stringify({ kind, name, args: args ?? {} }).slice(1);
    } catch (error) {
      return Promise.reject(textOf(error));
    }
    const open = (reply) => {
      if (reply && reply.ok) return reply.value;
      throw reply && typeof reply.error === 'string' ? reply.error : 'no reply';
    };
    return postMessage(message).then(
      (text) => open(typeof text === 'string' ? parse(text) : null),
      (error) => {
        const text = textOf(error);
        if (!text.startsWith('{"ok":')) throw text;
        let reply;
        try {
          reply = parse(text);
        } catch {
          throw text;
        }
        return open(reply);
      },
    );
  };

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
