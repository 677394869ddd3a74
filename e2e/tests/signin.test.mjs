// Signing in against the development service: direct accounts, wrong
// passwords, new-device approval, remember-me across restarts, signing out.
import assert from 'node:assert/strict';
import { rm } from 'node:fs/promises';
import { afterEach, beforeEach, describe, test } from 'node:test';
import { By } from 'selenium-webdriver';
import { startApp } from '../support/app.mjs';
import {
  DIRECT,
  decideApproval,
  endSessions,
  NEEDS_APPROVAL,
  resetService,
  waitForApproval,
} from '../support/service.mjs';
import {
  clickByText,
  currentScreen,
  makeHome,
  navLabels,
  restartApp,
  screensOfReload,
  signIn,
  textOf,
  waitForScreen,
  waitForText,
} from '../support/ui.mjs';

const SECTIONS = ['Panel', 'Bildirimler', 'Velto Mail', 'Cihazlar', 'Velto Agent', 'Güvenlik', 'Ayarlar'];
// One approval poll interval of the page, plus room for the answer.
const APPROVAL_WAIT = 2500 + 5000;

const field = (driver, css) => driver.executeScript('return document.querySelector(arguments[0]).value', css);
const rememberBox = (driver) => driver.findElement(By.css('.login-remember input[type="checkbox"]'));

async function expectFrameOf(driver, address) {
  await waitForScreen(driver, 'frame');
  await waitForText(driver, '.sidebar-user-name', address);
}

describe('signing in', () => {
  let app;
  let home;
  beforeEach(async () => {
    await resetService();
    home = await makeHome();
    app = await startApp({ home });
  });
  afterEach(async () => {
    await app?.quit();
    await rm(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
  });

  test('a direct account signs in and the frame shows its sections and address', async () => {
    const { driver } = app;
    await waitForScreen(driver, 'login');
    assert.equal(await textOf(driver, '.login-title'), 'Velto Panel');
    assert.equal(await textOf(driver, '.login-subtitle'), 'E-Velto adresiniz veya kullanıcı adınızla giriş yapın.');
    assert.equal(await (await rememberBox(driver)).isSelected(), true, 'remember-me starts ticked');
    assert.equal(await textOf(driver, '.error-text'), null);

    // The user name works as well as the address, and the spaces around it are dropped.
    await signIn(driver, { identifier: `  ${DIRECT.username} `, password: DIRECT.password });
    await expectFrameOf(driver, DIRECT.address);

    assert.deepEqual(await navLabels(driver), SECTIONS);
    assert.deepEqual(await navLabels(driver, '.sidebar-nav-item.active'), ['Panel']);
    assert.equal(
      await driver.executeScript('return document.querySelector(".sidebar-user-name").getAttribute("title")'),
      DIRECT.address,
    );
    assert.equal(await textOf(driver, '.sidebar-user-device'), 'Velto Panel');
    assert.equal(await textOf(driver, '.sidebar-brand-title'), 'Velto Panel');
    assert.equal(await driver.executeScript('return localStorage.getItem("velto.rememberMe")'), '1');
  });

  test('a wrong password shows the error, keeps the form, and the right one then signs in', async () => {
    const { driver } = app;
    await signIn(driver, { identifier: DIRECT.address, password: 'falsch-2024' });
    await waitForText(driver, '.error-text', 'E-Velto adresi veya şifre hatalı.');
    await waitForText(driver, 'button.login-submit', 'Giriş Yap');
    assert.equal(await currentScreen(driver), 'login');
    assert.equal(await field(driver, '#identifier'), DIRECT.address);

    await signIn(driver, { identifier: DIRECT.address, password: DIRECT.password });
    await expectFrameOf(driver, DIRECT.address);
  });

  test('a new device waits for approval with the fallback code; approving signs in', async () => {
    const { driver } = app;
    await signIn(driver, { identifier: NEEDS_APPROVAL.address, password: NEEDS_APPROVAL.password });
    await waitForScreen(driver, 'approval');
    const approval = await waitForApproval(NEEDS_APPROVAL.address);
    assert.equal(approval.requestingDeviceName, 'Velto Panel');
    assert.match(approval.fallbackCode, /^\d{6}$/);
    await waitForText(driver, '.login-fallback-code', approval.fallbackCode);
    assert.equal(
      await textOf(driver, '.login-approval .login-subtitle'),
      'Onay cihazınızda giriş isteğini onaylayın, veya aşağıdaki kodu girin.',
    );
    assert.equal(await textOf(driver, '.error-text'), null);

    await decideApproval(approval.id, 'approve');
    await waitForScreen(driver, 'frame', APPROVAL_WAIT);
    await expectFrameOf(driver, NEEDS_APPROVAL.address);
  });

  test('cancelling, denying or letting an approval expire returns to the filled-in form', async () => {
    const { driver } = app;
    const known = [];
    const request = async () => {
      await signIn(driver, { identifier: NEEDS_APPROVAL.username, password: NEEDS_APPROVAL.password });
      await waitForScreen(driver, 'approval');
      const approval = await waitForApproval(NEEDS_APPROVAL.address, known);
      known.push(approval.id);
      await waitForText(driver, '.login-fallback-code', approval.fallbackCode);
      return approval;
    };

    // "Vazgeç" stops waiting at once, without an error.
    await request();
    await clickByText(driver, '.login-approval button', 'Vazgeç');
    await waitForScreen(driver, 'login');
    assert.equal(await textOf(driver, '.error-text'), null);
    assert.equal(await field(driver, '#identifier'), NEEDS_APPROVAL.username);
    assert.equal(await field(driver, '#password'), NEEDS_APPROVAL.password);

    for (const [action, text] of [
      ['deny', 'Giriş isteği reddedildi.'],
      ['expire', 'Onay süresi doldu, tekrar deneyin.'],
    ]) {
      const approval = await request();
      await decideApproval(approval.id, action);
      await waitForScreen(driver, 'login', APPROVAL_WAIT);
      await waitForText(driver, '.error-text', text);
      assert.equal(await field(driver, '#identifier'), NEEDS_APPROVAL.username, action);
      assert.equal(await field(driver, '#password'), NEEDS_APPROVAL.password, action);
    }
  });

  test('with remember-me on, a restart keeps the session and shows the frame', async () => {
    await signIn(app.driver, { identifier: DIRECT.address, password: DIRECT.password, remember: true });
    await expectFrameOf(app.driver, DIRECT.address);
    app = await restartApp(app);
    await expectFrameOf(app.driver, DIRECT.address);
  });

  test('with remember-me off, a restart shows the sign-in screen with the box unticked', async () => {
    await signIn(app.driver, { identifier: DIRECT.address, password: DIRECT.password, remember: false });
    await expectFrameOf(app.driver, DIRECT.address);
    assert.equal(await app.driver.executeScript('return localStorage.getItem("velto.rememberMe")'), '0');
    app = await restartApp(app);
    await waitForScreen(app.driver, 'login');
    assert.equal(await (await rememberBox(app.driver)).isSelected(), false);
    assert.equal(await textOf(app.driver, '.error-text'), null);
  });

  test('a remembered session that was ended elsewhere starts on the sign-in screen, without an error', async () => {
    await signIn(app.driver, { identifier: DIRECT.address, password: DIRECT.password });
    await expectFrameOf(app.driver, DIRECT.address);
    assert.deepEqual(await endSessions(DIRECT.address), { ended: 1 });
    app = await restartApp(app);
    await waitForScreen(app.driver, 'login');
    assert.equal(await textOf(app.driver, '.error-text'), null);
  });

  test('"Çıkış Yap" returns to a fresh sign-in screen, and a restart stays signed out', async () => {
    const { driver } = app;
    await signIn(driver, { identifier: DIRECT.address, password: DIRECT.password });
    await expectFrameOf(driver, DIRECT.address);
    await clickByText(driver, 'button.sidebar-logout', 'Çıkış Yap');
    await waitForScreen(driver, 'login');
    assert.equal(await field(driver, '#identifier'), '');
    assert.equal(await field(driver, '#password'), '');
    assert.equal(await (await rememberBox(driver)).isSelected(), true);

    app = await restartApp(app);
    await waitForScreen(app.driver, 'login');
    // Signing in again on this device still works directly.
    await signIn(app.driver, { identifier: DIRECT.address, password: DIRECT.password });
    await expectFrameOf(app.driver, DIRECT.address);
  });

  test('the boot splash shows before the sign-in screen', async () => {
    const { driver } = app;
    await waitForScreen(driver, 'login');
    const screens = await screensOfReload(driver, 'login');
    assert.deepEqual(
      screens.filter((s) => s !== 'none'),
      ['splash', 'login'],
      JSON.stringify(screens),
    );
  });
});
