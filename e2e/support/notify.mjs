// The notification side of the development service's test control
// (/__test/notify/…, /__test/mail…) and the notifications view of the page.
import { SERVICE } from './app.mjs';
import { call } from './service.mjs';

// ---- the service -------------------------------------------------------------

/** Creates a notification for the account and pushes it to its live sockets: {notification, sockets}. */
export const pushNotification = (address, fields = {}) => call('POST', '/__test/notify/push', { address, ...fields });

/**
 * Adds `count` unread notifications without pushing them (the next connection's
 * sync carries them); with `title` they read "<title> 1" … "<title> <count>".
 */
export const addNotifications = (address, count, title) =>
  call('POST', '/__test/notify/add', { address, count, title });

/** Sends `frame` to the account's live sockets exactly as given. */
export const sendRawFrame = (address, frame) => call('POST', '/__test/notify/raw', { address, frame });

/** Closes the account's live sockets with `code`; answers how many. */
export const closeLive = async (address, code) =>
  (await call('POST', '/__test/notify/close', { address, code })).closed;

/**
 * Makes new live connections hang: 'upgrade' (the WebSocket upgrade is never
 * answered), 'auth' (the socket opens, "auth" is never answered) or 'none'.
 * Connections caught stay hung after the hold is lifted.
 */
export const holdHandshakes = (handshake) => call('POST', '/__test/notify/hold', { handshake });

/** The authenticated live sockets: [{address, deviceId, since, unacked}]. */
export const liveSockets = () => call('GET', '/__test/notify/live');

/** Switches the notification service on or off (off: the token request answers 503). */
export const setNotifyEnabled = (enabled) => call('POST', '/__test/notify/enabled', { enabled });

/** New unread mail for the account; answers its unread count. */
export const deliverMail = async (address, count = 1) =>
  (await call('POST', '/__test/mail/deliver', { address, count })).unreadCount;

/** {address, unreadCount, unreadCountRequests} of the account's inbox. */
export const mailOf = async (address) => (await call('GET', '/__test/mail')).find((a) => a.address === address);

/**
 * Waits until the account has exactly one live socket, other than `not` when given; returns it.
 * @param {string} address
 * @param {{ not?: any, timeout?: number }} [options]
 */
export async function waitForLiveSocket(address, { not, timeout = 10000 } = {}) {
  let sockets = [];
  for (const end = Date.now() + timeout; Date.now() < end; await sleep(25)) {
    sockets = (await liveSockets()).filter((s) => s.address === address);
    if (sockets.length === 1 && (!not || sockets[0].since !== not.since)) return sockets[0];
  }
  throw new Error(`no new live socket for ${address}: ${JSON.stringify(sockets)}`);
}

/**
 * What the service holds for the account, read as another signed-in device
 * would: {items (newest first), unread}.
 */
export async function serviceNotifications({ address, password }) {
  const login = await fetch(`${SERVICE}/api/auth/login`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ eveltoAddress: address, password, clientName: 'e2e' }),
  });
  if (!login.ok) throw new Error(`sign-in of ${address} answered ${login.status}`);
  const cookie = login.headers
    .getSetCookie()
    .map((c) => c.split(';')[0])
    .join('; ');
  const tokenReply = await fetch(`${SERVICE}/api/notify/token`, { method: 'POST', headers: { cookie } });
  const { accessToken } = await tokenReply.json();
  const get = async (path) =>
    (await fetch(`${SERVICE}/notify${path}`, { headers: { authorization: `Bearer ${accessToken}` } })).json();
  const items = [];
  let cursor = null;
  do {
    const page = await get(`/v1/notifications?limit=100${cursor === null ? '' : `&cursor=${cursor}`}`);
    items.push(...page.notifications);
    cursor = page.next_cursor;
  } while (cursor !== null);
  return { items, unread: (await get('/v1/notifications/unread-count')).unread_count };
}

// ---- the page ----------------------------------------------------------------

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Presses "Bildirimler" in the sidebar and waits for the view's card. */
export async function openNotifications(driver) {
  await driver.executeScript(`[...document.querySelectorAll('.sidebar-nav-item')]
    .find((e) => e.querySelector('.sidebar-nav-label')?.firstChild?.textContent.trim() === 'Bildirimler').click()`);
  await driver.wait(
    () => driver.executeScript('return !!document.querySelector(".content-inner .card")'),
    15000,
    'the notifications view did not show',
  );
}

/** The listed rows in order: {title, body, unread, selected}. */
export const listedRows = (driver) =>
  driver.executeScript(`return [...document.querySelectorAll('.notif-list > .notif-row')].map((row) => ({
    title: row.querySelector('.notif-title')?.textContent,
    body: row.querySelector('.notif-body')?.textContent,
    unread: row.classList.contains('unread'),
    selected: row.classList.contains('selected'),
  }))`);

/** The unread badge of the sidebar's "Bildirimler" item, or null without one. */
export const sidebarBadge = (driver) =>
  driver.executeScript(`const item = [...document.querySelectorAll('.sidebar-nav-item')]
    .find((e) => e.querySelector('.sidebar-nav-label')?.firstChild?.textContent.trim() === 'Bildirimler');
    return item?.querySelector('.badge')?.textContent.trim() ?? null;`);

/** The view's connection status text ("Canlı bağlı" / "Bağlanıyor…"). */
export const connectionStatus = (driver) =>
  driver.executeScript('return document.querySelector(".notif-status")?.textContent.trim() ?? null');

/** The row whose title reads `title` (a WebElement). */
export async function rowTitled(driver, title, timeout = 15000) {
  let row = null;
  await driver.wait(
    async () => {
      row = await driver.executeScript(
        `return [...document.querySelectorAll('.notif-list > .notif-row')]
        .find((r) => r.querySelector('.notif-title')?.textContent === arguments[0]) ?? null`,
        title,
      );
      return row !== null;
    },
    timeout,
    `no row titled ${JSON.stringify(title)}`,
  );
  return row;
}

/** A button of the row (or of the view when `row` is null) by its text. */
export async function buttonIn(driver, row, text) {
  const button = await driver.executeScript(
    `return [...(arguments[0] ?? document).querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[1]) ?? null`,
    row,
    text,
  );
  if (!button) throw new Error(`no button ${JSON.stringify(text)}`);
  // A row that has just arrived fades in; the driver refuses to click what is
  // still transparent, so let its entrance end first.
  await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const row = arguments[0]?.closest('li, .notif-row') ?? arguments[0];
     Promise.all((row?.getAnimations?.({ subtree: true }) ?? []).filter((a) => a.effect?.getTiming().iterations !== Infinity)
       .map((a) => a.finished.catch(() => {}))).then(() => done(), () => done());`,
    button,
  );
  return button;
}

/**
 * Polls `read` (an async function) until `accept` holds; returns the last value and how long it took. The default
 * limit allows for a busy machine: it only ends a wait that would never finish.
 */
export async function waitForValue(read, accept, { timeout = 15000, step = 10, what = 'the value' } = {}) {
  const start = Date.now();
  let value;
  while (Date.now() - start < timeout) {
    value = await read();
    if (accept(value)) return { value, ms: Date.now() - start };
    await sleep(step);
  }
  throw new Error(`${what} never matched; last ${JSON.stringify(value)}`);
}
