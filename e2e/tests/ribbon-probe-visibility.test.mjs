// The in-window strip's network probe (a health check and a 3 MB download every
// 25 s) runs only while its window can be seen: minimised or closed to the
// tray, the program sends nothing; shown again, it probes at once.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { appPid, op, startApp } from '../support/app.mjs';
import { call, DIRECT, resetService } from '../support/service.mjs';
import { signIn, waitForScreen } from '../support/ui.mjs';
import { windowsOf } from '../support/x11.mjs';

// Longer than the probe's 25 s period, so a loop that kept running would show.
const QUIET_MS = 32000;
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const downloads = async () => (await call('GET', '/__test/speedtest')).downloads;

async function waitForDownloadsAbove(count, what, timeout = 15000) {
  for (const end = Date.now() + timeout; Date.now() < end; await pause(100)) {
    if ((await downloads()) > count) return;
  }
  throw new Error(`${what}: no probe within ${timeout} ms`);
}

describe('the in-window strip while its window is out of sight', () => {
  let app, driver, window;

  before(async () => {
    await resetService();
    app = await startApp();
    driver = app.driver;
    const before = await downloads();
    await signIn(driver, { identifier: DIRECT.username, password: DIRECT.password });
    await waitForScreen(driver, 'frame');
    assert.ok(
      await driver.executeScript('return !!document.querySelector(".app-shell > .ribbon")'),
      'the strip is shown',
    );
    await waitForDownloadsAbove(before, 'the strip at sign-in');
    const pid = await appPid(app.home);
    [window] = windowsOf(pid, '^Velto Panel$', { visible: true });
    assert.ok(window, 'the main window is on screen');
  });
  after(async () => {
    await app?.quit();
  });

  test('minimised, it probes nothing; restored, it probes at once', async () => {
    execFileSync('xdotool', ['windowminimize', '--sync', window]);
    // A probe already under way may still reach the service.
    await pause(2000);
    const quiet = await downloads();
    await pause(QUIET_MS);
    assert.equal(await downloads(), quiet, 'the minimised window went on probing');

    execFileSync('xdotool', ['windowactivate', '--sync', window]);
    await waitForDownloadsAbove(quiet, 'restored', 10000);
  });

  test('closed to the tray, it probes nothing', async () => {
    assert.deepEqual(await op(driver, 'e2e:request_close', { label: 'main' }), { ok: true, value: null });
    assert.deepEqual(await op(driver, 'e2e:window_visible', { label: 'main' }), { ok: true, value: false });
    await pause(2000);
    const quiet = await downloads();
    await pause(QUIET_MS);
    assert.equal(await downloads(), quiet, 'the hidden window went on probing');
  });
});
