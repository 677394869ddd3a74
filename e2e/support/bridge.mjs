// Talking to the shell's bridge channel directly, as any script in a page
// could, past window.__VELTO_IPC__ (which adds what only the app's own page
// holds).

const rawPost = `
  const [message, done] = arguments;
  try {
    window.webkit.messageHandlers.velto.postMessage(message).then(
      (value) => done({ ok: true, value }),
      (error) => done({ ok: false, error: error && error.message }),
    );
  } catch (error) {
    done({ ok: false, thrown: String(error) });
  }`;

/**
 * Posts `message` (normally a text) to the bridge channel from the current
 * browsing context: {ok: true, value} or {ok: false, error} with the
 * rejection's message.
 */
export const postRaw = (driver, message) => driver.executeAsyncScript(rawPost, message);

/**
 * The compact JSON text of `value` with the keys of every object in ascending
 * byte order, as the back end writes its objects.
 */
export function sortedCompact(value) {
  const byBytes = (a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b));
  const sort = (v) => {
    if (Array.isArray(v)) return v.map(sort);
    if (v === null || typeof v !== 'object') return v;
    return Object.fromEntries(
      Object.keys(v)
        .sort(byBytes)
        .map((k) => [k, sort(v[k])]),
    );
  };
  return JSON.stringify(sort(value));
}
