// The mail view of the real app (section "Velto Mail") and the development
// service's mailbox test control (/__test/mail/...).
import { SERVICE } from './app.mjs';
import { call } from './service.mjs';
import { buttonIn } from './notify.mjs';
import { clickByText } from './ui.mjs';

const TIMEOUT = 15000;

// ---- the service -------------------------------------------------------------

/** The whole mailbox of an account: {unreadCount, received, sent, blocked}, newest first. */
export const mailbox = (address) => call('GET', `/__test/mail/mailbox?address=${encodeURIComponent(address)}`);

/** `count` messages "<subject> 1…count" in a folder of the account: {ids, unreadCount}. */
export const fillFolder = (address, folder, count, fields = {}) =>
  call('POST', '/__test/mail/fill', { address, folder, count, ...fields });

/** Holds mail sends in the service (each waits before it is stored or answered) or lets them go: {held, waiting}. */
export const holdSends = (hold) => call('POST', '/__test/mail/sends', { hold });

/** {held, waiting}: whether the service holds sends and how many wait. */
export const heldSends = () => call('GET', '/__test/mail/sends');

/**
 * The subjects the service itself lists for a search of the account's INBOX,
 * asked as another signed-in client would (the query built by URLSearchParams).
 */
export async function serviceSearch({ address, password }, text) {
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
  const query = new URLSearchParams({ folder: 'INBOX', q: text });
  const reply = await fetch(`${SERVICE}/api/mail/inbox?${query}`, { headers: { cookie } });
  if (!reply.ok) throw new Error(`the search answered ${reply.status}`);
  return (await reply.json()).map((m) => m.subject);
}

// ---- the page ----------------------------------------------------------------

const NAV = (label) => `[...document.querySelectorAll('.sidebar-nav-item')]
  .find((e) => e.querySelector('.sidebar-nav-label')?.firstChild?.textContent.trim() === ${JSON.stringify(label)})`;

/**
 * Opens the "Velto Mail" section as a fresh view on INBOX (by way of
 * "Bildirimler" when it already shows) and waits for its first list.
 */
export async function openMail(driver) {
  if (await driver.executeScript(`return ${NAV('Velto Mail')}.classList.contains('active')`)) {
    await driver.executeScript(`${NAV('Bildirimler')}.click()`);
    await driver.wait(
      () => driver.executeScript('return !document.querySelector(".mail-shell")'),
      TIMEOUT,
      'the mail view stayed',
    );
  }
  await driver.executeScript(`${NAV('Velto Mail')}.click()`);
  await waitForList(driver, (state) => state.folder === 'Gelen Kutusu' && state.subjects !== null, 'the INBOX list');
}

/**
 * What the view shows: the current folder's label, the subjects listed (null
 * while "Yükleniyor…"), the unread badge, the reading pane and the error line.
 */
export const mailState = (driver) =>
  driver.executeScript(`
    const q = (s, root = document) => root.querySelector(s);
    const text = (e) => (e ? e.textContent.trim() : null);
    const scroll = q('.mail-list-scroll');
    if (!scroll) return null;
    const activeTab = q('.mail-folder-tab.active');
    const loading = text(q('.empty-state', scroll)) === 'Yükleniyor…';
    return {
      folder: activeTab ? text(activeTab.querySelector('span')) : null,
      badge: text(q('.mail-folder-tab .badge')),
      title: text(q('.view-toolbar h2')),
      subjects: loading ? null : [...scroll.querySelectorAll('.mail-list-item')].map((e) => text(e.querySelector('.mail-item-subject'))),
      unread: [...scroll.querySelectorAll('.mail-list-item')].map((e) => e.classList.contains('unread')),
      selected: text(q('.mail-list-item.selected .mail-item-subject')),
      empty: text(q('.empty-state', scroll)),
      detail: q('.mail-empty-detail') ? null : {
        subject: text(q('.mail-detail-subject')),
        meta: text(q('.mail-detail-meta')),
        body: q('.mail-detail-body')?.textContent ?? null,
        actions: [...document.querySelectorAll('.mail-detail-actions button')].map(text),
        attachments: [...document.querySelectorAll('.mail-attachment-row')].map((r) => text(r.querySelector('span'))),
      },
      error: text(q('.mail-shell')?.previousElementSibling?.classList.contains('error-text') ? q('.mail-shell').previousElementSibling : null),
    };`);

/** Waits until the view's state satisfies `accept`; returns that state. */
export async function waitForList(driver, accept, what, timeout = TIMEOUT) {
  /** @type {any} */ let last;
  await driver
    .wait(async () => {
      last = await mailState(driver);
      return last !== null && accept(last);
    }, timeout)
    .catch((err) => {
      throw new Error(`${what}: still ${JSON.stringify(last)}: ${err.message}`);
    });
  return last;
}

/** Chooses a folder by its tab's label. */
export const chooseFolder = (driver, label) => clickByText(driver, '.mail-folder-tab > span:first-child', label);

/** Clicks the list entry with this subject. */
export const clickEntry = (driver, subject) => clickByText(driver, '.mail-list-item .mail-item-subject', subject);

/** Clicks a button by its text (inside the first element matching `within` that has one), once nothing around it is still entering. */
export async function pressButton(driver, text, within = 'body') {
  const scope = await driver.wait(
    () =>
      driver.executeScript(
        `return [...document.querySelectorAll(arguments[0])]
         .find((s) => [...s.querySelectorAll('button')].some((b) => b.textContent.trim() === arguments[1])) ?? null`,
        within,
        text,
      ),
    TIMEOUT,
    `no button ${JSON.stringify(text)} in ${within}`,
  );
  await (await buttonIn(driver, scope, text)).click();
}

/**
 * Opens the compose form from the mail toolbar. A press that lands while the
 * view is being replaced (a section change just before) is pressed again once.
 */
export async function openCompose(driver) {
  for (let attempt = 0; attempt < 2; attempt++) {
    await pressButton(driver, 'Yeni Mail', '.view-toolbar');
    const open = await driver
      .wait(() => driver.executeScript("return !!document.querySelector('#mail-to')"), 10000)
      .catch(() => false);
    if (open) return;
  }
  throw new Error('the compose form did not open');
}

/**
 * Presses on the compose form's dimmed layer beside the card, as a user closes
 * the form by clicking next to it.
 */
export async function pressOverlay(driver) {
  const point = await driver.executeScript(`
    const card = document.querySelector('.compose-overlay .compose-card').getBoundingClientRect();
    const x = Math.round(card.left / 2);
    const y = Math.round(card.top + card.height / 2);
    return document.elementFromPoint(x, y)?.classList.contains('compose-overlay') ? { x, y } : null;`);
  if (point === null) throw new Error('no room beside the compose card');
  await driver.actions().move({ x: point.x, y: point.y }).press().release().perform();
}

/** The compose form's state: its field values, chips, error line and send button. */
export const composeState = (driver) =>
  driver.executeScript(`
    const card = document.querySelector('.compose-overlay .compose-card');
    if (!card || !card.querySelector('#mail-to')) return null;
    const text = (e) => (e ? e.textContent.trim() : null);
    return {
      to: card.querySelector('#mail-to').value,
      subject: card.querySelector('#mail-subject').value,
      body: card.querySelector('#mail-body').value,
      chips: [...card.querySelectorAll('.compose-attachment-chip')].map((c) => c.firstChild.textContent),
      error: text(card.querySelector('.error-text')),
      send: text(card.querySelector('button[type="submit"]')),
    };`);
