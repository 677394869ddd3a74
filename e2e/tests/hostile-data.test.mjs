// Service data written to attack the page: markup and script in every text,
// javascript: addresses, right-to-left and zero-width characters, 100,000-
// character texts, deep nesting and values of the wrong type (the service's
// hostile mode, /__test/hostile). Every view is visited with it in the real
// program: nothing runs, nothing navigates, the page keeps answering and the
// texts show as text, inside the content area.
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { invoke, startApp } from '../support/app.mjs';
import { pushNotification, sendRawFrame, waitForLiveSocket } from '../support/notify.mjs';
import { call, DIRECT, resetService } from '../support/service.mjs';
import { signIn, waitForScreen } from '../support/ui.mjs';

const ADDRESS = DIRECT.address;
const MARKER = '__pwned';
const IMG = `<img src=x onerror="window.${MARKER}='img'">`;
const SCRIPT = `<script>window.${MARKER}='script'</script>`;
const LINK = `<a href="javascript:window.${MARKER}='link'">bağlantı</a>`;
const HOSTILE = `${IMG}${SCRIPT} ${LINK} \u202Eexe.tset\u202C a\u200Bb\u200D\uFEFF`;
const SHOTS = process.env.VELTO_E2E_SHOTS;

// Runs in the page: what a hostile text could have done, and what the page shows.
const PAGE_STATE = `
  const root = document.getElementById('root');
  const text = document.body.textContent;
  return {
    marker: window.${MARKER} ?? null,
    href: location.href,
    frame: !!document.querySelector('.app-shell'),
    contentText: (document.querySelector('main.content')?.textContent ?? '').length,
    showsMarkup: text.includes('<img src=x'),
    injected: document.querySelectorAll('img[src="x"], script:not([src]), [onerror], iframe, object, embed').length,
    scriptLinks: [...document.querySelectorAll('[href], [src], [action], [formaction]')]
      .map((e) => e.getAttribute('href') ?? e.getAttribute('src') ?? e.getAttribute('action') ?? e.getAttribute('formaction'))
      .filter((v) => /^\\s*javascript:/i.test(v)),
    errors: window.__hostileErrors ?? [],
    // What sticks out past the content area's right edge (where it starts:
    // its parent fits), named with its parent and grandparent.
    overflow: (() => {
      const main = document.querySelector('main.content');
      if (!main) return [];
      const edge = main.getBoundingClientRect().right + 1;
      const name = (e) => e && (e.getAttribute('class') || e.tagName);
      return [...main.querySelectorAll('*')]
        .filter((e) => e.getClientRects().length > 0 && e.getBoundingClientRect().right > edge)
        .filter((e) => e.parentElement.getBoundingClientRect().right <= edge)
        .map((e) => [e, e.parentElement, e.parentElement.parentElement].map(name).join(' < ') + ' ' + Math.round(e.getBoundingClientRect().width));
    })(),
  };`;

// Records what the page throws from now on (a view that crashes says why).
const WATCH_ERRORS = `
  window.__hostileErrors = [];
  window.addEventListener('error', (e) => window.__hostileErrors.push(String(e.message)));
  window.addEventListener('unhandledrejection', (e) => window.__hostileErrors.push('rejection: ' + String(e.reason?.message ?? e.reason)));`;

const clickNav = (driver, label) =>
  driver.executeScript(
    `const item = [...document.querySelectorAll('.sidebar-nav-item')]
       .find((e) => e.querySelector('.sidebar-nav-label')?.firstChild?.textContent.trim() === arguments[0]);
     if (!item) return false;
     item.click();
     return true;`,
    label,
  );

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

describe('hostile service data', () => {
  let app;
  const visited = [];

  /** The page after a step: nothing ran, it stayed, it answers; `shows`: the hostile text is on screen. */
  async function expectSafe(step, { shows = true, settle = 1500 } = {}) {
    const { driver } = app;
    let state;
    // Texts arrive after the view's requests; wait for them, then let the rest settle.
    const deadline = Date.now() + 10000;
    do {
      state = await driver.executeScript(PAGE_STATE);
      if (!shows || state.showsMarkup) break;
      await sleep(200);
    } while (Date.now() < deadline);
    await sleep(settle);
    state = await driver.executeScript(PAGE_STATE);
    if (SHOTS) {
      await mkdir(SHOTS, { recursive: true });
      await writeFile(join(SHOTS, `${visited.length}-${step.replace(/\W+/g, '-')}.png`), await driver.takeScreenshot(), 'base64');
    }
    visited.push(step);
    const context = `${step}: ${JSON.stringify({ ...state, scriptLinks: state.scriptLinks.length })}`;
    assert.equal(state.marker, null, context);
    assert.equal(state.href, 'velto://app/index.html', context);
    assert.equal(await driver.getCurrentUrl(), 'velto://app/index.html', context);
    assert.equal(state.frame, true, `the frame is gone: ${context}`);
    assert.ok(state.contentText > 0, `the view is blank: ${context}`);
    assert.equal(state.injected, 0, context);
    assert.deepEqual(state.scriptLinks, [], context);
    assert.deepEqual(state.overflow, [], `sticks out of the content area: ${step}`);
    if (shows) assert.ok(state.showsMarkup, `the hostile text does not show as text: ${context}`);
    assert.deepEqual(await invoke(driver, 'has_session'), { ok: true, value: true }, context);
    return state;
  }

  before(async () => {
    await resetService();
    // Hostile texts in the records themselves, for the screens that show records as they are.
    await call('POST', '/__test/mail/receive', {
      address: ADDRESS,
      from: 'saldirgan@velto.example',
      subject: HOSTILE,
      body: `${HOSTILE}\n${'ş'.repeat(100000)}`,
      attachments: [{ filename: `${IMG}.pdf`, size: 10 }, { filename: '\u202Efdp.exe', size: 20 }],
    });
    await pushNotification(ADDRESS, { title: HOSTILE, body: HOSTILE });
    await call('POST', '/__test/password-resets', { address: ADDRESS, deviceName: HOSTILE, ip: '10.0.0.1' });
    await call('POST', '/__test/velto-os/crash-reports', { address: ADDRESS, title: HOSTILE, deviceName: HOSTILE, log: HOSTILE });

    app = await startApp();
    await signIn(app.driver, { identifier: ADDRESS, password: DIRECT.password });
    await waitForScreen(app.driver, 'frame');
    // The approval device sees the dashboard's cards too.
    const devices = await invoke(app.driver, 'api_get', { path: '/devices' });
    const current = devices.value.find((d) => d.isCurrentDevice);
    const made = await invoke(app.driver, 'api_patch', { path: `/devices/${current.id}/approval-device`, body: { enabled: true } });
    assert.equal(made.ok, true, JSON.stringify(made));

    await call('POST', '/__test/hostile', { address: ADDRESS });
    // A fresh page meets only hostile answers from its first request on.
    await app.driver.navigate().refresh();
    await waitForScreen(app.driver, 'frame');
    await app.driver.executeScript(WATCH_ERRORS);
  });

  after(async () => {
    await call('DELETE', '/__test/hostile', { address: ADDRESS }).catch(() => {});
    await app?.quit();
  });

  test('every section shows the hostile texts as text and keeps running', async () => {
    const sections = await app.driver.executeScript(
      `return [...document.querySelectorAll('.sidebar-nav-item .sidebar-nav-label')].map((l) => l.firstChild.textContent.trim())`,
    );
    assert.ok(sections.length >= 6, JSON.stringify(sections));
    // Sections whose screens show no service text of their own.
    const quiet = new Set(['Güvenlik', 'Ayarlar']);
    for (const section of sections) {
      assert.equal(await clickNav(app.driver, section), true, section);
      await expectSafe(section, { shows: !quiet.has(section) });
    }
  });

  test('a hostile mail opens with its body and attachment names as text', async () => {
    const { driver } = app;
    await clickNav(driver, 'Velto Mail');
    await driver.wait(() => driver.executeScript('return document.querySelectorAll(".mail-list-item").length > 1'), 10000,
      'the mail list did not show');
    const count = await driver.executeScript('return document.querySelectorAll(".mail-list-item").length');
    // The first items: texts, then values of the wrong type, then 100,000-character texts.
    for (let i = 0; i < Math.min(count, 4); i++) {
      await driver.executeScript('document.querySelectorAll(".mail-list-item")[arguments[0]].click()', i);
      await expectSafe(`mail ${i}`, { settle: 800 });
    }
    await driver.executeScript(`[...document.querySelectorAll('button')].find((b) => b.textContent.includes('Engellenenler'))?.click()`);
    await expectSafe('blocked senders');
  });

  test('hostile notifications pushed live, and live frames of the wrong shape, change nothing', async () => {
    const { driver } = app;
    await clickNav(driver, 'Bildirimler');
    await waitForLiveSocket(ADDRESS);
    await pushNotification(ADDRESS, { title: HOSTILE, body: `${HOSTILE}${'ğ'.repeat(100000)}` });
    const odd = [
      { type: 'notification', notification: { id: { html: IMG }, title: 123, body: null, created_at: [IMG], category: {} } },
      { type: 'notification', notification: { id: 'x', title: { toString: IMG }, body: [1, 2], created_at: 'dün' } },
      { type: 'sync', notifications: [null, 7, IMG, { id: null }] },
      { type: 'state', unread_count: IMG, read_ids: IMG },
      { type: 'signal', topic: { IMG } },
      { type: IMG },
    ];
    for (const frame of odd) await sendRawFrame(ADDRESS, JSON.stringify(frame));
    await sendRawFrame(ADDRESS, '['.repeat(100000) + ']'.repeat(100000));
    await expectSafe('live notifications');
    await clickNav(driver, 'Panel');
    await expectSafe('dashboard after the live frames');
  });

  test('hostile legal texts show as text in the document overlay', async () => {
    const { driver } = app;
    await clickNav(driver, 'Ayarlar');
    for (const label of ['KVKK Metni', 'Aydınlatma Metni']) {
      const opened = await driver.executeScript(
        `const b = [...document.querySelectorAll('button')].find((e) => e.textContent.trim() === arguments[0]);
         if (b) b.click();
         return !!b;`,
        label,
      );
      assert.equal(opened, true, label);
      await expectSafe(`document ${label}`);
      await driver.executeScript(`document.querySelector('.document-overlay')?.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }))`);
    }
  });

  test('the page threw nothing on the way', async () => {
    const errors = await app.driver.executeScript('return window.__hostileErrors');
    assert.deepEqual(errors, [], `after ${visited.join(', ')}`);
  });
});
