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
    // A view that failed to render shows an error card in its place.
    failedViews: [...document.querySelectorAll('[role=alert]')].filter((e) => e.textContent.includes('Bu bölüm gösterilemedi.')).length,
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

/** Clicks the first button inside `scope` whose text is `text`; false when there is none. */
const clickButton = (driver, text, scope = 'body') =>
  driver.executeScript(
    `const b = [...document.querySelectorAll(arguments[1] + ' button')].find((e) => e.textContent.trim() === arguments[0]);
     if (b) b.click();
     return !!b;`,
    text,
    scope,
  );

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** The program signed in as the account's approval device, which sees the dashboard's cards too. */
async function startAsApprovalDevice() {
  const app = await startApp();
  await signIn(app.driver, { identifier: ADDRESS, password: DIRECT.password });
  await waitForScreen(app.driver, 'frame');
  const devices = await invoke(app.driver, 'api_get', { path: '/devices' });
  const current = devices.value.find((d) => d.isCurrentDevice);
  const made = await invoke(app.driver, 'api_patch', {
    path: `/devices/${current.id}/approval-device`,
    body: { enabled: true },
  });
  assert.equal(made.ok, true, JSON.stringify(made));
  return app;
}

/** A fresh page, which records what it throws from then on. */
async function reloadWatchingErrors(driver) {
  await driver.navigate().refresh();
  await waitForScreen(driver, 'frame');
  await driver.executeScript(WATCH_ERRORS);
}

async function endHostile(app) {
  await call('DELETE', '/__test/hostile', { address: ADDRESS }).catch(() => {});
  await app?.quit();
}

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
      await writeFile(
        join(SHOTS, `${visited.length}-${step.replace(/\W+/g, '-')}.png`),
        await driver.takeScreenshot(),
        'base64',
      );
    }
    visited.push(step);
    const context = `${step}: ${JSON.stringify({ ...state, scriptLinks: state.scriptLinks.length })}`;
    assert.equal(state.marker, null, context);
    assert.equal(state.href, 'velto://app/index.html', context);
    assert.equal(await driver.getCurrentUrl(), 'velto://app/index.html', context);
    assert.equal(state.frame, true, `the frame is gone: ${context}`);
    assert.ok(state.contentText > 0, `the view is blank: ${context}`);
    assert.equal(state.failedViews, 0, `a view failed to render: ${context}`);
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
      attachments: [
        { filename: `${IMG}.pdf`, size: 10 },
        { filename: '\u202Efdp.exe', size: 20 },
      ],
    });
    await pushNotification(ADDRESS, { title: HOSTILE, body: HOSTILE });
    await call('POST', '/__test/password-resets', { address: ADDRESS, deviceName: HOSTILE, ip: '10.0.0.1' });
    await call('POST', '/__test/velto-os/crash-reports', {
      address: ADDRESS,
      title: HOSTILE,
      deviceName: HOSTILE,
      log: HOSTILE,
    });

    app = await startAsApprovalDevice();
    await call('POST', '/__test/hostile', { address: ADDRESS });
    // A fresh page meets only hostile answers from its first request on.
    await reloadWatchingErrors(app.driver);
  });

  after(() => endHostile(app));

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
    await driver.wait(
      () => driver.executeScript('return document.querySelectorAll(".mail-list-item").length > 1'),
      10000,
      'the mail list did not show',
    );
    const count = await driver.executeScript('return document.querySelectorAll(".mail-list-item").length');
    // The first items: texts, then values of the wrong type, then 100,000-character texts.
    for (let i = 0; i < Math.min(count, 4); i++) {
      await driver.executeScript('document.querySelectorAll(".mail-list-item")[arguments[0]].click()', i);
      await expectSafe(`mail ${i}`, { settle: 800 });
    }
    await driver.executeScript(
      `[...document.querySelectorAll('button')].find((b) => b.textContent.includes('Engellenenler'))?.click()`,
    );
    await expectSafe('blocked senders');
  });

  test('hostile notifications pushed live, and live frames of the wrong shape, change nothing', async () => {
    const { driver } = app;
    await clickNav(driver, 'Bildirimler');
    await waitForLiveSocket(ADDRESS);
    await pushNotification(ADDRESS, { title: HOSTILE, body: `${HOSTILE}${'ğ'.repeat(100000)}` });
    const odd = [
      {
        type: 'notification',
        notification: { id: { html: IMG }, title: 123, body: null, created_at: [IMG], category: {} },
      },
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
      assert.equal(await clickButton(driver, label), true, label);
      await expectSafe(`document ${label}`);
      await driver.executeScript(
        `document.querySelector('.document-overlay')?.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }))`,
      );
    }
  });

  test('the page threw nothing on the way', async () => {
    const errors = await app.driver.executeScript('return window.__hostileErrors');
    assert.deepEqual(errors, [], `after ${visited.join(', ')}`);
  });
});

// Single answers of a shape no record of the service takes (the hostile mode's
// set answers), and a view whose render throws: each stays inside its view.
describe('service answers of the wrong shape', () => {
  let app;
  let report;
  const answer = (method, path, value) =>
    call('POST', '/__test/hostile/answer', { address: ADDRESS, method, path, answer: value });

  const FRAME_STATE = `
    const main = document.querySelector('main.content');
    return {
      frame: !!document.querySelector('.app-shell'),
      sections: document.querySelectorAll('.sidebar-nav-item').length,
      active: document.querySelector('.sidebar-nav-item.active .sidebar-nav-label')?.firstChild?.textContent.trim() ?? null,
      ribbon: !!document.querySelector('.app-shell .ribbon'),
      content: main?.textContent ?? '',
      errorCards: main ? [...main.querySelectorAll('[role=alert]')].filter((e) => e.textContent.includes('Bu bölüm gösterilemedi.')).length : -1,
    };`;

  const frameState = () => app.driver.executeScript(FRAME_STATE);

  /** Waits until the content area holds every text (and no error card unless `broken`); returns the frame's state. */
  async function waitForView(step, texts, { broken = false } = {}) {
    /** @type {any} */ let state;
    await app.driver
      .wait(async () => {
        state = await frameState();
        return texts.every((t) => state.content.includes(t)) && state.errorCards > 0 === broken;
      }, 15000)
      .catch(() => assert.fail(`${step}: ${JSON.stringify(state)}`));
    assert.equal(state.frame, true, `${step}: the frame is gone`);
    assert.ok(state.sections >= 6, `${step}: ${JSON.stringify(state)}`);
    return state;
  }

  const clickInContent = (text) => clickButton(app.driver, text, 'main.content');

  before(async () => {
    await resetService();
    report = await call('POST', '/__test/velto-os/crash-reports', {
      address: ADDRESS,
      title: 'Bozuk günlük',
      log: 'günlük',
    });
    app = await startAsApprovalDevice();
    await reloadWatchingErrors(app.driver);
  });

  after(() => endHostile(app));

  test('a view that throws while it renders shows the error card; the frame and the other views go on', async () => {
    const { driver } = app;
    assert.equal(await clickNav(driver, 'Velto Agent'), true);
    await waitForView('agent', ['Velto Store', ' MB']);
    const { ribbon } = await frameState();
    // The store writes each size with toFixed: broken, its render throws.
    await driver.executeScript(
      `window.__toFixed = Number.prototype.toFixed;
       Number.prototype.toFixed = function () { throw new TypeError('toFixed bozuk'); };`,
    );
    try {
      await clickNav(driver, 'Panel');
      await clickNav(driver, 'Velto Agent');
      let state = await waitForView('agent broken', ['Bu bölüm gösterilemedi.', 'Tekrar Dene'], { broken: true });
      assert.equal(state.active, 'Velto Agent');
      assert.equal(state.ribbon, ribbon, 'the strip stays as it was');

      assert.equal(await clickNav(driver, 'Cihazlar'), true);
      await waitForView('devices beside a broken view', ['Cihazlar', 'Son görülme']);
      await clickNav(driver, 'Velto Agent');
      await waitForView('agent broken again', ['Bu bölüm gösterilemedi.'], { broken: true });
      // Still broken: the retry shows the card again.
      assert.equal(await clickInContent('Tekrar Dene'), true);
      state = await waitForView('retry while broken', ['Bu bölüm gösterilemedi.'], { broken: true });
    } finally {
      await driver.executeScript('Number.prototype.toFixed = window.__toFixed;');
    }
    assert.equal(await clickInContent('Tekrar Dene'), true);
    await waitForView('agent after the retry', ['Velto Store', ' MB']);
    assert.equal(await driver.executeScript('return document.querySelectorAll(".store-card").length > 0'), true);
  });

  test('an odd status, catalogue, token, crash log and board password leave the frame and their views standing', async () => {
    const { driver } = app;
    const status = await invoke(driver, 'api_get', { path: '/velto-os/status' });
    assert.ok(status.value.devices.length > 0, JSON.stringify(status));
    await answer('GET', '/velto-os/status', {});
    await answer('GET', '/store/apps', {});
    await clickNav(driver, 'Panel');
    await clickNav(driver, 'Velto Agent');
    await waitForView('agent with an empty status and catalogue', [
      'Kayıtlı cihaz yok.',
      'Katalogda uygulama yok.',
      'Henüz bir etkinlik yok.',
    ]);

    const osDevice = status.value.devices.find((d) => !d.agentPaired) ?? status.value.devices[0];
    await answer('GET', '/velto-os/status', { devices: [{ ...osDevice, agentPaired: false }], recentActivity: [] });
    await answer('POST', '/velto-os/agent-token', { token: {} });
    assert.equal(await clickInContent('Yenile'), true);
    await waitForView('agent with one device', ['Jeton Oluştur']);
    assert.equal(await clickInContent('Jeton Oluştur'), true);
    await waitForView('agent after a token of the wrong type', ['Jeton oluşturulamadı.']);
    assert.equal(await driver.executeScript('return document.querySelector(".token-reveal")'), null);

    await answer('GET', `/velto-os/crash-reports/${report.id}`, { log: {} });
    await answer('GET', '/velto-os/education/boards', [
      {
        id: 1,
        sinif: '9-A',
        kurumKodu: '34001',
        locked: true,
        deviceName: 'Tahta 1',
        lastSeenAt: '2025-03-01T09:30:00Z',
        password: { gizli: 'x' },
      },
    ]);
    await clickNav(driver, 'Cihazlar');
    await waitForView('devices with an odd board password', ['Education Tahtaları', 'Tahta 1', 'Bozuk günlük']);
    assert.equal(await clickInContent('Göster'), true);
    await waitForView('board password revealed', ['Education parolası: —']);
    assert.equal(await clickInContent('Günlüğü göster'), true);
    await driver.wait(
      () => driver.executeScript('return document.querySelector("pre.device-log") !== null'),
      15000,
      'the log did not open',
    );
    assert.equal(await driver.executeScript('return document.querySelector("pre.device-log").textContent'), '');
    await waitForView('devices with an odd crash log', ['Gizle']);

    assert.deepEqual(await app.driver.executeScript('return window.__hostileErrors'), []);
  });

  test('service lists skip items that are not records with an id: no row, no button, not counted', async () => {
    const { driver } = app;
    // Values, lists, and records without a usable id.
    const ODD = [null, 7, IMG, true, [], {}, { id: null }, { id: {} }, { id: '' }];
    const sentAt = '2025-03-01T09:30:00Z';
    await answer('GET', '/mail/inbox', [
      ...ODD,
      { id: 'tek-1', from: 'tek@velto.example', subject: 'Tek gelen', sentAt, readAt: null, isFavorite: false },
    ]);
    await answer('GET', '/mail/sent', [
      ...ODD,
      { id: 'tek-2', to: 'alici@velto.example', subject: 'Tek giden', sentAt },
    ]);
    await answer('GET', '/mail/blocked', [...ODD, { id: 5, eveltoAddress: 'engelli@velto.example' }]);
    await answer('GET', '/auth/password-reset/pending', [
      ...ODD,
      { id: 'r1', requestingDeviceName: 'Tek cihaz', requestingIp: '10.0.0.9', createdAt: sentAt },
    ]);
    await answer('GET', '/auth/login/approval/pending', ODD);
    const realDevices = (await invoke(driver, 'api_get', { path: '/devices' })).value;
    await answer('GET', '/devices', [...ODD, ...realDevices]);
    await answer('GET', '/velto-os/crash-reports', [
      ...ODD,
      { id: report.id, title: 'Tek rapor', kind: 'panic', deviceName: 'Ev', version: '1.0', createdAt: sentAt },
    ]);
    await answer('GET', '/velto-os/education/boards', [
      ...ODD,
      {
        id: 9,
        sinif: '10-C',
        kurumKodu: '34002',
        locked: false,
        deviceName: 'Tek tahta',
        lastSeenAt: sentAt,
        password: null,
      },
    ]);
    const status = (await invoke(driver, 'api_get', { path: '/velto-os/status' })).value;
    await answer('GET', '/velto-os/status', {
      devices: [...ODD, status.devices[0]],
      recentActivity: [
        ...ODD,
        {
          ...(status.recentActivity[0] ?? {}),
          id: 77,
          packageName: 'tek-paket',
          deviceName: 'Ev',
          status: 'QUEUED',
          requestedAt: sentAt,
        },
      ],
    });
    const count = (selector) => driver.executeScript('return document.querySelectorAll(arguments[0]).length', selector);

    await clickNav(driver, 'Panel');
    assert.equal(await clickNav(driver, 'Velto Mail'), true);
    await waitForView('inbox with odd items', ['Tek gelen']);
    assert.equal(await count('.mail-list-item'), 1);
    assert.equal(
      await driver.executeScript(
        `const t = [...document.querySelectorAll('.mail-folder-tab')].find((e) => e.textContent.startsWith('Gönderilenler')); t?.click(); return !!t;`,
      ),
      true,
    );
    await waitForView('sent with odd items', ['Tek giden']);
    assert.equal(await count('.mail-list-item'), 1);
    assert.equal(await clickInContent('Engellenenler'), true);
    await driver.wait(
      () =>
        driver.executeScript(
          `return document.querySelector('[role=dialog]')?.textContent.includes('engelli@velto.example') ?? false`,
        ),
      15000,
      'the blocked senders did not show',
    );
    assert.equal(await count('[role=dialog] .linked-row'), 1);
    assert.equal(await count('[role=dialog] button'), 2, 'one "Engeli Kaldır" and "Kapat"');
    await clickButton(driver, 'Kapat', '[role=dialog]');

    assert.equal(await clickNav(driver, 'Cihazlar'), true);
    await waitForView('devices with odd pending requests', ['Bekleyen Onaylar', 'Tek cihaz', 'Tek rapor', 'Tek tahta']);
    assert.equal(await count('.device-approvals-card .device-row'), 1);
    assert.equal(await count('.device-approvals-card button'), 2);
    // One pending request, one crash report, one board and the real devices: nothing else makes a row.
    assert.equal(await count('main.content .device-row'), 3 + realDevices.length);

    assert.equal(await clickNav(driver, 'Velto Agent'), true);
    await waitForView('agent with odd devices and activity', ['tek-paket']);
    assert.equal(await count('.agent-device-row'), 1);
    assert.equal(await count('.activity-table tbody tr'), 1);

    assert.equal(await clickNav(driver, 'Panel'), true);
    const approvalsTile = () =>
      driver.executeScript(
        `return [...document.querySelectorAll('.info-tile')].find((t) => t.querySelector('.info-tile-label')?.textContent === 'Bekleyen onay')?.querySelector('.info-tile-value')?.textContent ?? null`,
      );
    await driver.wait(async () => (await approvalsTile()) !== null, 15000, 'no pending-approvals tile');
    await driver.sleep(500);
    assert.equal(await approvalsTile(), '1', 'the dashboard counts the one real request');
    assert.deepEqual(await app.driver.executeScript('return window.__hostileErrors'), []);
  });
});
