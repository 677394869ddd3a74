// The strip window, status and restart commands as the page calls them: the
// strip's place and window-manager hints, focus instead of a second window,
// closing; the status records; restarting.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { after, before, describe, test } from 'node:test';
import { appPid, invoke, isRunning, startApp } from '../support/app.mjs';
import { resetService } from '../support/service.mjs';
import { windowsOf } from '../support/x11.mjs';

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const xprop = (...args) => execFileSync('xprop', args, { encoding: 'utf8' });
const numbers = (text) => (text.split('=')[1] ?? '').split(',').map((n) => Number(n.trim()));
const workArea = () => numbers(xprop('-root', '_NET_WORKAREA')).slice(0, 4);
const geometry = (window) =>
  Object.fromEntries(
    execFileSync('xdotool', ['getwindowgeometry', '--shell', window], { encoding: 'utf8' })
      .trim()
      .split('\n')
      .map((line) => line.split('='))
      .map(([k, v]) => [k, Number(v)]),
  );

/** The program's strip windows, found by their window role. */
function ribbonWindows(pid) {
  return windowsOf(pid).filter((window) => {
    try {
      return /"ribbon"/.test(xprop('-id', window, 'WM_WINDOW_ROLE'));
    } catch {
      return false; // gone meanwhile
    }
  });
}

/** A command's reply keys in the order the page sees them. */
const replyKeys = (driver, command) =>
  driver.executeAsyncScript(
    `const done = arguments[1];
    window.__VELTO_IPC__.invoke(arguments[0], {}).then((v) => done({ keys: Object.keys(v), value: v }), (e) => done({ error: String(e) }));`,
    command,
  );

async function until(check, what, timeout = 5000) {
  for (const end = Date.now() + timeout; Date.now() < end; await pause(100)) if (await check()) return;
  assert.fail(what);
}

const childrenOf = async (pid) =>
  (await readFile(`/proc/${pid}/task/${pid}/children`, 'utf8')).trim().split(/\s+/).filter(Boolean).map(Number);

describe('ribbon window commands', () => {
  let app, driver, pid;
  before(async () => {
    await resetService();
    app = await startApp();
    driver = app.driver;
    pid = await appPid(app.home);
  });
  after(async () => {
    await app?.quit();
  });

  test('the strip lies across the top of the work area as a dock that reserves its band', async () => {
    const [x, y, width] = workArea();
    assert.deepEqual(await invoke(driver, 'open_ribbon_window'), { ok: true, value: null });
    let ribbon;
    await until(() => (ribbon = ribbonWindows(pid)[0]), 'no strip window appeared', 10000);
    await until(
      () => {
        const g = geometry(ribbon);
        return g.X === x && g.Y === y && g.WIDTH === width && g.HEIGHT === 30;
      },
      `strip at ${JSON.stringify(geometry(ribbon))}, not ${x},${y} ${width}x30`,
    );
    assert.match(xprop('-id', ribbon, '_NET_WM_WINDOW_TYPE'), /_NET_WM_WINDOW_TYPE_DOCK/);
    // The window manager writes the state once it has taken the request (late on a busy machine).
    await until(
      () => /_NET_WM_STATE_ABOVE/.test(xprop('-id', ribbon, '_NET_WM_STATE')),
      `the strip's state is ${xprop('-id', ribbon, '_NET_WM_STATE').trim()}, not above`,
      15000,
    );
    assert.deepEqual(numbers(xprop('-id', ribbon, '_NET_WM_STRUT_PARTIAL')), [
      0,
      0,
      y + 30,
      0,
      0,
      0,
      0,
      0,
      x,
      x + width - 1,
      0,
      0,
    ]);
    // Maximised windows now start below it.
    await until(() => workArea()[1] === y + 30, `work area ${workArea()} does not leave the strip's band`);

    // Asked again: the one strip is brought forward, no second window.
    assert.deepEqual(await invoke(driver, 'open_ribbon_window'), { ok: true, value: null });
    assert.equal(ribbonWindows(pid).length, 1);

    assert.deepEqual(await invoke(driver, 'close_ribbon_window'), { ok: true, value: null });
    await until(() => ribbonWindows(pid).length === 0, 'the strip did not close');
    await until(() => workArea()[1] === y, 'the band stays reserved after closing');
    assert.deepEqual(await invoke(driver, 'close_ribbon_window'), { ok: true, value: null });
    assert.equal(windowsOf(pid, 'Velto Panel$', { visible: true }).length, 1, 'the main window stays');
  });

  test('the status commands answer their records with the keys in order', async () => {
    const status = await replyKeys(driver, 'system_status');
    assert.deepEqual(status.keys, [
      'wifi_connected',
      'wifi_name',
      'battery_percent',
      'battery_charging',
      'has_battery',
    ]);

    const probe = await replyKeys(driver, 'network_probe');
    assert.deepEqual(probe.keys, ['api_online', 'api_latency_ms', 'download_mbps', 'checked_at_ms']);
    assert.equal(probe.value.api_online, true);
    assert.equal(typeof probe.value.download_mbps, 'number');
    assert.ok(Math.abs(probe.value.checked_at_ms - Date.now()) < 60000);
  });

  test('restart_app starts the program anew and never answers', async () => {
    const before = await childrenOf(pid);
    invoke(driver, 'restart_app').catch(() => {}); // never answered: the program is gone
    let now = [];
    for (const end = Date.now() + 10000; Date.now() < end; await pause(200)) {
      now = await childrenOf(pid);
      if (now.length > 0 && now.every((child) => !before.includes(child))) break;
    }
    assert.equal(await isRunning(pid), true);
    assert.ok(now.length > 0 && now.every((child) => !before.includes(child)), 'the program did not start anew');
  });
});
