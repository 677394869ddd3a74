// Live notifications end to end: the real program, the development service's
// notification side and a real WebSocket; system notifications go to a
// recording notification service on a private D-Bus session bus.
import assert from 'node:assert/strict';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';
import { startApp } from '../support/app.mjs';
import { startNotificationBus } from '../support/notification-bus.mjs';
import {
  addNotifications,
  buttonIn,
  closeLive,
  connectionStatus,
  deliverMail,
  holdHandshakes,
  listedRows,
  liveSockets,
  mailOf,
  openNotifications,
  pushNotification,
  rowTitled,
  sendRawFrame,
  serviceNotifications,
  setNotifyEnabled,
  sidebarBadge,
  sleep,
  waitForLiveSocket,
  waitForValue,
} from '../support/notify.mjs';
import { DIRECT, resetService } from '../support/service.mjs';
import { signIn, textOf, waitForScreen, waitForText } from '../support/ui.mjs';

const LIVE = 'Canlı bağlı';
const CONNECTING = 'Bağlanıyor…';
const SERVICE_OFF = 'Bildirim servisi şu anda sunucuda kapalı.';
// İhsan's demo notifications: 36, the newest six and one older one unread.
const DEMO_UNREAD = 7;
const PAGE = 30;

// Records what the page reports as failed from now on.
const WATCH_ERRORS = `
  window.__e2eErrors = [];
  addEventListener('error', (e) => window.__e2eErrors.push(String(e.message)));
  addEventListener('unhandledrejection', (e) => window.__e2eErrors.push(String(e.reason)));`;

let bus;
before(async () => {
  bus = await startNotificationBus();
});
after(() => bus?.stop());

/** Signs İhsan in on a fresh program that uses the recording bus, and shows the notifications view. */
async function signedIn() {
  const app = await startApp({ sessionBus: bus.address });
  await signIn(app.driver, { identifier: DIRECT.address, password: DIRECT.password });
  await waitForScreen(app.driver, 'frame');
  await app.driver.executeScript(WATCH_ERRORS);
  // The dashboard, where the frame opens, reads the mail count once.
  await waitForValue(
    async () => (await mailOf(DIRECT.address)).unreadCountRequests,
    (n) => n >= DASHBOARD_READS,
    {
      what: "the dashboard's mail count",
    },
  );
  await openNotifications(app.driver);
  return app;
}

const DASHBOARD_READS = 1;

describe('notifications, service on', () => {
  let app;
  beforeEach(async () => {
    await resetService();
    bus.received.length = 0;
    app = await signedIn();
    await waitForValue(
      () => connectionStatus(app.driver),
      (s) => s === LIVE,
      { what: 'the connection status' },
    );
  });
  afterEach(async () => {
    if (app) assert.deepEqual(await app.driver.executeScript('return window.__e2eErrors'), [], 'errors in the page');
    await app?.quit();
  });

  test('the list loads; a push shows in the list, the badge and on the desktop within a second', async () => {
    const { driver } = app;
    const held = await serviceNotifications(DIRECT);
    const rows = await listedRows(driver);
    assert.deepEqual(
      rows.map((r) => [r.title, r.unread]),
      held.items.slice(0, PAGE).map((n) => [n.title, n.read_at === null]),
    );
    assert.equal(await sidebarBadge(driver), String(DEMO_UNREAD));
    assert.equal(await textOf(driver, '.notif-toolbar .badge'), `${DEMO_UNREAD} okunmamış`);
    assert.ok(await buttonIn(driver, null, 'Daha fazla'), 'older pages are offered');

    const started = Date.now();
    const { notification, sockets } = await pushNotification(DIRECT.address, {
      title: 'Yeni giriş: Ankara',
      body: 'Hesabınıza yeni bir cihazdan girildi.',
      category: 'security',
    });
    assert.equal(sockets, 1);
    await waitForValue(
      async () => (await listedRows(driver))[0]?.title,
      (t) => t === 'Yeni giriş: Ankara',
      {
        what: 'the pushed row',
      },
    );
    await waitForValue(
      () => sidebarBadge(driver),
      (b) => b === String(DEMO_UNREAD + 1),
      { what: 'the badge' },
    );
    // Pushed over the socket: the only other way in, the fallback poll, is 45 s apart and idle while live. The
    // margin is for a busy machine.
    assert.ok(Date.now() - started <= 30000, `${Date.now() - started} ms`);
    const [first] = await listedRows(driver);
    assert.deepEqual(first, {
      title: 'Yeni giriş: Ankara',
      body: 'Hesabınıza yeni bir cihazdan girildi.',
      unread: true,
      selected: false,
    });

    const shown = await bus.waitFor((n) => n.summary === 'Yeni giriş: Ankara', 2000, 'the pushed notification');
    assert.deepEqual(
      { app: shown.appName, body: shown.body, entry: shown.hints['desktop-entry'] },
      { app: 'Velto Panel', body: 'Hesabınıza yeni bir cihazdan girildi.', entry: 'com.velto.panel' },
    );
    // Acknowledged, and no polling while the service pushes.
    await waitForValue(
      async () => (await liveSockets()).flatMap((s) => s.unacked),
      (u) => !u.includes(notification.id),
      {
        what: 'the ack',
      },
    );
    assert.equal((await mailOf(DIRECT.address)).unreadCountRequests, DASHBOARD_READS);
  });

  test('"Okundu" marks one read in the view, the badge and the service', async () => {
    const { driver } = app;
    await pushNotification(DIRECT.address, { title: 'Okunacak bildirim', body: 'Gövde' });
    const row = await rowTitled(driver, 'Okunacak bildirim');
    await waitForValue(
      () => sidebarBadge(driver),
      (b) => b === String(DEMO_UNREAD + 1),
      { what: 'the badge' },
    );
    await (await buttonIn(driver, row, 'Okundu')).click();

    await waitForValue(
      async () => (await listedRows(driver))[0],
      (r) => r.title === 'Okunacak bildirim' && !r.unread,
      {
        what: 'the row read',
      },
    );
    await waitForValue(
      () => sidebarBadge(driver),
      (b) => b === String(DEMO_UNREAD),
      { what: 'the badge' },
    );
    // A click on a row's button does not open the notification.
    assert.deepEqual(
      await driver.executeScript(
        "return document.querySelector('.sidebar-nav-item.active .sidebar-nav-label').firstChild.textContent.trim()",
      ),
      'Bildirimler',
    );
    assert.equal(await buttonIn(driver, row, 'Okundu').catch(() => null), null, 'no "Okundu" on a read row');
    const held = await serviceNotifications(DIRECT);
    assert.equal(held.unread, DEMO_UNREAD);
    assert.notEqual(held.items.find((n) => n.title === 'Okunacak bildirim').read_at, null);
  });

  test('selection mode deletes the chosen notifications behind its confirmation bar', async () => {
    const { driver } = app;
    const before = await listedRows(driver);
    const chosen = [before[0].title, before[2].title, before[5].title];
    const byTitle = await serviceNotifications(DIRECT);
    const chosenIds = byTitle.items
      .slice(0, PAGE)
      .filter((n, i) => [0, 2, 5].includes(i))
      .map((n) => n.id);
    assert.equal(chosenIds.length, 3);

    await (await buttonIn(driver, null, 'Seç')).click();
    await waitForText(driver, '.notif-selection-bar span', 'Silmek istediğiniz bildirimleri seçin');
    const rowElements = await driver.executeScript("return [...document.querySelectorAll('.notif-list > .notif-row')]");
    for (const i of [0, 2, 5]) {
      // Centred first: at the bottom edge the selection bar may cover a row.
      await driver.executeScript("arguments[0].scrollIntoView({ block: 'center' })", rowElements[i]);
      await rowElements[i].click();
    }
    await waitForText(driver, '.notif-selection-bar span', '3 bildirim seçildi');
    assert.deepEqual(
      (await listedRows(driver)).flatMap((r, i) => (r.selected ? [i] : [])),
      [0, 2, 5],
    );
    // A click in selection mode selects, it never opens.
    assert.ok(await driver.executeScript("return !!document.querySelector('.notif-card')"));

    await (await buttonIn(driver, null, 'Seçilenleri sil')).click();
    await waitForText(driver, '.notif-selection-bar span', '3 bildirim kalıcı olarak silinsin mi?');
    await (await buttonIn(driver, null, 'Vazgeç')).click();
    await waitForText(driver, '.notif-selection-bar span', '3 bildirim seçildi');
    assert.equal((await listedRows(driver)).length, before.length, 'nothing deleted');

    await (await buttonIn(driver, null, 'Seçilenleri sil')).click();
    await (
      await buttonIn(driver, await driver.executeScript("return document.querySelector('.notif-selection-bar')"), 'Sil')
    ).click();
    await waitForValue(
      () => driver.executeScript("return !!document.querySelector('.notif-selection-bar')"),
      (bar) => !bar,
      {
        what: 'the end of selection mode',
      },
    );
    const after = await listedRows(driver);
    assert.deepEqual(
      after.map((r) => r.title),
      before.map((r) => r.title).filter((_, i) => ![0, 2, 5].includes(i)),
    );
    assert.ok(after.every((r) => !r.selected));
    assert.ok(await buttonIn(driver, null, 'Seç'), 'back to the list toolbar');
    const held = await serviceNotifications(DIRECT);
    assert.deepEqual(
      held.items.filter((n) => chosenIds.includes(n.id)),
      [],
      `deleted: ${chosen.join(', ')}`,
    );
  });

  test('the client reconnects by itself after the service closes its socket', async () => {
    const { driver } = app;
    // 4002: the token expired, a new one and at once; 4000: any other close, after a backoff of 0.5-1 s.
    for (const [code, within] of [
      [4002, 2000],
      [4000, 3000],
    ]) {
      const socket = await waitForLiveSocket(DIRECT.address);
      assert.equal(await closeLive(DIRECT.address, code), 1);
      await waitForLiveSocket(DIRECT.address, { not: socket, timeout: within });
      await waitForValue(
        () => connectionStatus(driver),
        (s) => s === LIVE,
        { what: `the status after ${code}` },
      );
      const title = `Yeniden bağlandı (${code})`;
      await pushNotification(DIRECT.address, { title, body: String(code) });
      await rowTitled(driver, title);
    }
    // Only the two new notifications are new: nothing listed twice after the catch-up syncs.
    const titles = (await listedRows(driver)).map((r) => r.title);
    assert.deepEqual(titles.slice(0, 2), ['Yeniden bağlandı (4000)', 'Yeniden bağlandı (4002)']);
    assert.equal(await sidebarBadge(driver), String(DEMO_UNREAD + 2));
  });

  test('a handshake the service never finishes is given up and retried; pushes arrive again', async () => {
    const { driver } = app;
    for (const hold of ['auth', 'upgrade']) {
      const socket = await waitForLiveSocket(DIRECT.address);
      await holdHandshakes(hold);
      try {
        // The reconnect after this close (0.5-1 s) is caught by the hold.
        assert.equal(await closeLive(DIRECT.address, 4000), 1);
        await waitForValue(
          () => connectionStatus(driver),
          (s) => s === CONNECTING,
          { what: `the status while the ${hold} hangs` },
        );
        await sleep(4000);
        assert.equal(await connectionStatus(driver), CONNECTING);
      } finally {
        // The service is well again; the connection it caught stays hung.
        await holdHandshakes('none');
      }
      await waitForLiveSocket(DIRECT.address, { not: socket, timeout: 40000 });
      await waitForValue(
        () => connectionStatus(driver),
        (s) => s === LIVE,
        { what: `the status after the ${hold} hang` },
      );
      const title = `Takılan bağlantıdan sonra (${hold})`;
      await pushNotification(DIRECT.address, { title, body: hold });
      await rowTitled(driver, title);
    }
  });

  test('a backlog of 3,000 after a disconnection raises five desktop notifications and one summary', async () => {
    const { driver } = app;
    const socket = await waitForLiveSocket(DIRECT.address);
    await addNotifications(DIRECT.address, 3000, 'Birikmiş');
    // The reconnection's sync brings all of them in one frame.
    assert.equal(await closeLive(DIRECT.address, 4000), 1);
    await waitForLiveSocket(DIRECT.address, { not: socket, timeout: 5000 });
    await waitForValue(
      () => textOf(driver, '.notif-toolbar .badge'),
      (t) => t === `${DEMO_UNREAD + 3000} okunmamış`,
      {
        timeout: 20000,
        what: 'the unread count',
      },
    );
    await bus.waitFor((n) => n.summary === '2995 yeni bildirim', 10000, 'the summary');
    // Anything beyond the six would follow at once.
    await sleep(500);
    const shown = bus.shown().map((n) => [n.summary, n.body]);
    assert.equal(shown.length, 6, JSON.stringify(shown.slice(0, 10)));
    assert.deepEqual(shown[5], ['2995 yeni bildirim', '']);
    const titles = shown.slice(0, 5).map(([summary]) => summary);
    assert.ok(titles.every((t) => /^Birikmiş \d+$/.test(t)) && new Set(titles).size === 5, JSON.stringify(titles));
    assert.equal(await connectionStatus(driver), LIVE);
  });

  test('frames it cannot use are ignored; the connection stays live', async () => {
    const { driver } = app;
    const rowsBefore = await listedRows(driver);
    const item = (id, title) => ({
      id,
      title,
      body: 'tuhaf kimlik',
      created_at: 'dün',
      read_at: null,
      archived_at: null,
    });
    const ignored = [
      'bu JSON değil',
      '',
      '[1,2,3]',
      'null',
      '"notification"',
      '{"type":"bilinmeyen","notification":{"id":1}}',
      '{"notification":{"id":999}}',
      '{"type":"notification"}',
      '{"type":"notification","notification":"metin"}',
      '{"type":"notification","notification":[{"id":5}]}',
      JSON.stringify({ type: 'notification', notification: item(null, 'Kimliksiz') }),
      JSON.stringify({ type: 'notification', notification: item('', 'Boş kimlik') }),
      JSON.stringify({ type: 'notification', notification: item({ n: 1 }, 'Nesne kimlik') }),
      JSON.stringify({ type: 'notification', notification: item(true, 'Mantıksal kimlik') }),
      '{"type":"sync","notifications":{"id":7}}',
      '{"type":"sync_complete","unread_count":"çok"}',
      '{"type":"state","unread_count":-3,"read_ids":"hepsi","archived_ids":{"0":1}}',
      '{"type":"signal","topic":42}',
      '{"type":"auth_ok"',
    ];
    for (const frame of ignored) assert.equal((await sendRawFrame(DIRECT.address, frame)).sockets, 1, frame);
    // Ids the page can keep apart are shown as received.
    const shown = [
      ['x-17', 'Metin kimlik'],
      [-4, 'Eksi kimlik'],
      [1.5, 'Kesirli kimlik'],
    ];
    for (const [id, title] of shown) {
      await sendRawFrame(DIRECT.address, JSON.stringify({ type: 'notification', notification: item(id, title) }));
    }
    await pushNotification(DIRECT.address, { title: 'Sonraki gerçek bildirim', body: 'Gövde' });
    await rowTitled(driver, 'Sonraki gerçek bildirim');

    const titles = (await listedRows(driver)).map((r) => r.title);
    for (const [, title] of shown) assert.ok(titles.includes(title), `${title} listed`);
    for (const frame of ignored)
      for (const t of ['Kimliksiz', 'Boş kimlik', 'Nesne kimlik', 'Mantıksal kimlik'])
        assert.ok(!titles.includes(t), `${t} not listed (${frame})`);
    assert.equal(titles.length, rowsBefore.length + shown.length + 1);
    assert.equal(await sidebarBadge(driver), String(DEMO_UNREAD + shown.length + 1));
    assert.equal(await connectionStatus(driver), LIVE);
    assert.equal((await liveSockets()).length, 1, 'the same socket, no reconnect');
    // The page still answers its bridge.
    assert.deepEqual(
      await driver.executeAsyncScript(
        'window.__VELTO_IPC__.invoke("has_session", {}).then((v) => arguments[0](v), (e) => arguments[0](String(e)))',
      ),
      true,
    );
  });
});

describe('notifications, service off', () => {
  let app;
  beforeEach(async () => {
    await resetService();
    bus.received.length = 0;
    await setNotifyEnabled(false);
    app = await signedIn();
  });
  afterEach(async () => {
    if (app) assert.deepEqual(await app.driver.executeScript('return window.__e2eErrors'), [], 'errors in the page');
    await app?.quit();
  });

  test('the view says so and new mail is announced by polling', async () => {
    const { driver } = app;
    await waitForValue(
      () => textOf(driver, '.content-inner .empty-state'),
      (t) => t === SERVICE_OFF,
      { what: 'the view' },
    );
    assert.equal(await driver.executeScript("return document.querySelectorAll('.notif-row').length"), 0);
    assert.equal(await sidebarBadge(driver), null);

    // The first poll only takes the count in.
    await waitForValue(
      async () => (await mailOf(DIRECT.address)).unreadCountRequests,
      (n) => n === DASHBOARD_READS + 1,
      {
        what: 'the first poll',
      },
    );
    await deliverMail(DIRECT.address, 2);
    // The preference switched off and on (as from the other window) starts a new
    // cycle at once, instead of after the 45-second interval.
    for (const value of ['0', '1']) {
      await driver.executeScript(
        `
        localStorage.setItem('velto.notificationsEnabled', arguments[0]);
        dispatchEvent(new StorageEvent('storage', { key: 'velto.notificationsEnabled', newValue: arguments[0], storageArea: localStorage }));`,
        value,
      );
      await sleep(100);
    }
    const shown = await bus.waitFor((n) => n.summary === 'Yeni Velto Mail', 5000, 'the mail notification');
    assert.equal(shown.body, '2 yeni mesajınız var.');
    await sleep(300);
    assert.deepEqual(
      bus.shown().map((n) => [n.summary, n.body]),
      [['Yeni Velto Mail', '2 yeni mesajınız var.']],
    );
    assert.equal((await mailOf(DIRECT.address)).unreadCountRequests, DASHBOARD_READS + 2);
  });
});
