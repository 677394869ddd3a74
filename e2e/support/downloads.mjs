// Downloads in the real app: the development service's generated bodies
// (/api/__test/download, --test-admin), starting a download the way a screen
// does (save dialog, then download_start) and reading the downloads panel.

/** Repeat length of the generated bodies (the service's PATTERN_PERIOD). */
const PATTERN_PERIOD = 251 * 256;

/** The first `length` bytes of every body the service generates. */
export function patternBytes(length) {
  const bytes = Buffer.alloc(length);
  for (let i = 0; i < length; i++) {
    const j = i % PATTERN_PERIOD;
    bytes[i] = (j % 251) ^ Math.floor(j / 251);
  }
  return bytes;
}

/**
 * The service path (after API_BASE) of a generated body of `bytes` bytes;
 * `options` become the query (length: 'none', chunk + every, stall, reset, status).
 */
export const generatedPath = (bytes, options = {}) =>
  `/__test/download?${new URLSearchParams({ bytes: String(bytes), ...options })}`;

/**
 * Starts a download as a screen does: the save dialog (answered with
 * `savePath` by the test build) gives the file, then download_start. Resolves
 * with the command's answer, {ok, value, text} or {ok: false, error}; `text`
 * is the record as the page's JSON text, in the page's key order (the driver
 * does not keep key order).
 */
export const startDownload = (driver, { urlPath, savePath, filename }) =>
  driver.executeAsyncScript(
    `const [urlPath, savePath, filename, done] = arguments;
    const ipc = window.__VELTO_IPC__;
    ipc.op('e2e:answer_dialogs', { save: savePath })
      .then(() => ipc.op('dialog:save', { defaultPath: filename }))
      .then((chosen) => ipc.invoke('download_start', { urlPath, savePath: chosen, filename }))
      .then((value) => done({ ok: true, value, text: JSON.stringify(value) }), (error) => done({ ok: false, error }));`,
    urlPath,
    savePath,
    filename,
  );

/** The sidebar's downloads button (its text is "İndirilenler" and the count). */
const DOWNLOADS_BUTTON = `[...document.querySelectorAll('.sidebar-footer button')].find((b) =>
  [...b.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim() === 'İndirilenler')) ?? null`;

/** The count on the sidebar's downloads button, or null when it shows none. */
export const sidebarDownloadsCount = (driver) =>
  driver.executeScript(`const b = ${DOWNLOADS_BUTTON}; return b?.querySelector('.badge')?.textContent.trim() ?? null`);

/** Opens the downloads panel from the sidebar and waits until it has come to rest. */
export async function openDownloads(driver) {
  const button = await driver.executeScript(`return ${DOWNLOADS_BUTTON}`);
  if (!button) throw new Error('no downloads button in the sidebar');
  await button.click();
  await driver.wait(
    () =>
      driver.executeScript(`const p = document.querySelector('.downloads-overlay .downloads-panel');
      return !!p && p.getAnimations().every((a) => a.playState !== 'running')`),
    15000,
    'the downloads panel did not open',
  );
}

/** What the panel shows: its empty text and one entry per row, in order. */
export const panelState = (driver) =>
  driver.executeScript(`const panel = document.querySelector('.downloads-overlay .downloads-panel');
    if (!panel) return null;
    const text = (e) => (e ? e.textContent.trim() : null);
    return {
      empty: text(panel.querySelector('.empty-state')),
      rows: [...panel.querySelectorAll('.download-row')].map((row) => {
        const badge = row.querySelector('.download-row-top .badge');
        const fill = row.querySelector('.download-bar-fill');
        return {
          filename: text(row.querySelector('.download-filename')),
          badge: text(badge),
          badgeClass: [...badge.classList].filter((c) => c !== 'badge').join(' '),
          meta: text(row.querySelector('.download-meta')),
          bar: fill ? (fill.classList.contains('indeterminate') ? 'indeterminate' : fill.style.width) : null,
          buttons: [...row.querySelectorAll('.download-actions button')].map(text),
        };
      }),
    };`);

/** The row of the panel for a file name, or undefined. */
export const rowOf = async (driver, filename) => (await panelState(driver))?.rows.find((r) => r.filename === filename);

/** Presses a button of the row of a file name (the first such row, or the one whose badge reads `badge`). */
export async function pressRowButton(driver, filename, label, badge = null) {
  const button = await driver.executeScript(
    `const row = [...document.querySelectorAll('.downloads-panel .download-row')]
       .find((r) => r.querySelector('.download-filename')?.textContent.trim() === arguments[0] &&
         (arguments[2] === null || r.querySelector('.download-row-top .badge')?.textContent.trim() === arguments[2]));
     return row ? [...row.querySelectorAll('.download-actions button')].find((b) => b.textContent.trim() === arguments[1]) ?? null : null`,
    filename,
    label,
    badge,
  );
  if (!button) throw new Error(`no button ${label} in the row of ${filename}${badge ? ` (${badge})` : ''}`);
  await button.click();
}
