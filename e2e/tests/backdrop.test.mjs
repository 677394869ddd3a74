// The window's backdrop follows the panel's theme, never the desktop's light or
// dark setting: for every theme, on a light and on a dark desktop, the screen
// (the X server's framebuffer, window backgrounds included) shows the theme's
// background behind the sign-in screen, the sign-in card's designed colour and
// the theme's background behind the frame's content area, in both windows.
// Xvfb runs no compositor, so this is the opaque form of the backdrop.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { grabScreen, pixelAt, toPng } from '../../scripts/lib/screen.mjs';
import { appPid, op, startApp, waitForPage } from '../support/app.mjs';
import { DIRECT, resetService } from '../support/service.mjs';
import { makeHome, signIn, waitForScreen } from '../support/ui.mjs';

// Each theme's page background (--velto-bg in the style sheet).
const BACKGROUNDS = {
  blueprint: '#0b1d3a',
  nova: '#1a1033',
  karbon: '#121214',
  gunbatimi: '#2a1220',
  okyanus: '#04222a',
  orman: '#0e1f14',
  kagit: '#f7f3e8',
};
const DESKTOPS = { light: 0, dark: 1 }; // gtk-application-prefer-dark-theme
// Rounding in blending and the faint grid lines stay within this per channel.
const TOLERANCE = 8;

const hex = (text) => [1, 3, 5].map((i) => parseInt(text.slice(i, i + 2), 16));
/** [r, g, b, a] of a computed rgb()/rgba() colour. */
const rgba = (css) => {
  const m = /^rgba?\(([\d.]+), ([\d.]+), ([\d.]+)(?:, ([\d.]+))?\)$/.exec(css);
  if (!m) throw new Error(`unreadable colour ${css}`);
  return [Number(m[1]), Number(m[2]), Number(m[3]), m[4] === undefined ? 1 : Number(m[4])];
};
/** @type {(rgba: number[], under: number[]) => number[]} */
const over = ([r, g, b, a], under) => [r, g, b].map((v, i) => v * a + under[i] * (1 - a));
const distance = (a, b) => Math.max(...a.map((v, i) => Math.abs(v - b[i])));
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Points of the page (CSS pixels) and the colours expected there; the page
 * gives the points as a list of {name, x, y, expected: [r, g, b]}. Waits until
 * the screen shows every one (theme transitions take a moment), else fails
 * with what it shows.
 */
async function expectOnScreen(driver, points, label) {
  const origin = await driver.executeScript('return [window.screenX, window.screenY]');
  let seen, screen;
  for (const end = Date.now() + 5000; ; await pause(100)) {
    screen = grabScreen();
    seen = points.map((p) => ({ ...p, actual: pixelAt(screen, origin[0] + p.x, origin[1] + p.y) }));
    if (seen.every((p) => distance(p.actual, p.expected) <= TOLERANCE)) return;
    if (Date.now() > end) break;
  }
  const wrong = seen.filter((p) => distance(p.actual, p.expected) > TOLERANCE);
  const shot = join(await mkdtemp(join(tmpdir(), 'velto-backdrop-')), 'screen.png');
  await writeFile(shot, toPng(screen));
  assert.fail(
    `${label}: ${wrong.map((p) => `${p.name} shows ${p.actual} instead of ${p.expected.map(Math.round)}`).join('; ')} (screen: ${shot})`,
  );
}

// A bare point: the page draws nothing of its own there but its backdrop.
// With a margin, the points that far around it must be bare too: shadows and
// glows of cards reach past their edges.
const BARE_POINTS = `
  const [selectors, candidates, margin = 0] = arguments;
  const bare = (x, y) => {
    const hit = document.elementFromPoint(x, y);
    return hit && selectors.some((s) => hit.matches(s));
  };
  const around = [[0, 0], [-margin, 0], [margin, 0], [0, -margin], [0, margin]];
  return candidates.filter(([x, y]) => around.every(([dx, dy]) => bare(x + dx, y + dy)));`;

async function bareLoginPoints(driver) {
  const [w, h] = await driver.executeScript('return [innerWidth, innerHeight]');
  const points = await driver.executeScript(
    BARE_POINTS,
    ['.login-screen'],
    [
      [30, h - 30],
      [w - 30, h - 30],
      [w / 2, h - 30],
    ],
  );
  assert.equal(points.length, 3, 'the sign-in screen is bare near its bottom edge');
  return points;
}

// True once the page has not changed for 500 ms and no finite animation (an
// entrance) is running: views fill in after their data arrives. Polled with
// plain scripts: WebKitWebDriver now and then fails to read the result of an
// asynchronous one.
const SETTLED = `
  if (window.__e2eChanged === undefined) {
    window.__e2eChanged = performance.now();
    new MutationObserver(() => { window.__e2eChanged = performance.now(); })
      .observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
  }
  const moving = document.getAnimations().some((a) => a.playState === 'running' && a.effect?.getTiming().iterations !== Infinity);
  return !moving && performance.now() - window.__e2eChanged >= 500;`;

// Away from the glows at the top and the grid lines every 36 px.
// The section's own view is hidden: what shows there is what lies behind it.
async function bareContentPoints(driver) {
  await driver.wait(() => driver.executeScript(SETTLED), 15000, 'the page did not settle', 100);
  // Through the style sheet API: the page's policy refuses a <style> element.
  await driver.executeScript(`if (!window.__e2eBare) {
    window.__e2eBare = new CSSStyleSheet();
    window.__e2eBare.replaceSync('.content-inner > * { visibility: hidden !important; }');
    document.adoptedStyleSheets = [...document.adoptedStyleSheets, window.__e2eBare];
  }`);
  const candidates = await driver.executeScript(`
    const box = document.querySelector('.content').getBoundingClientRect();
    const points = [];
    for (let y = Math.max(box.top, 360) + 18 - (Math.max(box.top, 360) % 36); y < box.bottom - 10; y += 36)
      for (let x = box.left + 18 - (box.left % 36); x < box.right - 10; x += 72) points.push([x, y]);
    return points;`);
  const points = await driver.executeScript(BARE_POINTS, ['.content', '.content-inner'], candidates);
  assert.ok(points.length >= 3, `bare points in the content area: ${JSON.stringify(points)}`);
  return points.slice(0, 6);
}

async function setDesktop(home, dark) {
  const dir = join(home, '.config', 'gtk-3.0');
  await mkdir(dir, { recursive: true });
  await writeFile(join(dir, 'settings.ini'), `[Settings]\ngtk-application-prefer-dark-theme=${dark}\n`);
}

for (const [desktop, dark] of Object.entries(DESKTOPS)) {
  describe(`the backdrop on a ${desktop} desktop`, () => {
    let app;
    let home;
    before(async () => {
      await resetService();
      home = await makeHome();
      await setDesktop(home, dark);
      app = await startApp({ home });
    });
    after(async () => {
      await app?.quit();
      if (home) await rm(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
    });

    test('sign-in screen: the theme background around the card and the card as designed', async () => {
      const { driver } = app;
      await waitForScreen(driver, 'login');
      for (const [theme, background] of Object.entries(BACKGROUNDS)) {
        await driver.executeScript('localStorage.setItem("velto.theme", arguments[0]); location.reload()', theme);
        await driver.wait(
          () => driver.executeScript('return document.documentElement.dataset.theme === arguments[0]', theme),
          10000,
        );
        await waitForPage(driver);
        await waitForScreen(driver, 'login');
        // The card fades in; its padding below the submit button is bare card.
        await driver.wait(
          () => driver.executeScript('return getComputedStyle(document.querySelector(".login-card")).opacity === "1"'),
          5000,
        );
        const card = await driver.executeScript(`
          const card = document.querySelector('.login-card');
          const box = card.getBoundingClientRect();
          const x = box.left + box.width / 2, y = box.bottom - 12;
          return { x, y, hit: document.elementFromPoint(x, y) === card, colour: getComputedStyle(card).backgroundColor };`);
        assert.ok(card.hit, 'the point lies on the bare card');
        const bg = hex(background);
        await expectOnScreen(
          driver,
          [
            ...(await bareLoginPoints(driver)).map(([x, y]) => ({ name: `screen at ${x},${y}`, x, y, expected: bg })),
            { name: 'card', x: card.x, y: card.y, expected: over(rgba(card.colour), bg) },
          ],
          `${theme} sign-in on a ${desktop} desktop`,
        );
      }
    });

    test('frame and strip window: the theme background behind the content, changed at once in both', async () => {
      const { driver } = app;
      await signIn(driver, { identifier: DIRECT.address, password: DIRECT.password });
      await waitForScreen(driver, 'frame');
      const main = await driver.getWindowHandle();
      const handles = async () => driver.getAllWindowHandles();
      const known = await handles();
      const pid = await appPid(app.home);

      // The strip window, and a third window that changes the theme as the
      // settings of another window would (its storage events reach both);
      // unmapped so that it covers neither.
      assert.equal((await op(driver, 'e2e:ribbon', { action: 'open' })).ok, true);
      assert.equal((await op(driver, 'e2e:open_window', { label: 'switcher' })).ok, true);
      let ribbon, switcher;
      await driver.wait(async () => (await handles()).length === known.length + 2, 10000);
      for (const handle of (await handles()).filter((h) => !known.includes(h))) {
        await driver.switchTo().window(handle);
        await waitForPage(driver);
        if ((await driver.executeScript('return location.hash')) === '#ribbon') ribbon = handle;
        else switcher = handle;
      }
      assert.ok(ribbon && switcher, 'the strip and the third window are open');
      // (--all: xdotool matches any one condition by default.)
      const search = ['search', '--all', '--onlyvisible', '--pid', String(pid), '--name', 'switcher'];
      let found = '';
      for (const end = Date.now() + 10000; !found && Date.now() < end; await pause(100))
        found = spawnSync('xdotool', search, { encoding: 'utf8' }).stdout.trim();
      assert.ok(found && !found.includes('\n'), `one switcher window on screen: ${JSON.stringify(found)}`);
      execFileSync('xdotool', ['windowunmap', '--sync', found]);
      // The pointer off every window: a hovered card glows past its edge.
      execFileSync('xdotool', ['mousemove', '0', '0']);

      // The strip fills its window with its own tint over the backdrop (dark,
      // #060e1e8c; light, #fffdf6b8, in the light theme); its items sit on the
      // middle line, so its top rows are bare.
      const ribbonTint = (theme) =>
        theme === 'kagit' ? [0xff, 0xfd, 0xf6, 0xb8 / 255] : [0x06, 0x0e, 0x1e, 0x8c / 255];
      const ribbonPoints = async () => {
        const w = await driver.executeScript('return innerWidth');
        const points = await driver.executeScript(
          BARE_POINTS,
          ['.ribbon', '.ribbon-track', '.ribbon-set'],
          [
            [w / 2, 2],
            [w / 3, 2],
          ],
        );
        assert.equal(points.length, 2, 'the strip is bare along its top edge');
        return points;
      };

      for (const [theme, background] of Object.entries(BACKGROUNDS)) {
        await driver.switchTo().window(switcher);
        await driver.executeScript('localStorage.setItem("velto.theme", arguments[0])', theme);
        const bg = hex(background);
        for (const [name, handle, points] of [
          ['main window', main, bareContentPoints],
          ['strip window', ribbon, ribbonPoints],
        ]) {
          await driver.switchTo().window(handle);
          await driver.wait(
            () => driver.executeScript('return document.documentElement.dataset.theme === arguments[0]', theme),
            5000,
            `${name} did not take ${theme}`,
          );
          const expected = handle === ribbon ? over(ribbonTint(theme), bg) : bg;
          const at = (await points(driver)).map(([x, y]) => ({ name: `${x},${y}`, x, y, expected }));
          await expectOnScreen(driver, at, `${theme} ${name} on a ${desktop} desktop`);
        }
      }
      await driver.switchTo().window(main);
    });
  });
}
