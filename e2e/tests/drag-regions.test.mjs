// Marked regions of the page move the window and toggle maximisation.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { appPid, op, startApp } from '../support/app.mjs';
import { waitForScreen } from '../support/ui.mjs';
import { waitForWindow } from '../support/x11.mjs';

const xdo = (...args) => execFileSync('xdotool', args, { encoding: 'utf8' }).trim();
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** The window's geometry once `done` holds for it, or the last one seen after `ms`. */
async function geometryWhen(window, done, ms = 15000) {
  let g = geometry(window);
  for (const end = Date.now() + ms; !done(g) && Date.now() < end; await pause(50)) g = geometry(window);
  return g;
}

// Outer geometry of a window as the window manager placed it.
const geometry = (window) => {
  const out = xdo('getwindowgeometry', '--shell', window);
  const value = (key) => Number(new RegExp(`^${key}=(\\d+)`, 'm').exec(out)[1]);
  return { x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') };
};

describe('drag regions', () => {
  let app;
  let window;
  before(async () => {
    app = await startApp();
    const pid = await appPid(app.home);
    window = await waitForWindow(pid, '^Velto Panel$', { visible: true });
    // The sign-in screen up and its start-up calls answered: a drag asks the
    // shell over the bridge, and must not queue behind them.
    await waitForScreen(app.driver, 'login');
    await app.driver.executeAsyncScript(
      'const done = arguments[0]; window.__VELTO_IPC__.invoke("has_session", {}).then(() => setTimeout(done, 500))',
    );
    xdo('windowactivate', '--sync', window);
    // The window manager may still be placing the new window: wait until it rests.
    for (let last = '', still = 0; still < 10; await pause(50)) {
      const now = JSON.stringify(geometry(window));
      still = now === last ? still + 1 : 0;
      last = now;
    }
    // A region well clear of the window buttons in the top-left corner.
    await app.driver.executeScript(`const bar = document.createElement('div');
      bar.setAttribute('data-velto-drag-region', '');
      bar.id = 'e2e-drag';
      bar.style.cssText = 'position:fixed;top:0;left:200px;width:400px;height:40px;z-index:2147483647';
      const button = document.createElement('button');
      button.textContent = 'x';
      button.style.cssText = 'position:absolute;right:0;top:0;height:40px';
      bar.appendChild(button);
      document.body.appendChild(bar);`);
  });
  after(async () => {
    await app?.quit();
  });

  test('pressing on a region and moving the pointer moves the window', async () => {
    const start = geometry(window);
    xdo('mousemove', '--window', window, '300', '20');
    const origin = xdo('getmouselocation', '--shell');
    const [x0, y0] = ['X', 'Y'].map((k) => Number(new RegExp(`^${k}=(\\d+)`, 'm').exec(origin)[1]));
    xdo('mousedown', '1');
    await pause(100);
    const [x1, y1] = [x0 + 120, y0 + 80];
    for (let step = 1; step <= 10; step++) {
      xdo('mousemove', String(x0 + step * 12), String(y0 + step * 8));
      await pause(30);
    }
    // As a user would, hold the button until the window follows: a page still
    // busy after start-up sees the press late. Small moves wake the window
    // manager's move once it has begun.
    for (let end = Date.now() + 3000, nudge = 1; Date.now() < end; nudge = -nudge) {
      const g = geometry(window);
      if (g.x !== start.x || g.y !== start.y) break;
      xdo('mousemove', String(x1 + nudge), String(y1));
      await pause(50);
    }
    xdo('mousemove', String(x1), String(y1));
    await pause(100);
    xdo('mouseup', '1');
    // The window manager moves the window in its own time.
    const end = await geometryWhen(
      window,
      (g) => Math.abs(g.x - start.x - 120) <= 20 && Math.abs(g.y - start.y - 80) <= 20,
    );
    await pause(100);
    assert.ok(
      Math.abs(end.x - start.x - 120) <= 20 && Math.abs(end.y - start.y - 80) <= 20,
      `moved from ${JSON.stringify(start)} to ${JSON.stringify(end)}`,
    );
  });

  test('a drag asked for after the button is released leaves the window alone', async () => {
    const start = geometry(window);
    // A press and release on the region, then the page's late ask.
    xdo('mousemove', '--window', window, '300', '20');
    xdo('click', '1');
    await pause(100);
    assert.equal((await op(app.driver, 'window:start_dragging')).ok, true);
    xdo('mousemove_relative', '--', '60', '40');
    await pause(500);
    assert.deepEqual(geometry(window), start);
    // The next click is the page's: no move is waiting for it.
    await app.driver.executeScript(`window.__clicks = 0;
      document.querySelector('#e2e-drag button').addEventListener('click', () => window.__clicks++);`);
    const button = await app.driver
      .executeScript(`const r = document.querySelector('#e2e-drag button').getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`);
    xdo('mousemove', '--window', window, String(Math.round(button.x)), String(Math.round(button.y)));
    xdo('click', '1');
    await app.driver.wait(() => app.driver.executeScript('return window.__clicks === 1'), 15000);
    assert.deepEqual(geometry(window), start);
  });

  test('a double click on a region toggles maximisation; controls inside stay controls', async () => {
    const before = geometry(window);
    // A press without movement is a click for the page, not a drag.
    await app.driver.executeScript('window.__clicks = 0');
    const rect = await app.driver.executeScript(`const r = document.getElementById('e2e-drag').getBoundingClientRect();
      return { x: r.left + 50, y: r.top + 20 };`);
    xdo('mousemove', '--window', window, String(rect.x), String(rect.y));
    xdo('click', '--repeat', '2', '--delay', '80', '1');
    const maximised = await geometryWhen(window, (g) => g.width > before.width);
    assert.ok(maximised.width > before.width, `not maximised: ${JSON.stringify(maximised)}`);
    xdo('click', '--repeat', '2', '--delay', '80', '1');
    assert.equal((await geometryWhen(window, (g) => g.width === before.width)).width, before.width);

    const button = await app.driver
      .executeScript(`const r = document.querySelector('#e2e-drag button').getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`);
    xdo('mousemove', '--window', window, String(Math.round(button.x)), String(Math.round(button.y)));
    xdo('click', '--repeat', '2', '--delay', '80', '1');
    await pause(500);
    assert.equal(geometry(window).width, before.width, 'a double click on a control maximised');
    assert.equal(await app.driver.executeScript('return window.__clicks'), 2);
  });
});
