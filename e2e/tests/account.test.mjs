// The account between two real programs on one account (Zeynep's), each with
// a home of its own: the first makes itself the approval device and lets the
// second in from its approvals card; a rename, a new profile picture, a new
// password and the account's deletion then show in both. The steps build on
// each other, in order.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { Key } from 'selenium-webdriver';
import { invoke, SERVICE, startApp } from '../support/app.mjs';
import { liveSockets, waitForLiveSocket, waitForValue } from '../support/notify.mjs';
import { bringToFront, startSecondDriver } from '../support/second-program.mjs';
import {
  decideApproval,
  NEEDS_APPROVAL,
  pendingApprovals,
  resetService,
  waitForApproval,
} from '../support/service.mjs';
import { clickByText, currentScreen, signIn, textOf, typeInto, waitForScreen, waitForText } from '../support/ui.mjs';

const ACCOUNT = NEEDS_APPROVAL; // Zeynep; her phone is the approval device at first
const PHONE = "Zeynep'in Telefonu";
const NEW_NAME = 'Çalışma Odası Bilgisayarı';
const NEW_PASSWORD = 'Yeni-Şifre-2025 ğüşiöç';
const WRONG_CREDENTIALS = 'E-Velto adresi veya şifre hatalı.';
// One approval poll of the waiting program, plus room for the answer and the profile.
const APPROVAL_WAIT = 2500 + 7500;

// Records what the page reports as failed from now on.
const WATCH_ERRORS = `
  window.__e2eErrors = [];
  addEventListener('error', (e) => window.__e2eErrors.push(String(e.message)));
  addEventListener('unhandledrejection', (e) => window.__e2eErrors.push(String(e.reason)));`;

// ---- the page ----------------------------------------------------------------

const NAV = (label) => `[...document.querySelectorAll('.sidebar-nav-item')]
  .find((e) => e.querySelector('.sidebar-nav-label')?.firstChild?.textContent.trim() === ${JSON.stringify(label)})`;

/** Opens a section of the sidebar and waits for its toolbar heading. */
async function openSection(driver, label) {
  await driver.executeScript(`${NAV(label)}.click()`);
  await waitForText(driver, '.content-inner .view-toolbar h2', label);
}

/** The rows of the device list: {name, current, approval, editing, buttons}; null while it loads. */
const deviceRows = (driver) =>
  driver.executeScript(`
    const list = document.querySelector('section[aria-label="Cihaz listesi"]');
    if (!list || list.querySelector('.empty-state')) return null;
    return [...list.querySelectorAll('.device-row')].map((row) => {
      const badges = [...row.querySelectorAll('.device-name-row .badge')].map((b) => b.textContent.trim());
      return {
        name: row.querySelector('.device-name')?.textContent.trim() ?? null,
        current: badges.includes('Bu cihaz'),
        approval: badges.includes('Onay cihazı'),
        editing: !!row.querySelector('.device-rename-input'),
        buttons: [...row.querySelectorAll('.device-actions button')].map((b) => b.textContent.trim()),
      };
    });`);

/** The approvals card's rows ({name, meta}), or null while the card is not shown. */
const approvalRows = (driver) =>
  driver.executeScript(`
    const card = [...document.querySelectorAll('.content-inner section.card')]
      .find((c) => c.querySelector(':scope > .section-title')?.textContent.trim() === 'Bekleyen Onaylar');
    if (!card) return null;
    return [...card.querySelectorAll('.device-row')].map((row) => ({
      name: row.querySelector('.device-name').textContent.trim(),
      meta: row.querySelector('.device-meta').textContent.trim(),
    }));`);

/** Waits until `read` answers a value that `accept` takes; returns it. */
const waitFor = async (read, accept, what, timeout = 10000) =>
  (await waitForValue(read, accept, { timeout, step: 50, what })).value;

/**
 * Clicks the button reading `text` in the first element matching `rows` for
 * which `which` (a page-side expression of the row `r`) holds, once every
 * entrance animation has ended: a click on a view that was still entering
 * was seen to get lost, with no error.
 */
async function pressIn(driver, rows, which, text) {
  const button = await driver.executeScript(
    `const row = [...document.querySelectorAll(arguments[0])].find((r) => ${which});
     return row ? [...row.querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[1]) ?? null : null`,
    rows,
    text,
  );
  if (!button) throw new Error(`no button ${JSON.stringify(text)} in ${rows} where ${which}`);
  await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    Promise.all(document.getAnimations().filter((a) => a.effect?.getTiming().iterations !== Infinity)
      .map((a) => a.finished.catch(() => {}))).then(() => done(), () => done());`);
  await button.click();
}

/** Clicks a button of the current view by its text, once the view has finished entering. */
const press = (driver, text) => pressIn(driver, '.content-inner', 'true', text);

// Row tests, as page-side expressions of the row `r`.
const LIST_ROW = 'section[aria-label="Cihaz listesi"] .device-row';
const own = "!!r.querySelector('.badge.success')";
const otherNamed = (name) =>
  `!r.querySelector('.badge.success') && r.querySelector('.device-name')?.textContent.trim() === ${JSON.stringify(name)}`;
const approvalRow = (prefix) =>
  `r.querySelector('.device-name').textContent.trim().startsWith(${JSON.stringify(prefix)})`;

/** The sidebar avatar: {img: its src or null, text}. */
const sidebarAvatar = (driver) =>
  driver.executeScript(`const box = document.querySelector('.sidebar-user .sidebar-avatar');
    return box ? { img: box.querySelector('img')?.getAttribute('src') ?? null, text: box.textContent.trim() } : null;`);

/** A small JPEG drawn and encoded by the page itself, as the settings card would make one: its bytes. */
const pageJpeg = (driver) =>
  driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 64;
    const g = canvas.getContext('2d');
    const fill = g.createLinearGradient(0, 0, 64, 64);
    fill.addColorStop(0, '#ff6b4a');
    fill.addColorStop(1, '#3a6bff');
    g.fillStyle = fill;
    g.fillRect(0, 0, 64, 64);
    canvas.toBlob((blob) => blob.arrayBuffer().then((b) => done([...new Uint8Array(b)])), 'image/jpeg', 0.9);`);

const isDisabled = (driver, text) =>
  driver.executeScript(
    `return [...document.querySelectorAll('.content-inner button')].find((b) => b.textContent.trim() === arguments[0])?.disabled ?? null`,
    text,
  );

const fieldValue = (driver, css) => driver.executeScript('return document.querySelector(arguments[0]).value', css);

/** Types into a field and presses Enter there. */
async function typeAndEnter(driver, css, text) {
  const field = await typeInto(driver, css, text);
  await field.sendKeys(Key.ENTER);
}

/** Waits until both programs are connected live (each hears the service's signals). */
const bothLive = () =>
  waitFor(
    async () => (await liveSockets()).filter((s) => s.address === ACCOUNT.address).length,
    (n) => n === 2,
    'two live sockets',
  );

/** A sign-in straight to the service, as another client would: the HTTP status and error code. */
async function serviceSignIn(password) {
  const res = await fetch(`${SERVICE}/api/auth/login`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ eveltoAddress: ACCOUNT.address, password, clientName: 'e2e' }),
  });
  const body = await res.json().catch(() => null);
  return { status: res.status, error: body?.error ?? null };
}

// ---- the flows ---------------------------------------------------------------

describe('the account in two programs', () => {
  let secondDriver;
  let first; // becomes the approval device
  let second; // signs in from a new device, approved by the first

  before(async () => {
    await resetService();
    secondDriver = await startSecondDriver();
    // Both start at once; one that started is quit by `after` even when the other failed.
    const started = await Promise.allSettled([startApp(), startApp({ driver: secondDriver.url })]);
    [first, second] = started.map((s) => (s.status === 'fulfilled' ? s.value : undefined));
    for (const s of started) if (s.status === 'rejected') throw s.reason;
    // The first program is let in by her phone (played by the service's test control).
    await bringToFront(first);
    await signIn(first.driver, { identifier: ACCOUNT.address, password: ACCOUNT.password });
    await waitForScreen(first.driver, 'approval');
    await decideApproval((await waitForApproval(ACCOUNT.address)).id, 'approve');
    await waitForScreen(first.driver, 'frame', APPROVAL_WAIT);
    await first.driver.executeScript(`${WATCH_ERRORS}; window.__e2eSameDocument = true`);
    await second.driver.executeScript(WATCH_ERRORS);
  });
  after(async () => {
    const errors = await Promise.all(
      [first, second].map((app) => app?.driver.executeScript('return window.__e2eErrors').catch(() => null)),
    );
    await Promise.all([first?.quit(), second?.quit()]);
    await secondDriver?.stop();
    // Back to the demo data for whatever runs next: this file deletes the account.
    await resetService();
    for (const list of errors) if (list) assert.deepEqual(list, [], 'errors in the page');
  });

  test("the first program takes over the approval role, sees the second's sign-in live and lets it in", async () => {
    const a = first.driver;
    const b = second.driver;
    await waitForLiveSocket(ACCOUNT.address);
    await openSection(a, 'Cihazlar');
    const initial = await waitFor(
      () => deviceRows(a),
      (rows) => rows?.length === 2,
      'the two devices',
    );
    assert.deepEqual(
      initial.map(({ name, current, approval }) => ({ name, current, approval })),
      [
        { name: PHONE, current: false, approval: true },
        { name: 'Velto Panel', current: true, approval: false },
      ],
    );
    assert.equal(await approvalRows(a), null, 'an approvals card on a device without the role');

    await pressIn(a, LIST_ROW, own, 'Onay Cihazı Yap');
    const moved = await waitFor(
      () => deviceRows(a),
      (rows) => rows?.[1].approval === true,
      'the role on this device',
    );
    assert.deepEqual(
      moved.map((r) => r.approval),
      [false, true],
    );
    assert.deepEqual(moved[1].buttons, ['Yeniden Adlandır', 'Onay Cihazını Kaldır', 'Kaldır']);

    // The card comes with the profile's new role, listing the demo's pending password reset.
    const resets = await waitFor(
      () => approvalRows(a),
      (rows) => rows?.length > 0,
      'the approvals card',
    );
    assert.ok(
      resets.every((r) => r.name.startsWith('⚠ Şifre sıfırlama · ')),
      JSON.stringify(resets),
    );

    // A fresh visit starts the card's 30 s poll anew; its first load has ended once it lists the resets.
    await a.executeScript(`${NAV('Bildirimler')}.click()`);
    await a.wait(
      () => a.executeScript('return !document.querySelector(\'section[aria-label="Cihaz listesi"]\')'),
      5000,
      'the devices view stayed',
    );
    const visitedAt = Date.now();
    await openSection(a, 'Cihazlar');
    assert.deepEqual(
      await waitFor(
        () => approvalRows(a),
        (rows) => rows !== null,
        'the approvals card again',
      ),
      resets,
    );

    // The second program signs in from a new device and waits.
    await bringToFront(second);
    await signIn(b, { identifier: ACCOUNT.address, password: ACCOUNT.password });
    await waitForScreen(b, 'approval');
    const request = await waitForApproval(ACCOUNT.address);
    await waitForText(b, '.login-fallback-code', request.fallbackCode);

    // Without a reload the card lists it after the resets, before its own 30 s poll could have.
    const listed = await waitFor(
      () => approvalRows(a),
      (rows) => rows?.length === resets.length + 1,
      'the sign-in in the approvals card',
    );
    assert.ok(Date.now() - visitedAt < 30000, 'the row came by the poll, not live');
    assert.equal(await a.executeScript('return window.__e2eSameDocument === true'), true, 'the page was reloaded');
    assert.deepEqual(listed.slice(0, -1), resets);
    assert.equal(listed.at(-1).name, 'Yeni cihazdan giriş · Velto Panel');
    assert.ok(listed.at(-1).meta.startsWith(`${request.requestingIp ?? 'Bilinmeyen IP'} · `), listed.at(-1).meta);

    await pressIn(a, '.content-inner .device-row', approvalRow('Yeni cihazdan giriş'), 'Onayla');
    await waitForScreen(b, 'frame', APPROVAL_WAIT);
    await waitForText(b, '.sidebar-user-name', ACCOUNT.address);
    assert.deepEqual(await pendingApprovals(), []);
    const left = await waitFor(
      () => approvalRows(a),
      (rows) => rows?.length === resets.length,
      'the decided sign-in leaving the card',
    );
    assert.deepEqual(left, resets);

    // The new device joins the list by itself; denying the resets empties and hides the card.
    const three = await waitFor(
      () => deviceRows(a),
      (rows) => rows?.length === 3,
      'the second program in the list',
    );
    assert.deepEqual(
      three.map((r) => [r.name, r.current]),
      [
        [PHONE, false],
        ['Velto Panel', true],
        ['Velto Panel', false],
      ],
    );
    for (let n = resets.length; n > 0; n--) {
      await pressIn(a, '.content-inner .device-row', approvalRow('⚠ Şifre sıfırlama'), 'Reddet');
      await waitFor(
        () => approvalRows(a),
        (rows) => (rows?.length ?? 0) === n - 1,
        'a denied reset leaving the card',
      );
    }
    assert.equal(await approvalRows(a), null);
  });

  test("renaming the second program in the first one's list shows the name in both", async () => {
    const a = first.driver;
    const b = second.driver;
    await bothLive();
    await bringToFront(first);
    await pressIn(a, LIST_ROW, otherNamed('Velto Panel'), 'Yeniden Adlandır');
    const editing = await waitFor(
      () => deviceRows(a),
      (rows) => rows?.[2].editing,
      'the name field',
    );
    assert.deepEqual(editing[2].buttons, ['Kaydet', 'Vazgeç', 'Onay Cihazı Yap', 'Kaldır']);
    assert.equal(await fieldValue(a, '.device-rename-input'), 'Velto Panel');
    assert.equal(await a.executeScript('return document.activeElement?.className'), 'device-rename-input');

    // Spaces around the name are dropped; Enter saves.
    await typeAndEnter(a, '.device-rename-input', `  ${NEW_NAME}  `);
    const renamed = await waitFor(
      () => deviceRows(a),
      (rows) => rows?.[2].name === NEW_NAME && !rows[2].editing,
      'the new name in the list',
    );
    assert.deepEqual(
      renamed.map((r) => r.name),
      [PHONE, 'Velto Panel', NEW_NAME],
    );
    assert.equal(await textOf(a, '.content-inner .error-text'), null);

    // The renamed program hears of it: its sidebar and its own list.
    await waitForText(b, '.sidebar-user-device', NEW_NAME);
    assert.equal(await textOf(a, '.sidebar-user-device'), 'Velto Panel');
    await openSection(b, 'Cihazlar');
    const seen = await waitFor(
      () => deviceRows(b),
      (rows) => rows?.length === 3,
      'the list in the second program',
    );
    assert.deepEqual(
      seen.map((r) => [r.name, r.current, r.approval]),
      [
        [PHONE, false, false],
        ['Velto Panel', false, true],
        [NEW_NAME, true, false],
      ],
    );
    // Only the approval device has the approvals card; with nothing pending it shows on neither.
    assert.equal(await approvalRows(b), null);
  });

  test('a picture uploaded by the second program becomes the sidebar avatar in both', async () => {
    const a = first.driver;
    const b = second.driver;
    for (const driver of [a, b]) assert.deepEqual(await sidebarAvatar(driver), { img: null, text: 'ZE' });

    const bytes = await pageJpeg(b);
    assert.deepEqual(bytes.slice(0, 3), [0xff, 0xd8, 0xff], 'the page did not make a JPEG');
    const upload = await invoke(b, 'avatar_upload', { bytes });
    assert.equal(upload.ok, true, JSON.stringify(upload));
    assert.match(upload.value.avatarUrl, /^\/account\/avatar/);

    // Each page reloads its profile on the service's word and fetches the picture through its back end.
    const expected = `data:image/jpeg;base64,${Buffer.from(bytes).toString('base64')}`;
    for (const driver of [b, a]) {
      const avatar = await waitFor(
        () => sidebarAvatar(driver),
        (v) => v?.img !== null,
        'the picture in the sidebar',
      );
      assert.equal(avatar.img, expected);
      assert.equal(avatar.text, '');
      assert.equal(
        await driver.executeScript('return document.querySelector(".sidebar-user .sidebar-avatar img").naturalWidth'),
        64,
      );
    }
  });

  test('a new password: a wrong current one is refused, the old one no longer signs in, the new one does', async () => {
    const a = first.driver;
    const b = second.driver;
    await bringToFront(second);
    await openSection(b, 'Güvenlik');
    assert.equal(await isDisabled(b, 'Şifreyi Güncelle'), true);

    await typeInto(b, '#currentPassword', 'yanlış-şifre-1');
    await typeInto(b, '#newPassword', NEW_PASSWORD);
    assert.equal(await isDisabled(b, 'Şifreyi Güncelle'), false);
    await press(b, 'Şifreyi Güncelle');
    await waitForText(b, '.content-inner .error-text', 'Mevcut şifre hatalı.');
    assert.equal(await fieldValue(b, '#currentPassword'), 'yanlış-şifre-1');
    assert.equal(await fieldValue(b, '#newPassword'), NEW_PASSWORD);

    await typeInto(b, '#currentPassword', ACCOUNT.password);
    await press(b, 'Şifreyi Güncelle');
    await waitForText(b, '.content-inner .badge.success', 'Şifre güncellendi');
    assert.equal(await textOf(b, '.content-inner .error-text'), null);
    assert.deepEqual([await fieldValue(b, '#currentPassword'), await fieldValue(b, '#newPassword')], ['', '']);

    // The change ends the account's other sessions: the first program is signed out by itself.
    await waitForScreen(a, 'login');
    assert.equal(await textOf(a, '.error-text'), null);

    await clickByText(b, 'button.sidebar-logout', 'Çıkış Yap');
    await signIn(b, { identifier: ACCOUNT.address, password: ACCOUNT.password });
    await waitForText(b, '.error-text', WRONG_CREDENTIALS);
    assert.equal(await currentScreen(b), 'login');

    // Both devices are known, so the new password lets each in without an approval.
    for (const app of [second, first]) {
      const { driver } = app;
      await bringToFront(app);
      await signIn(driver, { identifier: ACCOUNT.username, password: NEW_PASSWORD });
      await waitForScreen(driver, 'frame');
      await waitForText(driver, '.sidebar-user-name', ACCOUNT.address);
    }
  });

  test('deleting the account signs both programs out and the service no longer knows it', async () => {
    const a = first.driver;
    const b = second.driver;
    await bothLive();
    await bringToFront(second);
    await openSection(b, 'Güvenlik');
    await press(b, 'Hesabımı Sil');
    await b.wait(
      () => b.executeScript('return document.activeElement?.id === "deletePassword"'),
      5000,
      'the password field has no focus',
    );
    assert.equal(await isDisabled(b, 'Kalıcı Olarak Sil'), true);

    await typeAndEnter(b, '#deletePassword', ACCOUNT.password);
    await waitForText(b, '.content-inner .error-text', 'Şifre hatalı.');
    assert.equal(await fieldValue(b, '#deletePassword'), ACCOUNT.password);
    // Still there: the right password only lacks a known device.
    assert.deepEqual(await serviceSignIn(NEW_PASSWORD), { status: 403, error: 'UNKNOWN_DEVICE' });

    await typeInto(b, '#deletePassword', NEW_PASSWORD);
    await press(b, 'Kalıcı Olarak Sil');
    await waitForScreen(b, 'login');
    assert.equal(await textOf(b, '.error-text'), null);
    await waitForScreen(a, 'login');

    assert.deepEqual(await serviceSignIn(NEW_PASSWORD), { status: 401, error: 'INVALID_CREDENTIALS' });
    await signIn(b, { identifier: ACCOUNT.address, password: NEW_PASSWORD });
    await waitForText(b, '.error-text', WRONG_CREDENTIALS);
  });
});
