// Window rules: closing the main window hides it; other windows close; all
// windows share one local storage and hear each other's changes.
import assert from 'node:assert/strict';
import { afterEach, beforeEach, describe, test } from 'node:test';
import { invoke, op, startApp, waitForPage } from '../support/app.mjs';

describe('windows', () => {
  let app;
  beforeEach(async () => {
    app = await startApp();
  });
  afterEach(async () => {
    await app?.quit();
  });

  test('closing the main window hides it and the program keeps running', async () => {
    const { driver } = app;
    assert.deepEqual(await op(driver, 'e2e:window_visible', { label: 'main' }), { ok: true, value: true });
    assert.deepEqual(await op(driver, 'e2e:request_close', { label: 'main' }), { ok: true, value: null });
    assert.deepEqual(await op(driver, 'e2e:window_visible', { label: 'main' }), { ok: true, value: false });
    // Still the same page, still answering.
    assert.deepEqual((await op(driver, 'window:list')).value, [{ label: 'main' }]);
    assert.deepEqual(await invoke(driver, 'has_session'), { ok: true, value: false });
  });

  test("two windows share local storage and see each other's storage events", async () => {
    const { driver } = app;
    const main = await driver.getWindowHandle();
    const record = `window.__storageEvents = [];
      window.addEventListener('storage', (e) => window.__storageEvents.push({ key: e.key, value: e.newValue }));`;
    await driver.executeScript(record);
    assert.deepEqual(await op(driver, 'e2e:open_window', { label: 'second' }), { ok: true, value: null });

    let second;
    await driver.wait(async () => {
      second = (await driver.getAllWindowHandles()).find((h) => h !== main);
      return !!second;
    }, 10000);
    await driver.switchTo().window(second);
    await waitForPage(driver);
    await driver.executeScript(record);
    await driver.executeScript(`localStorage.setItem('velto.theme', 'dark')`);

    await driver.switchTo().window(main);
    await driver.wait(
      () =>
        driver.executeScript(
          `return window.__storageEvents.some((e) => e.key === 'velto.theme' && e.value === 'dark')`,
        ),
      5000,
      'the main window did not hear the change',
    );
    assert.equal(await driver.executeScript(`return localStorage.getItem('velto.theme')`), 'dark');
    await driver.executeScript(`localStorage.setItem('velto.dockMode', 'true')`);

    await driver.switchTo().window(second);
    await driver.wait(
      () =>
        driver.executeScript(
          `return window.__storageEvents.some((e) => e.key === 'velto.dockMode' && e.value === 'true')`,
        ),
      5000,
      'the second window did not hear the change',
    );
    await driver.switchTo().window(main);
  });

  test('other windows close, even one whose label starts with "main", and pages hear it', async () => {
    const { driver } = app;
    await driver.executeAsyncScript(`const done = arguments[0];
      window.__destroyed = [];
      window.__VELTO_IPC__.listen('window://destroyed', (p) => window.__destroyed.push(p)).then(() => done());`);
    assert.equal((await op(driver, 'e2e:open_window', { label: 'main2' })).ok, true);
    assert.deepEqual((await op(driver, 'window:list')).value, [{ label: 'main' }, { label: 'main2' }]);

    assert.equal((await op(driver, 'e2e:request_close', { label: 'main2' })).ok, true);
    await driver.wait(() => driver.executeScript('return window.__destroyed.length > 0'), 5000);
    assert.deepEqual(await driver.executeScript('return window.__destroyed'), [{ label: 'main2' }]);
    assert.deepEqual((await op(driver, 'window:list')).value, [{ label: 'main' }]);
  });
});
